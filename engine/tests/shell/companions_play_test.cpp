// Companions as a player meets them: a scripted game where Mira, met at her home in the room, is
// talked to and joins, follows the Avatar down the trapdoor into the cellar, waits there while Bram,
// met at his home in the cellar, joins and follows the Avatar back up; saved and loaded, the same
// party comes back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>

#include "game/game_world.h"
#include "gamedata/game_data.h"
#include "gamedata/game_folder.h"
#include "gamedata/save_reader.h"
#include "kit/sample_world.h"
#include "saves/save_slots.h"
#include "party/companion_world.h"
#include "shell/program_run.h"

namespace vr {
namespace {

namespace fs = std::filesystem;
namespace two = kit::sample_world_numbers;

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CompanionsPlay : public SampleGameRun {
protected:
    CompanionsPlay() {
        std::string error;
        world_dir = (folder.path() / "world").string();
        EXPECT_TRUE(kit::write_game_files(world_dir, kit::game_files(kit::sample_world_two_way()), error)) << error;
        fs::create_directories(folder.path() / "work");
        folder.write_text("work/data/companions.json", kit::world_companions);
        fs::current_path(folder.path() / "work");
    }
    ~CompanionsPlay() override { fs::current_path(saved); }
    std::string shot(const char* name) const { return (folder.path() / name).string(); }

    fs::path saved = fs::current_path();
    std::string world_dir;
};

// The script's steps, by frame: Mira's home and her greeting; "Join me" (key 1), then "bye" (5); a walk
// with the right button down the trapdoor, Mira following; in the cellar Bram joins (1, then bye 2);
// Mira is told to wait (1, then bye 5); a walk to the ladder back up, Bram following; save, a walk
// away, and load with the pointer where it was.
std::string play_script(const std::function<std::string(const char*)>& shot) {
    return "40:shot:" + shot("home.png") + ";41:move:262,85;42:ldown;43:lup;45:ldown;46:lup;70:shot:" +
           shot("greeting.png") + ";105:shot:" + shot("menu.png") +
           ";110:key:1;111:keyup:1;200:key:5;201:keyup:5;260:move:176,156;261:rdown;266:rup;320:shot:" +
           shot("following.png") + ";330:rdown;345:rup;380:shot:" + shot("cellar.png") +
           ";390:move:82,78;391:ldown;392:lup;394:ldown;395:lup;470:key:1;471:keyup:1;490:key:2;491:keyup:2"
           ";500:move:144,86;501:ldown;502:lup;504:ldown;505:lup;570:key:1;571:keyup:1;600:shot:" +
           shot("waiting.png") + ";650:key:5;651:keyup:5;700:move:211,78;701:rdown;706:rup;760:shot:" +
           shot("back.png") + ";800:save:2,Party;801:shot:" + shot("saved.png") +
           ";810:move:100,60;811:rdown;820:rup;840:shot:" + shot("away.png") + ";849:move:211,78;850:load:2;851:shot:" +
           shot("loaded.png");
}

TEST_F(CompanionsPlay, MetAtHomeTalkedToJoinedFollowingAcrossMapsSavedAndLoaded) {
    const std::string saves = (folder.path() / "saves").string();
    const std::string script = play_script([&](const char* name) { return shot(name); });
    const std::vector<std::string> args = {"--game", world_dir, "--saves", saves, "--skip-opening", "--play", script,
                                           "--screenshot", shot("end.png"), "--frames", "852"};
    const RunOutput r = run(args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> expected = {
        "party: 2 companions, 2 spells",
        "party: Mira (actor 248, shape 2) at 4640,4300,0 on map 3",
        "party: Bram (actor 249, shape 2) at 8300,8500,0 on map 4",
        "ask: menu Join me | Trade | Your past | bye",
        "ask: answered \"Join me\"",
        "ask: menu Wait here | Leave | Trade | Your past | bye",
        "ask: answered \"bye\"",
        "map change 3 -> 4",
        "ask: menu Join me | bye",
        "ask: answered \"Join me\"",
        "ask: menu Join me | bye",
        "ask: answered \"bye\"",
        "ask: menu Wait here | Leave | Trade | Your past | bye",
        "ask: answered \"Wait here\"",
        "ask: menu Follow me | Leave | Trade | Your past | bye",
        "ask: answered \"bye\"",
        "map change 4 -> 3",
        "save: slot 2 \"Party\" (55033 bytes) ok",  // with the empty companion magic block, the game and its folder
        "load: slot 2 \"Party\"",
    };
    EXPECT_EQ(lines_with(r.err, {"party: ", "ask: ", "map change", "save: ", "load: slot"}), expected) << r.err;
    const std::string home = file_bytes(shot("home.png")), saved_shot = file_bytes(shot("saved.png"));
    ASSERT_FALSE(home.empty());
    EXPECT_NE(file_bytes(shot("greeting.png")), home) << "Mira greets";
    EXPECT_NE(file_bytes(shot("away.png")), saved_shot) << "the Avatar walked away after saving";
    EXPECT_EQ(file_bytes(shot("loaded.png")), saved_shot) << "the load brings back the same scene";

    // The saved game holds the party as it was: Bram follows in the room, Mira waits in the cellar.
    GameFolder game;
    ASSERT_TRUE(game.open(world_dir));
    GameData data;
    testing::internal::CaptureStderr();
    const bool loaded = data.load(game);
    auto world = build_world(data);
    Party& party = *party_of(*world);
    std::string error;
    party.parse_companions(kit::world_companions, error);
    party.enabled = true;
    std::vector<std::uint8_t> image;
    read_file_prefix(saves + "/voren_002.sav", image, 0);
    SaveReader in(image.data(), image.size());
    const bool read = world->load_game(in);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded && read) << log;
    EXPECT_EQ(party.joined, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(party.records[0].state, member_state::waiting);
    EXPECT_EQ(party.records[1].state, member_state::following);
    EXPECT_EQ(world->objects.find(248)->mapnum, two::cellar_map);
    const Item* bram = world->objects.find(249);
    const Item* avatar = world->objects.avatar_item();
    EXPECT_EQ(bram->mapnum, kit::sample::start_map);
    EXPECT_GE(bram->grid_cell, 0);
    EXPECT_LT(std::abs(bram->x - avatar->x) + std::abs(bram->y - avatar->y), 400);

    // The same script gives the same run.
    fs::remove_all(saves);
    const RunOutput again = run(args);
    EXPECT_EQ(again.err, r.err);
    EXPECT_EQ(file_bytes(shot("saved.png")), saved_shot);
}

}  // namespace
}  // namespace vr
