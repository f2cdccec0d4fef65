// The tour as a newcomer starts it: the tour's game and data folder written by the sample writer, the
// program run from an unrelated working folder with --data, in debug mode with the guide shown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/golden.h"
#include "kit/text_counts.h"
#include "samples/sample_tour.h"
#include "samples/story_pack_writer.h"
#include "shell/program_run.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

class TourRun : public SampleGameRun {
protected:
    TourRun() {
        std::string error;
        tour_game = (folder.path() / "tour/game").string();
        tour_data = (folder.path() / "tour/data").string();
        EXPECT_TRUE(kit::write_game_files(tour_game, kit::game_files(kit::sample_tour_game()), error)) << error;
        EXPECT_TRUE(kit::write_tour_data(tour_data, error)) << error;
        fs::create_directories(folder.path() / "elsewhere");
        fs::current_path(folder.path() / "elsewhere");
    }
    ~TourRun() override { fs::current_path(saved); }

    RunOutput tour(const std::string& shot, std::vector<std::string> more) {
        std::vector<std::string> args = {"--game", tour_game, "--data", tour_data, "--saves",
                                         (folder.path() / "saves").string(), "--config",
                                         (folder.path() / "tour.cfg").string(), "--screenshot",
                                         (folder.path() / shot).string(), "--frames", "300"};
        args.insert(args.end(), more.begin(), more.end());
        return run(args);
    }

    fs::path saved = fs::current_path();
    std::string tour_game, tour_data;
};

TEST_F(TourRun, FindsEveryExampleFileAndShowsACompanionAndTheGuide) {
    // The straight guide line: the route search is cut into slices of wall-clock time.
    folder.write_text("tour.cfg", "crit_route=0\n");
    const RunOutput r = tour("tour.png", {"--debug", "--show-crit"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(has_line(r.err, "party: 2 companions, 2 spells")) << r.err;
    for (const char* name : {"companions.json", "creatures.json", "monster_levels.json", "critpath.json"})
        EXPECT_EQ(r.err.find(std::string(name) + " not found"), std::string::npos) << name << ": " << r.err;
    EXPECT_EQ(r.err.find("critpath.json (no critical path)"), std::string::npos) << r.err;
    kit::expect_golden((folder.path() / "tour.png").string(), "tour_start");

    // Mira stands in the picture and the guide is drawn over it: without either the picture changes.
    const RunOutput alone = tour("alone.png", {"--debug", "--show-crit", "--companions", "off"});
    const RunOutput no_guide = tour("no_guide.png", {"--debug"});
    ASSERT_EQ(alone.exit_code, 0) << alone.err;
    ASSERT_EQ(no_guide.exit_code, 0) << no_guide.err;
    const std::string shown = kit::file_text((folder.path() / "tour.png").string());
    EXPECT_NE(kit::file_text((folder.path() / "alone.png").string()), shown);
    EXPECT_NE(kit::file_text((folder.path() / "no_guide.png").string()), shown);
}

// The guide's walking route to the first step's place: one the Avatar can walk, not "blocked".
TEST_F(TourRun, TheFirstStepsPlaceIsReachedByAWalk) {
    const RunOutput r = tour("route.png", {"--debug", "--show-crit", "--frames", "60"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("route: map 3 to 4736,4416,0: found, "), std::string::npos) << r.err;
}

// Mira joins (a double click on her, "Join me", "Bye"), a click on her cell of the party bar opens her
// paperdoll, which shows her portrait sheet and her slot column, and the pointer rests on the helmet
// row, which names the empty slot.
TEST_F(TourRun, MirasPaperdollShowsHerSheetAndNamesTheRowUnderThePointer) {
    const std::string script = "40:move:256,100;41:ldown;42:lup;44:ldown;45:lup;112:key:1;113:keyup:1;192:key:4;"
                               "193:keyup:4;262:move:45,15;263:ldown;264:lup;280:move:126,24;281:move:127,24";
    const RunOutput r = tour("doll.png", {"--debug", "--skip-opening", "--frames", "340", "--play", script});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(has_line(r.err, "ask: answered \"Join me\"")) << r.err;
    EXPECT_TRUE(has_line(r.err, "ask: answered \"Bye\"")) << r.err;
    kit::expect_golden((folder.path() / "doll.png").string(), "tour_mira_paperdoll");
}

// The villager greets the Avatar (Enter skips it) and his menu carries the tour's new topic, which
// the number key of its row chooses.
TEST_F(TourRun, TheVillagersConversationOffersTheToursNewTopic) {
    const std::string script = "1:move:176,62;2:ldown;3:lup;5:ldown;6:lup;30:key:return;31:keyup:return;60:key:4;"
                               "61:keyup:4";
    const RunOutput r = tour("talk.png", {"--skip-opening", "--frames", "90", "--play", script});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(has_line(r.err, "ask: menu Who are you? | Job | What of the chest in here? | Room | I am the Avatar | Bye")) << r.err;
    EXPECT_TRUE(has_line(r.err, "ask: answered \"Room\" (engine dialogue)")) << r.err;
}

// A newcomer's tour from the start room to the pond, as one walk. The villager answers two topics,
// each with its own line over his head; Mira joins; the menu shows its words; the gold and the pouch
// go into the backpack, the gold joining the coins already there; the backpack opens and the potion
// is dragged into its window (after a walk to it). The porch's egg beyond the east doorway takes the
// party to the pond, where the eel rises and bites and a turn-based fight begins: with the party's
// automatic turns Mira casts Spark at the eel and Mend on the bitten Avatar, the kill pays both the
// level 2, and 2 spends the Avatar's point at the level-up prompt. Bram, who lives by the pond, joins
// when asked, and he and Mira talk there. `at` names each picture's file.
TEST_F(TourRun, ANewcomersWalkFromTheVillagerThroughTheEelFightToThePondsBanter) {
    const auto at = [&](const char* name) { return (folder.path() / name).string(); };
    const std::string script =
        // The villager: his greeting (Enter), "Who are you?", his reply (Enter), "Job", his reply, "Bye".
        "1:move:176,62;2:ldown;3:lup;5:ldown;6:lup;30:key:return;31:keyup:return;60:key:1;61:keyup:1;75:shot:" +
        at("reply.png") + ";90:key:return;91:keyup:return;110:key:2;111:keyup:2;125:shot:" + at("reply2.png") +
        ";140:key:return;141:keyup:return;160:key:4;161:keyup:4;"
        // Mira: "Join me", "Bye".
        "240:move:256,100;241:ldown;242:lup;244:ldown;245:lup;312:key:1;313:keyup:1;392:key:4;393:keyup:4;"
        // The menu, and back.
        "410:key:esc;411:keyup:esc;420:shot:" + at("menu.png") + ";430:key:esc;431:keyup:esc;"
        // The gold, then the pouch, dragged onto the Avatar; the backpack opened; the potion dragged
        // into its window.
        "450:move:175,139;451:ldown;453:move:168,115;455:move:160,105;457:lup;470:move:191,147;471:ldown;"
        "473:move:175,115;475:move:160,106;477:lup;500:key:i;501:keyup:i;520:move:251,93;521:ldown;"
        "523:move:220,70;525:move:150,50;527:lup;560:shot:" + at("backpack.png") +
        // A middle click on the porch: the walk there crosses to the pond.
        ";580:move:230,128;581:mdown;582:mup;610:shot:" + at("pond.png") +
        // The fight on the party's automatic turns; the prompt, and dexterity chosen.
        ";850:key:a;851:keyup:a;1150:shot:" + at("mend.png") + ";1400:shot:" + at("prompt.png") +
        ";1410:key:2;1411:keyup:2;1430:shot:" + at("chosen.png") +
        // Bram: "Join me", "Bye"; then his and Mira's talk.
        ";1440:move:112,140;1441:ldown;1442:lup;1444:ldown;1445:lup;1520:key:1;1521:keyup:1;1600:key:1;"
        "1601:keyup:1;1630:shot:" + at("banter.png") + ";1740:shot:" + at("banter2.png");
    const RunOutput r = tour("end.png", {"--skip-opening", "--frames", "1750", "--play", script});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> in_order = {
        "ask: answered \"Who are you?\"", "ask: answered \"Job\"", "ask: answered \"Bye\"",
        "ask: answered \"Join me\"", "walk to act: arrived at", "walk to act: arrived at", "map change 3 -> 4",
        "turn: Turn-based combat (attacked): 1 foe", "turn: Mira casts Spark at Pond eel",
        "turn: Mira casts Mend at Avatar", "leveling: Avatar reached level 2.", "leveling: Mira reached level 2.",
        "turn: Victory!", "ask: menu Join me | Bye", "ask: answered \"Join me\"", "banter: pond_talk"};
    std::size_t from = 0;
    for (const std::string& line : in_order) {
        const std::size_t found = r.err.find(line, from);
        ASSERT_NE(found, std::string::npos) << line << " (after byte " << from << ")\n" << r.err;
        from = found + line.size();
    }
    EXPECT_EQ(r.err.find("turn: Defeat"), std::string::npos) << r.err;
    // The gold and the pouch land in the backpack, the pouch after a step towards it.
    EXPECT_EQ(kit::count_of(r.err, ": world into the backpack"), 2u) << r.err;
    EXPECT_NE(r.err.find("(now " + std::to_string(25 + kit::sample::kit_coins) + ")"), std::string::npos) << r.err;
    for (const char* name : {"reply", "reply2", "menu", "backpack", "pond"})
        kit::expect_golden(at((std::string(name) + ".png").c_str()), std::string("tour_walk_") + name);
    kit::expect_golden(at("mend.png"), "tour_eel_mend");
    kit::expect_golden(at("prompt.png"), "tour_eel_level_prompt");
    kit::expect_golden(at("chosen.png"), "tour_eel_level_chosen");
    kit::expect_golden(at("banter.png"), "tour_pond_banter");
    kit::expect_golden(at("banter2.png"), "tour_pond_banter2");
}

// A pick-up the Avatar's strength refuses says why beside the pointer while the item hangs over
// him, and once released over him or over his backpack's window, once in a toast (not beside the
// pointer as well). The key is made as heavy as a chest here, so that its weight alone refuses it.
TEST_F(TourRun, APickUpTooHeavyForTheAvatarSaysWhyOnceInAToastWhenDropped) {
    kit::SampleGameDesc g = kit::sample_tour_game();
    g.type_flags.records.at(kit::sample::key).weight = 30;
    std::string error;
    ASSERT_TRUE(kit::write_game_files(tour_game, kit::game_files(g), error)) << error;
    const auto at = [&](const char* name) { return (folder.path() / name).string(); };
    const std::string script =
        "5:move:76,111;6:ldown;8:move:120,105;10:move:160,100;14:shot:" + at("over.png") + ";16:lup;18:shot:" +
        at("after.png") + ";100:key:i;101:keyup:i;110:move:76,111;111:ldown;113:move:120,80;115:move:150,50;"
        "121:lup;123:shot:" + at("window.png");
    const RunOutput r = tour("end.png", {"--skip-opening", "--frames", "130", "--play", script});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(has_line(r.err, "drop 596: world refused at 4356,4580,0 (target 1)")) << r.err;
    EXPECT_NE(r.err.find("drop 596: container refused"), std::string::npos) << r.err;
    EXPECT_EQ(kit::count_of(r.err, "toast: Too heavy"), 2u) << "one toast for each of the two drops: " << r.err;
    kit::expect_golden(at("over.png"), "tour_too_heavy_over_avatar");
    kit::expect_golden(at("after.png"), "tour_too_heavy_dropped_on_avatar");
    kit::expect_golden(at("window.png"), "tour_too_heavy_into_backpack");
}

// The chapter with a checkpoint: a save of the tour with the first step done, packed as the run
// script packs it, puts the game there at the chapter's level.
TEST_F(TourRun, TheLampChapterJumpsToItsCheckpoint) {
    const std::string checkpoint = (folder.path() / "checkpoint").string();
    const RunOutput saved_run = run({"--game", tour_game, "--data", tour_data, "--saves", checkpoint, "--config",
                                     checkpoint + "/voren.cfg", "--skip-opening", "--no-video", "--no-autosave",
                                     "--mute", "--play", "3:global:40,1,1;10:save:2,The lamp lit", "--frames", "12"});
    ASSERT_EQ(saved_run.exit_code, 0) << saved_run.err;
    const std::vector<std::uint8_t> save = kit::read_file(fs::path(checkpoint) / "voren_002.sav");
    ASSERT_FALSE(save.empty()) << saved_run.err;
    folder.write("tour/data/story/checkpoints.vrs", kit::story_pack_bytes({{"lamp", save}}));

    const RunOutput r = tour("jump.png", {"--debug", "--skip-opening", "--frames", "30", "--play", "10:debug:chapter:3"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(has_line(r.err, "story jump: 3 chapters (" + tour_data + "/story/checkpoints.vrs)")) << r.err;
    EXPECT_NE(r.err.find("story jump: lamp (lamp), level 2, "), std::string::npos) << r.err;
    // The step the checkpoint has done is not done again.
    EXPECT_EQ(r.err.find("completed"), std::string::npos) << r.err;
}

TEST_F(TourRun, TheEditorOpensTheToursAreaWithItsTileKit) {
    const std::string home = (folder.path() / "home").string();
    fs::create_directories(home);
    const std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", home.c_str(), 1);
    const RunOutput r = tour("edit.png", {"--edit"});
    ::setenv("HOME", old_home.c_str(), 1);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("editor: 1 areas"), std::string::npos) << r.err;
    EXPECT_TRUE(has_line(r.err, "editor: tile kit " + tour_data + "/tilekit.json")) << r.err;
}

}  // namespace
}  // namespace vr
