// The far view in a whole run: with the debug tools on, a run zoomed out past the whole levels draws
// the room from the map's tiles with its live items shrunk over them.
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

}  // namespace
}  // namespace vr
