// The far view in a whole run: with the debug tools on, a run zoomed out past the whole levels draws
// the room from the map's tiles with its live items shrunk over them, and clicks still find them.
#include <gtest/gtest.h>

#include <string>

#include "kit/golden.h"
#include "kit/png_size.h"
#include "shell/program_run.h"

namespace vr {
namespace {

using FarViewRun = SampleGameRun;

TEST_F(FarViewRun, ZoomedOutPastTheWholeLevelsTheRoomIsDrawnSmall) {
    auto shot = [&](const char* name) { return (folder.path() / name).string(); };
    const RunOutput r = run({"--game", game_dir, "--config", (folder.path() / "voren.cfg").string(), "--saves",
                             (folder.path() / "saves").string(), "--skip-opening", "--debug", "--frame-scale", "2",
                             "--zoom-step", "2", "--frames", "5", "--screenshot", shot("far.png")});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err.find("not built yet"), std::string::npos) << r.err;
    EXPECT_EQ(kit::decoded_png_size(shot("far.png")), std::make_pair(640, 400));
    kit::expect_golden(shot("far.png"), "far_view_half");
}

TEST_F(FarViewRun, ADoubleClickOnASmallChestOpensIt) {
    auto shot = [&](const char* name) { return (folder.path() / name).string(); };
    // The chest beside the Avatar, drawn at half size.
    const std::string script = "1:move:165,103;2:ldown;3:lup;5:ldown;6:lup;10:shot:" + shot("open.png");
    const RunOutput r = run({"--game", game_dir, "--config", (folder.path() / "voren.cfg").string(), "--saves",
                             (folder.path() / "saves").string(), "--skip-opening", "--debug", "--frame-scale", "2",
                             "--zoom-step", "2", "--trace-events", "--play", script, "--frames", "12", "--screenshot",
                             shot("end.png")});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("event 01 -> CHEST"), std::string::npos) << r.err;
    kit::expect_golden(shot("open.png"), "far_view_chest_opened");
}

}  // namespace
}  // namespace vr
