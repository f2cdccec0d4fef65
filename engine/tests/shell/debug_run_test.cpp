/*
 * Plays the sample game headless with scripted input, then judges the runs by exit code, error log
 * and the files left behind. The fixture puts the shared options in front of a test's own, and a
 * --play script is a list of frame:action parts split by semicolons. Runs within one test share a
 * saves folder and settings file, so a second run starts from what the first left there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/golden.h"
#include "shell/program_run.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

class DebugRun : public SampleGameRun {
protected:
    // Every run is headless and keeps its settings and saves in the test's folder.
    std::vector<std::string> args(std::vector<std::string> more) {
        std::vector<std::string> a = {"--game", game_dir, "--saves", saves, "--config", config, "--skip-opening",
                                      "--no-video"};
        a.insert(a.end(), more.begin(), more.end());
        return a;
    }
    // Both initializers can use folder because the base class that holds it is constructed first.
    std::string saves = (folder.path() / "saves").string();
    std::string config = (folder.path() / "voren.cfg").string();
};

TEST_F(DebugRun, F10OpensTheMenuOnlyInDebugMode) {
    const std::string shot = (folder.path() / "menu.png").string();
    const RunOutput on = run(args({"--debug", "--play", "5:key:f10;8:shot:" + shot, "--frames", "10"}));
    EXPECT_EQ(on.exit_code, 0) << on.err;
    EXPECT_TRUE(has_line(on.err, "debug menu opened")) << on.err;
    ASSERT_TRUE(fs::exists(shot));
    kit::expect_golden(shot, "debug_menu");
    fs::remove(shot);
    // The same key without --debug: the run must still end normally, just without the menu's log
    // line.
    const RunOutput off = run(args({"--play", "5:key:f10;8:shot:" + shot, "--frames", "10"}));
    EXPECT_EQ(off.exit_code, 0) << off.err;
    EXPECT_EQ(off.err.find("debug menu opened"), std::string::npos);
}

TEST_F(DebugRun, ScriptedCommandsRunAndLog) {
    // No --debug here: scripted debug commands work without it. The snapshot in frame 7 has to
    // come before the load in frame 9.
    const RunOutput r = run(args({"--play",
                                  "2:debug:speed;3:debug:speed;4:debug:speed;5:debug:speed;6:debug:hour;"
                                  "7:debug:snapshot;9:debug:load_snapshot",
                                  "--frames", "12"}));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The four speeds come in this order.
    std::size_t at = 0;
    for (const char* line : {"debug: World speed 2x\n", "debug: World speed 4x\n", "debug: World speed 1x\n",
                             "debug: World speed 2x\n"}) {
        // Each search resumes just past the last match, so the closing 2x must be a second line
        // after 1x. The assert comes before the increment because npos + 1 wraps to 0.
        at = r.err.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << r.err;
        ++at;
    }
    EXPECT_NE(r.err.find("debug: Time: day "), std::string::npos);
    EXPECT_TRUE(has_line(r.err, "debug: Snapshot loaded")) << r.err;
    EXPECT_TRUE(fs::exists(fs::path(saves) / "voren_100.sav"));
}

TEST_F(DebugRun, AStoryStepIsAutosavedWithTheToolsOff) {
    const std::string crit = (folder.path() / "crit.json").string();
    {
        // The inner scope closes the stream, so the text is on disk before the program reads it.
        std::ofstream out(crit);
        out << R"({"steps": [{"id": "s1", "title": "Lit the lamp", "done_when": {"global": [40, 1]}},
                             {"id": "s2", "title": "Never", "milestone": false, "done_when": {"global": [41, 1]}}]})";
    }
    const RunOutput r = run(args({"--critpath", crit, "--play", "60:global:40,1,1", "--frames", "120"}));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(has_line(r.err, "critpath: step s1 \"Lit the lamp\" completed (milestone)")) << r.err;
    EXPECT_NE(r.err.find("autosave: slot 97 \"Autosave - Lit the lamp ("), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(fs::path(saves) / "voren_097.sav"));
    EXPECT_NE(kit::file_text(config).find("autosave_last=97"), std::string::npos);

    // Without this the first run's save would fail the last check.
    fs::remove(fs::path(saves) / "voren_097.sav");
    const RunOutput quiet = run(args({"--critpath", crit, "--no-autosave", "--play", "60:global:40,1,1", "--frames", "120"}));
    // The step still completes, so the missing save is down to --no-autosave.
    EXPECT_NE(quiet.err.find("critpath: step s1"), std::string::npos) << quiet.err;
    EXPECT_FALSE(fs::exists(fs::path(saves) / "voren_097.sav"));
}

TEST_F(DebugRun, NoCritPathDataIsSaid) {
    const RunOutput r = run(args({"--frames", "2"}));
    EXPECT_TRUE(names_missing_data_file(r.err, "critpath.json (no critical path)")) << r.err;
}

}  // namespace
}  // namespace vr
