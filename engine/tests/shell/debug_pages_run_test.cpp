#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/golden.h"
#include "shell/program_run.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

// Headless runs of the sample game in debug mode that open a debug page as a tester would.
class DebugPagesRun : public SampleGameRun {
protected:
    RunOutput run_script(const std::string& script, const std::string& frames) {
        return run({"--game", game_dir, "--saves", (folder.path() / "saves").string(), "--config",
                    (folder.path() / "voren.cfg").string(), "--skip-opening", "--no-video", "--debug", "--play",
                    script, "--frames", frames});
    }
    std::string shot(const std::string& name) { return (folder.path() / name).string(); }
};

TEST_F(DebugPagesRun, CtrlFAndCtrlIOpenTheNpcAndGivePages) {
    struct Case {
        char key;
        const char* golden;
    };
    for (const Case& c : {Case{'f', "debug_npcs"}, Case{'i', "debug_give"}}) {
        const std::string path = shot(std::string(c.golden) + ".png");
        // Shot once the start-up hint "F10: debug menu" has gone from over the rows.
        const RunOutput r =
            run_script("5:key:ctrl;6:key:" + std::string(1, c.key) + ";7:keyup:ctrl;130:shot:" + path, "131");
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_TRUE(has_line(r.err, "debug menu opened")) << r.err;
        kit::expect_golden(path, c.golden);
    }
}

TEST_F(DebugPagesRun, TheGlobalsPagePrintsAGlobalToTheLog) {
    // F10 opens the root page; nine rows down lies "Global flags...", and on its page three rows
    // down "Print to the log".
    std::string script = "5:global:89,1,1;6:key:f10";
    std::int32_t frame = 8;
    for (const char* key : {"down", "down", "down", "down", "down", "down", "down", "down", "down", "enter", "down",
                            "down", "down", "enter"})
        script += ";" + std::to_string(frame++) + ":key:" + key;
    const RunOutput r = run_script(script + ";130:shot:" + shot("globals.png"), "131");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(has_line(r.err, "debug: G[89:1] = 1")) << r.err;
    kit::expect_golden(shot("globals.png"), "debug_globals");
}

}  // namespace
}  // namespace vr
