// The conversation topics at start-up in whole runs of the program: the dialogue folder found, missing,
// and switched off for an NPC whose class differs in this copy.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gamedata/folder_copy_source.h"
#include "gamedata/game_copy.h"
#include "gamedata/game_folder.h"
#include "kit/talking_villager.h"
#include "samples/sample_game.h"
#include "shell/data_paths.h"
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
    EXPECT_TRUE(names_missing_data_file(r.err, "dialog/index.json (no new topics)")) << r.err;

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

// Where the sample's villager shows at the start, on the default screen.
constexpr const char* kVillagerOnScreen = "176,62";

// A whole played conversation: the villager's use script barks, opens its menu Name | Job | Bye and
// barks again once answered; its NPC file gives it two topics and a scene before its greeting, and
// the title file renames the stranger once the second topic has set the story mark.
TEST_F(DialogRun, AConversationWithNewTopicsAndASceneIsPlayedWithTheNumberKeys) {
    kit::SampleGameDesc desc = kit::sample_game();
    desc.usecode.classes[1024 + kit::villager_id] = kit::villager_script().class_desc("VILLAGER");
    std::string error;
    ASSERT_TRUE(kit::write_game_files(game_dir, kit::game_files(desc), error)) << error;
    folder.write_text("work/data/dialog/index.json", "{}");
    folder.write_text("work/data/dialog/villager.json", R"({"id": "villager", "npc": 2, "menu": {"max_entries": 2},
        "topics": [{"id": "t1", "label": "T1", "say": ["I keep this room.", "And its chest."]},
                   {"id": "t2", "label": "T2", "say": "Avatar, then.", "mark": "known_avatar"}],
        "scenes": [{"id": "greet", "class": "VILLAGER", "line": "Hello, stranger.", "say": ["Oh!", "A visitor."]}]})");
    folder.write_text("work/data/avatar_title.json",
                      R"({"classes": {"VILLAGER": [{"find": "stranger", "replace": "Avatar"}]}})");

    const auto shot = [&](const std::string& name) { return (folder.path() / name).string(); };
    const std::string use = std::string("move:") + kVillagerOnScreen;
    // The scene's two lines, the held greeting, the menu; 3 chooses T1, whose first line shows before
    // the menu returns; 4 chooses T2, which sets the mark; 5 says goodbye. Used again, the villager
    // greets the Avatar by his title.
    const std::string script = "1:" + use + ";2:ldown;3:lup;5:ldown;6:lup;" +
                               "10:shot:" + shot("scene_first.png") + ";20:shot:" + shot("scene_second.png") +
                               ";60:shot:" + shot("held_line.png") + ";300:shot:" + shot("menu.png") +
                               ";301:key:3;302:keyup:3;320:shot:" + shot("topic.png") +
                               ";500:shot:" + shot("menu_back.png") + ";501:key:4;502:keyup:4;650:key:5;651:keyup:5;" +
                               "800:" + use + ";801:ldown;802:lup;804:ldown;805:lup;815:shot:" + shot("known.png");
    const auto play = [&] {
        const RunOutput r = run({"--game", game_dir, "--saves", (folder.path() / "saves").string(), "--config",
                                 (folder.path() / "voren.cfg").string(), "--skip-opening", "--virtues", "on",
                                 "--play", script, "--frames", "830", "--screenshot", shot("end.png")});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        std::vector<std::string> pictures;
        for (const char* name : {"scene_first.png", "scene_second.png", "held_line.png", "menu.png", "topic.png",
                                 "menu_back.png", "known.png"}) {
            std::vector<std::uint8_t> bytes;
            EXPECT_TRUE(read_file_bytes(shot(name), bytes)) << name;
            pictures.emplace_back(bytes.begin(), bytes.end());
        }
        return std::pair{r.err, pictures};
    };
    const auto [log, pictures] = play();
    EXPECT_NE(log.find("dialog: scene patch greet (class VILLAGER at "), std::string::npos) << log;
    EXPECT_TRUE(has_line(log, "ask: menu Name | Job | T1 | T2 | Bye")) << log;
    EXPECT_TRUE(has_line(log, "ask: answered \"T1\" (engine dialogue)")) << log;
    EXPECT_TRUE(has_line(log, "ask: answered \"T2\" (engine dialogue)")) << log;
    EXPECT_TRUE(has_line(log, "ask: answered \"Bye\"")) << log;
    EXPECT_EQ(log.find("usecode error"), std::string::npos) << log;
    // The scene's lines, the held line, the topic's line and the renamed greeting each show something
    // new; the game's menu comes back as it was.
    for (std::size_t i = 1; i < pictures.size(); ++i)
        if (i != 5) {
            EXPECT_NE(pictures[i], pictures[i - 1]) << i;
        }
    EXPECT_EQ(pictures[5], pictures[3]);

    const auto [again_log, again] = play();
    EXPECT_EQ(again, pictures);
}

}  // namespace
}  // namespace vr
