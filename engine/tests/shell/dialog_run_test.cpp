// The conversation topics at start-up in whole runs of the program: the dialogue folder found, missing,
// and switched off for an NPC whose class differs in this copy.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gamedata/folder_copy_source.h"
#include "gamedata/game_copy.h"
#include "gamedata/game_folder.h"
#include "samples/sample_game.h"
#include "shell/program_run.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

class DialogRun : public SampleGameRun {
protected:
    DialogRun() {
        fs::create_directories(folder.path() / "work");
        fs::current_path(folder.path() / "work");
    }
    ~DialogRun() override {
        fs::current_path(saved);
        GameCopy::reset();
    }
    void write_dialog() {
        folder.write_text("work/data/dialog/index.json", "{}");
        folder.write_text("work/data/dialog/villager.json", R"({"id": "villager", "npc": 2})");
    }
    RunOutput run_briefly() {
        const std::string shot = (folder.path() / "shot.png").string();
        return run({"--game", game_dir, "--saves", (folder.path() / "saves").string(), "--config",
                    (folder.path() / "voren.cfg").string(), "--skip-opening", "--no-video", "--frames", "3",
                    "--screenshot", shot});
    }

    fs::path saved = fs::current_path();
};

TEST_F(DialogRun, TheFolderLoadsOrIsReportedMissing) {
    RunOutput r = run_briefly();
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("dialog: data/dialog/ not found (no new topics)\n"), std::string::npos) << r.err;

    write_dialog();
    r = run_briefly();
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("dialog: 1 NPC file(s) from "), std::string::npos) << r.err;
}

TEST_F(DialogRun, AnNpcWhoseClassDiffersInThisCopyIsSwitchedOff) {
    write_dialog();
    {
        GameFolder original;
        ASSERT_TRUE(original.open(game_dir));
        GameCopy::use_known_tables(measure_copy(FolderCopySource(original).source()));
    }
    kit::SampleGameDesc changed = kit::sample_game();
    kit::UsecodeClassDesc villager;
    villager.name = "VILLAGER";
    villager.code = {0x50};  // ret
    changed.usecode.classes[1024 + 2] = std::move(villager);
    std::string error;
    ASSERT_TRUE(kit::write_game_files(game_dir, kit::game_files(changed), error)) << error;

    const RunOutput r = run_briefly();
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("switched off: new dialogue for villager (that NPC's usecode class differs in this copy)\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("dialog: 0 NPC file(s) from "), std::string::npos) << r.err;
}

}  // namespace
}  // namespace vr
