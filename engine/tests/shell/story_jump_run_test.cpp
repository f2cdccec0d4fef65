// Story jumps in whole runs: checkpoints packed from saves that the program itself wrote, a jump by
// the "chapter:" debug command laying the chapter over one, the run without a pack, and the story
// page with its chapter rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "debug/debug_tools.h"
#include "growth/leveling.h"
#include "kit/golden.h"
#include "samples/story_pack_writer.h"
#include "samples/sample_fight.h"
#include "shell/main_loop.h"
#include "shell/program_run.h"
#include "gamedata/game_data.h"
#include "world/actor.h"
#include "world/equipment.h"
#include "world/world.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

// The chapters: a new game, the checkpoint "c1" with things laid over it, and "c2".
const char* const chapters_file = R"({"chapters": [
    {"id": "start", "title": "A new life"},
    {"id": "castle", "title": "The castle", "checkpoint": "c1", "step": 1, "level": 3, "xp": 0,
     "stats_original": [20, 21, 22], "virtues": [10, 10, 10, 10, 10, 10, 10, 10],
     "equip": [[540, 0], [64, 0]], "pack": [[22, 0, 50], [21, 0, 2]], "remove": [[24, -1]]},
    {"id": "later", "title": "Later on", "checkpoint": "c2", "step": 2, "level": 5}
]})";

// One step, done by a global that the first checkpoint has set.
const char* const crit_file = R"({"steps": [
    {"id": "s1", "title": "Lit the lamp", "done_when": {"global": [40, 1]}},
    {"id": "s2", "title": "Never", "done_when": {"global": [41, 1]}}]})";

class StoryJumpRun : public SampleGameRun {
protected:
    StoryJumpRun() {
        std::string error;
        // The fight game for its mace and helm, without the ghoul that would fight the Avatar.
        kit::SampleGameDesc game = kit::sample_fight();
        std::erase_if(game.npcs, [](const auto& npc) { return npc.number == kit::fight::ghoul_npc; });
        // A body light enough that the Avatar of strength 11 may put the helm on.
        kit::TypeFlagDesc body;
        body.solid = true;
        body.footprint_x = body.footprint_y = 2;
        body.footprint_z = 5;
        body.weight = 30;
        game.type_flags.set(kit::sample::avatar_shape, body);
        EXPECT_TRUE(kit::write_game_files(game_dir, kit::game_files(game), error)) << error;
        fs::create_directories(folder.path() / "work");
        fs::current_path(folder.path() / "work");
        folder.write_text("work/data/story_jump.json", chapters_file);
        crit = folder.write_text("crit.json", crit_file).string();
    }
    ~StoryJumpRun() override { fs::current_path(saved); }

    std::vector<std::string> args(std::vector<std::string> more) {
        std::vector<std::string> a = {"--game", game_dir, "--saves", saves, "--config", config, "--skip-opening",
                                      "--no-video", "--critpath", crit};
        a.insert(a.end(), more.begin(), more.end());
        return a;
    }
    // Two saves written by the program: an apple carried and the step's global set, then a potion
    // more; packed whole and as a delta on the first.
    void make_checkpoints() {
        const RunOutput r = run(args({"--no-autosave", "--play",
                                      "3:give:24;4:global:40,1,1;20:save:2,One;22:give:21;30:save:3,Two", "--frames",
                                      "32"}));
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const std::vector<std::uint8_t> one = kit::read_file(fs::path(saves) / "voren_002.sav");
        const std::vector<std::uint8_t> two = kit::read_file(fs::path(saves) / "voren_003.sav");
        ASSERT_FALSE(one.empty()) << r.err;
        ASSERT_FALSE(two.empty());
        folder.write("work/data/story/checkpoints.vrs", kit::story_pack_bytes({{"c1", one}, {"c2", two, 0}}));
    }
    // Runs the program to its end keeping the game for a look; the log.
    std::string play(App& app, const std::vector<std::string>& more) {
        std::string err;
        EXPECT_FALSE(start(app, args(more), &err)) << err;
        testing::internal::CaptureStderr();
        run_main_loop(app);
        err += testing::internal::GetCapturedStderr();
        EXPECT_EQ(app.exit_code, 0) << err;
        return err;
    }
    // The items of the shape that the Avatar carries.
    static std::vector<const Item*> carried(const World& world, std::uint16_t shape) {
        std::vector<const Item*> out;
        for (std::size_t id = 2; id < world.objects.size(); ++id) {
            const Item* item = world.objects.find(static_cast<std::uint32_t>(id));
            if (item && item->shape == shape && item->parent != 0 && world.root_container(item->objid) == 1)
                out.push_back(item);
        }
        return out;
    }

    fs::path saved = fs::current_path();
    std::string saves = (folder.path() / "saves").string();
    std::string config = (folder.path() / "voren.cfg").string();
    std::string crit;
};

TEST_F(StoryJumpRun, AJumpLoadsTheCheckpointAndLaysTheChapterOverIt) {
    make_checkpoints();
    const std::string shot = (folder.path() / "jump.png").string();
    App app;
    const std::string err = play(app, {"--leveling", "on", "--play", "10:debug:chapter:2;20:shot:" + shot,
                                       "--frames", "60"});
    EXPECT_NE(err.find("story jump: 3 chapters (" + (folder.path() / "work/data").string() +
                       "/story/checkpoints.vrs)"),
              std::string::npos)
        << err;
    const World& world = *app.game_mode->world;
    const Actor& avatar = *world.objects.avatar_item()->as_actor();
    char line[160];
    std::snprintf(line, sizeof line, "story jump: castle (c1), level 3, STR %d DEX %d INT %d", avatar.strength,
                  avatar.dexterity, avatar.intelligence);
    EXPECT_TRUE(has_line(err, line)) << err;
    EXPECT_TRUE(has_line(err, "debug: Story: The castle (level 3)")) << err;
    EXPECT_EQ(leveling_of(*app.game_mode->world)->level_of(1), 3);

    // Worn and carried as the chapter says; the checkpoint's apple taken away. The mace lies past the
    // game's shapes and is not made.
    ASSERT_LE(world.game_data.shapes.count(), kit::fight::mace);
    EXPECT_TRUE(carried(world, kit::fight::mace).empty());
    const std::uint16_t helm = equipped_item(world, 1, 1);
    ASSERT_NE(helm, 0) << err;
    EXPECT_EQ(world.objects.find(helm)->shape, kit::fight::helm);
    const std::vector<const Item*> coins = carried(world, kit::sample::coins);
    ASSERT_EQ(coins.size(), 1u);
    EXPECT_EQ(coins[0]->quality, 50);
    EXPECT_EQ(carried(world, kit::sample::potion).size(), 2u);
    EXPECT_TRUE(carried(world, kit::sample::apple).empty());

    // The checkpoint had the step done already: the watch takes that as it is.
    EXPECT_EQ(err.find("completed"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(fs::path(saves) / "voren_097.sav"));
    ASSERT_TRUE(fs::exists(shot));
    kit::expect_golden(shot, "story_jump");
}

TEST_F(StoryJumpRun, WithoutThePackOnlyTheNewGameChapterJumps) {
    App app;
    const std::string err = play(app, {"--play", "10:debug:chapter:2", "--frames", "20"});
    EXPECT_TRUE(has_line(err, "debug: no story checkpoints (" + (folder.path() / "work/data").string() +
                                  "/story/checkpoints.vrs not found)"))
        << err;
    EXPECT_EQ(err.find("story jump: castle"), std::string::npos) << err;
    const World& world = *app.game_mode->world;
    EXPECT_EQ(equipped_item(world, 1, 1), 0);
    EXPECT_TRUE(carried(world, kit::sample::coins).empty());

    App again;
    const std::string fresh = play(again, {"--play", "10:debug:chapter:1", "--frames", "20"});
    EXPECT_NE(fresh.find("story jump: start (a new game), level 1, STR "), std::string::npos) << fresh;
    EXPECT_TRUE(has_line(fresh, "debug: Story: A new life (level 1)")) << fresh;
    EXPECT_FALSE(again.game_mode->world->skip_opening) << "the opening plays";
}

TEST_F(StoryJumpRun, TheStoryPageListsTheChapters) {
    make_checkpoints();
    const std::string shot = (folder.path() / "story.png").string();
    App app;
    const std::string err = play(app, {"--debug", "--play", "5:debug:story_page;8:shot:" + shot, "--frames", "10"});
    DebugMenuGump* menu = app.game_mode->debug_tools.find_menu();
    ASSERT_NE(menu, nullptr) << err;
    menu->refresh();
    std::vector<std::string> values;
    for (const DebugRow& row : menu->rows)
        if (row.text) values.push_back(row.label + ": " + row.text());
    EXPECT_EQ(values, (std::vector<std::string>{"Virtues after the jump: keep mine", "My companions come along: On",
                                                "Leveling (the option): On",
                                                " 1 A new life: now, level 1", " 2 The castle: level 3",
                                                " 3 Later on: level 5"}));
    ASSERT_TRUE(fs::exists(shot));
    kit::expect_golden(shot, "story_page");
}

}  // namespace
}  // namespace vr
