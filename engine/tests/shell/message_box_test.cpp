/*
 * Checks when a startup failure may open a message box, with an environment variable and the
 * headless flag each able to forbid it, and the shape of the window icon.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "shell/message_box.h"
#include "shell/platform.h"

namespace vr {
namespace {

TEST(MessageBox, OnlyOutsideHeadlessRunsAndWhenNotSwitchedOff) {
    // Unset, the variable would let the failure report below open a real box.
    ASSERT_NE(std::getenv("VOREN_NO_MESSAGE_BOX"), nullptr);
    EXPECT_FALSE(message_box_allowed(false));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(report_startup_failure("U8 Lumen Arch: no game here.", false));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "U8 Lumen Arch: no game here.\n");

    unsetenv("VOREN_NO_MESSAGE_BOX");
    EXPECT_TRUE(message_box_allowed(false));
    EXPECT_FALSE(message_box_allowed(true));
    setenv("VOREN_NO_MESSAGE_BOX", "", 1);  // set to anything, even nothing
    EXPECT_FALSE(message_box_allowed(false));
    // Later tests in this process need it set again.
    setenv("VOREN_NO_MESSAGE_BOX", "1", 1);
}

TEST(WindowIcon, RoundBadgeOnTransparentCorners) {
    const std::vector<std::uint8_t> icon = window_icon_rgba();
    ASSERT_EQ(icon.size(), 64u * 64u * 4u);
    // Four bytes a pixel, alpha last.
    const auto alpha = [&](int x, int y) { return icon[(static_cast<std::size_t>(y) * 64 + x) * 4 + 3]; };
    EXPECT_EQ(alpha(0, 0), 0);
    EXPECT_EQ(alpha(63, 63), 0);
    EXPECT_EQ(alpha(32, 2), 255);
    EXPECT_EQ(alpha(32, 32), 255);
}

}  // namespace
}  // namespace vr
