#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gamedata/text_draw_log.h"
#include "kit/golden.h"
#include "shell/program_run.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

// Headless runs of the sample game that show the debug texts and overlays over the game view.
class DebugOverlayRun : public SampleGameRun {
protected:
    std::vector<std::string> args(std::vector<std::string> more, const std::string& saves_folder = "saves") {
        std::vector<std::string> a = {"--game", game_dir, "--saves", path(saves_folder), "--config",
                                      path(saves_folder + ".cfg"), "--skip-opening"};
        a.insert(a.end(), more.begin(), more.end());
        return a;
    }
    std::string path(const std::string& name) const { return (folder.path() / name).string(); }
    std::string write(const std::string& name, const std::string& text) const {
        std::ofstream(path(name)) << text;
        return path(name);
    }
};

TEST_F(DebugOverlayRun, TheGuideAndTheEdgeArrowShowOnlyInDebugMode) {
    // The first open step's target lies on the start map, out of view to the east.
    const std::string crit = write("crit.json", R"({"steps": [{"id": "s1", "title": "Find the lost key",
        "hint": "It lies past the east door", "done_when": {"global": [40, 1]},
        "target": {"map": 3, "x": 5400, "y": 3400, "z": 24}}]})");
    // The straight line: the route planner's search is cut into slices of wall-clock time, so how far
    // it has come by a given frame is not the same from run to run.
    write("saves.cfg", "crit_route=0\n");
    TextDrawLog texts;
    const RunOutput on = run(args({"--debug", "--show-crit", "--critpath", crit, "--screenshot", path("crit.png"),
                                   "--frames", "40"}));
    EXPECT_EQ(on.exit_code, 0) << on.err;
    texts.check();
    EXPECT_TRUE(texts.faults().empty()) << texts.faults().front() << "\nthe height and distance labels keep apart";
    kit::expect_golden(path("crit.png"), "debug_crit_guide");

    const RunOutput off = run(args({"--show-crit", "--critpath", crit, "--screenshot", path("off.png"), "--frames", "40"}));
    const RunOutput plain = run(args({"--screenshot", path("plain.png"), "--frames", "40"}));
    EXPECT_EQ(off.exit_code, 0) << off.err;
    EXPECT_EQ(plain.exit_code, 0) << plain.err;
    EXPECT_EQ(kit::file_text(path("off.png")), kit::file_text(path("plain.png"))) << "no overlay, no guide";
}

TEST_F(DebugOverlayRun, BoxesAndAHotkeyShowInScriptedShots) {
    const RunOutput boxes =
        run(args({"--debug", "--no-video", "--play", "5:debug:boxes;8:shot:" + path("boxes.png"), "--frames", "10"}));
    EXPECT_EQ(boxes.exit_code, 0) << boxes.err;
    kit::expect_golden(path("boxes.png"), "debug_boxes");

    // Ctrl+Z pauses, Ctrl+D doubles the speed, Ctrl+G switches god mode on: the flags line says so.
    const RunOutput keys = run(args({"--debug", "--no-video", "--play",
                                     "4:key:ctrl;5:key:z;6:key:d;7:key:g;8:keyup:ctrl;10:shot:" + path("flags.png"),
                                     "--frames", "12"}));
    EXPECT_EQ(keys.exit_code, 0) << keys.err;
    EXPECT_TRUE(has_line(keys.err, "debug: World paused (Ctrl-S steps)")) << keys.err;
    EXPECT_TRUE(has_line(keys.err, "debug: God mode On")) << keys.err;
    kit::expect_golden(path("flags.png"), "debug_flags");
}

TEST_F(DebugOverlayRun, AutosavedShowsForSixtyFramesWithTheToolsOff) {
    const std::string crit = write("crit.json", R"({"steps": [{"id": "s1", "title": "Lit the lamp",
        "done_when": {"global": [40, 1]}}]})");
    // The step is seen and saved in frame 60: "Autosaved" shows from that frame for 60 frames.
    auto shots = [&](const std::string& prefix) {
        std::string script = "60:global:40,1,1";
        for (const int frame : {61, 119, 121}) script += ";" + std::to_string(frame) + ":shot:" + path(prefix + std::to_string(frame) + ".png");
        return script;
    };
    const RunOutput saved = run(args({"--no-video", "--critpath", crit, "--play", shots("a"), "--frames", "125"}, "a"));
    const RunOutput quiet =
        run(args({"--no-video", "--critpath", crit, "--no-autosave", "--play", shots("b"), "--frames", "125"}, "b"));
    EXPECT_NE(saved.err.find("autosave: slot 97 "), std::string::npos) << saved.err;
    EXPECT_EQ(quiet.err.find("autosave: slot"), std::string::npos) << quiet.err;
    for (const auto& [frame, shows] : {std::pair{61, true}, std::pair{119, true}, std::pair{121, false}}) {
        const std::string a = kit::file_text(path("a" + std::to_string(frame) + ".png"));
        ASSERT_FALSE(a.empty()) << frame;
        EXPECT_EQ(a != kit::file_text(path("b" + std::to_string(frame) + ".png")), shows) << frame;
    }
}

}  // namespace
}  // namespace vr
