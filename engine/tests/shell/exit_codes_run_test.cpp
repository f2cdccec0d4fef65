#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/program_run.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

// Each run has its own settings and saves folder; `more` follows.
class ExitCodeRun : public SampleGameRun {
protected:
    std::vector<std::string> args(std::vector<std::string> more) const {
        std::vector<std::string> all = {"--game", game_dir, "--config", (folder.path() / "voren.cfg").string(),
                                        "--saves", (folder.path() / "saves").string()};
        all.insert(all.end(), more.begin(), more.end());
        return all;
    }
    std::string path(const char* name) const { return (folder.path() / name).string(); }
};

// What a headless run asked for and did not get makes its exit code 1, after its last frame: the run
// itself goes on (a missing slot leaves the new game standing).
TEST_F(ExitCodeRun, AHeadlessRunWhoseRequestFailedEndsWithOne) {
    // A folder that cannot be made: its parent is a file.
    const std::string blocked = folder.write_text("file", "x").string() + "/saves";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* line;
    };
    const Case cases[] = {
        {"a scripted save", {"--saves", blocked, "--play", "3:save:2,Day"}, "run: 1 requested save, load or warp failed"},
        {"an empty slot", {"--load", "7"}, "--load 7 failed; a new game goes on"},
        {"a scripted load", {"--play", "2:load:9"}, "run: 1 requested save, load or warp failed"},
        {"a warp off the world", {"--play", "2:warp:1,1,1,200"}, "run: 1 requested save, load or warp failed"},
        {"a scripted shot", {"--play", "3:shot:" + path("file") + "/x.png"}, nullptr},
    };
    for (const Case& c : cases) {
        std::vector<std::string> more = c.args;
        more.insert(more.end(), {"--skip-opening", "--screenshot", path("end.png"), "--frames", "6"});
        const RunOutput r = run(args(more));
        EXPECT_EQ(r.exit_code, 1) << c.what << "\n" << r.err;
        if (c.line) {
            EXPECT_TRUE(has_line(r.err, c.line)) << c.what << "\n" << r.err;
        }
        // The run went on to its last frame, whose picture is written.
        EXPECT_NE(r.err.find("screenshot: " + path("end.png") + " (game"), std::string::npos) << c.what << "\n" << r.err;
    }
    // The same runs with what they ask for in reach end with 0.
    const RunOutput fine =
        run(args({"--skip-opening", "--play", "3:save:2,Day;4:load:2", "--screenshot", path("end.png"), "--frames", "6"}));
    EXPECT_EQ(fine.exit_code, 0) << fine.err;
}

// Faults the command line can see are refused before the game data, the window and audio open:
// one line, the pointer to --help, exit code 2.
TEST_F(ExitCodeRun, RefusedBeforeAnythingOpens) {
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    const Case cases[] = {
        {{"--no-video", "--frames", "9", "--play", "1:key:a;2:key:b;5:key:zz"},
         "bad --play item 3 (frame 5): key:zz: not a key name"},
        {{"--frames", "10", "--screenshot", path("s.png"), "--play", "50:shot:" + path("late.png")},
         "bad --play item 1 (frame 50): shot:" + path("late.png") +
             ": after the run's last frame, 9 (--frames 10)"},
        {{"--no-video", "--data", path("no-such-folder")}, "bad value for --data: " + path("no-such-folder") +
                                                              " (no such folder)"},
        {{"--frames", "abc"}, "bad value for --frames: abc (a number of frames, 1 or more)"},
        {{"--gmae", "x"}, "bad argument: --gmae (did you mean --game?)"},
    };
    for (const Case& c : cases) {
        const RunOutput r = run(args(c.args));
        EXPECT_EQ(r.exit_code, 2) << c.line;
        EXPECT_EQ(r.err, c.line + "\nvoren --help lists the options\n");
        EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(fs::exists(path("late.png")));
}

TEST_F(ExitCodeRun, AMapTheGameDoesNotHaveIsRefused) {
    const RunOutput r = run(args({"--view-map", "99", "--screenshot", path("map.png")}));
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_TRUE(has_line(r.err, "bad value for --view-map: 99 (the game has no map 99; --atlas shows its maps)"))
        << r.err;
    EXPECT_FALSE(fs::exists(path("map.png")));
    // The sample's own map is shown.
    EXPECT_EQ(run(args({"--view-map", "3", "--screenshot", path("map.png")})).exit_code, 0);
}

TEST_F(ExitCodeRun, AGameFolderFromTheEnvironmentIsNamedWhenMissing) {
    const std::string missing = path("gone");
    ASSERT_EQ(setenv("VOREN_GAME", missing.c_str(), 1), 0);
    const RunOutput r = run({"--config", path("voren.cfg"), "--no-video"});
    unsetenv("VOREN_GAME");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err.rfind("U8 Lumen Arch: " + missing + " (from VOREN_GAME) does not exist.\n\n", 0), 0u) << r.err;

    ASSERT_EQ(setenv("VOREN_GAME", game_dir.c_str(), 1), 0);
    const RunOutput found = run({"--config", path("voren.cfg"), "--no-video"});
    unsetenv("VOREN_GAME");
    EXPECT_EQ(found.exit_code, 0) << found.err;
}

}  // namespace
}  // namespace vr
