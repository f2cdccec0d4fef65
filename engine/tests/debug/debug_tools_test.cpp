#include "debug/debug_tools.h"

#include <gtest/gtest.h>

#include "kit/world_fixture.h"

namespace vr {
namespace {

TEST(DebugTools, NoclipSwitchesTheWorldFlag) {
    kit::TestWorld t;
    DebugTools tools(*t.world);
    EXPECT_TRUE(tools.command("noclip"));
    EXPECT_TRUE(t.world->noclip);
    EXPECT_TRUE(tools.command("noclip"));
    EXPECT_FALSE(t.world->noclip);
    EXPECT_FALSE(tools.command("fly"));
}

}  // namespace
}  // namespace vr
