// The side panel in a whole run: a window-sized screenshot shows it to the right of the game picture,
// with the Avatar's slot, the message lines and the description box of the slot under the pointer;
// the pictures taken on the way (--shot-every) show it too.
#include <gtest/gtest.h>

#include <string>

#include "gamedata/text_draw_log.h"
#include "kit/golden.h"
#include "kit/png_size.h"
#include "shell/program_run.h"

namespace vr {
namespace {

using SidePanelRun = SampleGameRun;

TEST_F(SidePanelRun, AWindowShotShowsThePanelBesideTheGame) {
    auto shot = [&](const char* name) { return (folder.path() / name).string(); };
    // Zooming out and back in leaves its two notices in the message lines; the pointer then rests on
    // the Avatar's slot and leaves the panel for the game picture.
    const std::string script = std::string("2:key:-;3:keyup:-;6:key:+;7:keyup:+;40:move:400,20;") +
                               "52:shot:" + shot("hover.png") + ";54:move:200,60;56:shot:" + shot("panel.png");
    TextDrawLog texts;
    const RunOutput r = run({"--game", game_dir, "--config", (folder.path() / "voren.cfg").string(), "--saves",
                             (folder.path() / "saves").string(), "--skip-opening", "--hud", "panel", "--window",
                             "960x600", "--play", script, "--frames", "58", "--screenshot", shot("end.png")});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    texts.check();
    EXPECT_TRUE(texts.faults().empty()) << texts.faults().front();
    EXPECT_EQ(kit::decoded_png_size(shot("panel.png")), std::make_pair(960, 600));
    kit::expect_golden(shot("panel.png"), "side_panel_messages");
    kit::expect_golden(shot("hover.png"), "side_panel_slot_description");
}

TEST_F(SidePanelRun, PicturesTakenOnTheWayShowThePanelAsTheLastOneDoes) {
    const std::string end = (folder.path() / "end.png").string();
    const RunOutput r = run({"--game", game_dir, "--config", (folder.path() / "voren.cfg").string(), "--saves",
                             (folder.path() / "saves").string(), "--skip-opening", "--hud", "panel", "--window",
                             "960x600", "--frames", "12", "--shot-every", "10", "--screenshot", end});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(kit::decoded_png_size((folder.path() / "end-10.png").string()), std::make_pair(960, 600));
    EXPECT_EQ(kit::decoded_png_size(end), std::make_pair(960, 600));
}

}  // namespace
}  // namespace vr
