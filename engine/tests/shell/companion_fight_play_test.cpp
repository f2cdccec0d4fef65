// Companions in a fight as a player sees it: Mira, who heals and casts lightning, is met in the room
// and joins. In real time, when a ghoul and a wolf come, she takes on a foe, strikes it, heals the
// hurt Avatar and at last falls; turn by turn, told to wait in the room while the Avatar goes down to
// the cellar, she comes to the screen's edge when the fight there starts and strikes with her bolts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "kit/sample_world.h"
#include "party/companion_world.h"
#include "samples/sample_fight.h"
#include "shell/program_run.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The sample world's companions, Mira a healer who casts lightning too and can take a few blows.
std::string fighting_companions() {
    std::string text = kit::world_companions;
    const auto swap = [&](const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
    };
    swap(R"({"id": "mend", "name": "Mend", "kind": "heal", "mana": 5})",
         R"({"id": "mend", "name": "Mend", "kind": "heal", "mana": 5, "damage": [5, 8]},
             {"id": "zap", "name": "Zap", "kind": "lightning", "mana": 4, "damage": [14, 20], "range": 300, "type": 160})");
    swap(R"("stats": {"str": 10, "dex": 11, "int": 12, "hp": 25, "mana": 30})",
         R"("healer": true, "spells": ["zap", "mend"], "stats": {"str": 10, "dex": 11, "int": 12, "hp": 70, "mana": 40})");
    return text;
}

// The two-way sample world made ready for fights; the Avatar is strong, with these hit points of 120.
kit::SampleGameDesc fight_world(std::uint8_t hit_points) {
    kit::SampleGameDesc g = kit::sample_world_two_way();
    kit::add_fighters(g);
    for (kit::NpcDesc& npc : g.npcs)
        if (npc.number == 1) {
            npc.strength = 60;
            npc.hit_points = hit_points;
        }
    return g;
}

class CompanionFightPlay : public SampleGameRun {
protected:
    CompanionFightPlay() {
        fs::create_directories(folder.path() / "work");
        folder.write_text("work/data/companions.json", fighting_companions());
        fs::current_path(folder.path() / "work");
    }
    ~CompanionFightPlay() override { fs::current_path(saved); }
    std::string shot(const char* name) const { return (folder.path() / name).string(); }

    // The program over the fight world in the combat style with the script; levelling is off so
    // that the Avatar keeps the strength and hit points of the world.
    RunOutput play(std::uint8_t avatar_hit_points, const char* style, const std::string& script) {
        std::string error;
        const std::string dir = (folder.path() / "world").string();
        EXPECT_TRUE(kit::write_game_files(dir, kit::game_files(fight_world(avatar_hit_points)), error)) << error;
        return run({"--game", dir, "--skip-opening", "--leveling", "off", "--auto-ui", "--combat", style, "--play",
                    script, "--screenshot", shot("end.png"), "--frames", "1000"});
    }

    fs::path saved = fs::current_path();
};

// Mira joins in the room: a double click on her, "Join me" (key 1), then "bye" (key 5).
std::string joining(const std::function<std::string(const char*)>& shot) {
    return "41:move:262,85;42:ldown;43:lup;45:ldown;46:lup;110:key:1;111:keyup:1;200:key:5;201:keyup:5;230:shot:" +
           shot("joined.png");
}

// In real time: a ghoul and a wolf appear in the room beside the Avatar and Mira, and C takes up
// combat mode.
std::string realtime_script(const std::function<std::string(const char*)>& shot) {
    return joining(shot) + ";240:spawn:119,400,0;240:spawn:120,-300,250;242:key:c;243:keyup:c;300:shot:" +
           shot("fight.png");
}

// Turn by turn: Mira is told to wait ("Wait here", key 1), the Avatar goes down to the cellar, where
// the ghoul and the wolf appear, and C takes up combat mode.
std::string turn_script(const std::function<std::string(const char*)>& shot) {
    return joining(shot) + ";240:move:164,89;241:ldown;242:lup;244:ldown;245:lup;320:key:1;321:keyup:1;340:warp:8400,"
           "8400,0,4;370:spawn:119,200,0;370:spawn:120,-120,180;372:key:c;373:keyup:c;400:shot:" + shot("fight.png") +
           ";436:shot:" + shot("before_bolt.png") + ";440:shot:" + shot("bolt.png") + ";600:shot:" + shot("later.png");
}

TEST_F(CompanionFightPlay, InRealTimeACompanionTakesOnAFoeStrikesItAndHealsTheHurtAvatar) {
    const RunOutput r = play(50, "realtime", realtime_script([&](const char* name) { return shot(name); }));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> hits = lines_with(r.err, {"hit: 248 -> 4 ", "hit: 248 -> 5 ", "hit: 4 -> 1 ",
                                                             "hit: 5 -> 1 ", "party: Mira has fallen"});
    ASSERT_FALSE(hits.empty()) << r.err;
    EXPECT_TRUE(hits.front().starts_with("hit: 248 -> ")) << "Mira strikes before either foe reaches the Avatar\n"
                                                           << r.err;
    // The Avatar comes at 50 of 120; Mira's Mend (5 to 8) has healed it before the foes reach it.
    const auto first_on_avatar = std::find_if(hits.begin(), hits.end(), [](const std::string& l) {
        return l.starts_with("hit: 4 -> 1 ") || l.starts_with("hit: 5 -> 1 ");
    });
    ASSERT_NE(first_on_avatar, hits.end()) << r.err;
    const std::size_t hp_at = first_on_avatar->rfind("(hp ");
    ASSERT_NE(hp_at, std::string::npos);
    const int hp = std::stoi(first_on_avatar->substr(hp_at + 4));
    EXPECT_GE(hp, 55) << *first_on_avatar;
    EXPECT_LE(hp, 58) << *first_on_avatar;
    EXPECT_NE(std::find(hits.begin(), hits.end(), "party: Mira has fallen"), hits.end()) << r.err;
    EXPECT_NE(file_bytes(shot("fight.png")), file_bytes(shot("joined.png")));
}

TEST_F(CompanionFightPlay, TurnByTurnAWaitingCompanionJoinsAtTheScreenEdgeAndCastsLightning) {
    const RunOutput r = play(120, "turn", turn_script([&](const char* name) { return shot(name); }));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> lines =
        lines_with(r.err, {"turn: Mira", "turn: Turn-based", "hit: 248 ", "ask: answered", "map change"});
    ASSERT_GE(lines.size(), 8u) << r.err;
    const std::vector<std::string> opening(lines.begin(), lines.begin() + 5);
    EXPECT_EQ(opening, (std::vector<std::string>{"ask: answered \"Join me\"", "ask: answered \"bye\"",
                                                 "ask: answered \"Wait here\"", "map change 3 -> 4",
                                                 "turn: Mira joins you"}))
        << r.err;
    EXPECT_TRUE(lines[5].starts_with("turn: Turn-based combat")) << r.err;
    const auto cast = std::find_if(lines.begin(), lines.end(),
                                   [](const std::string& l) { return l.starts_with("turn: Mira casts Zap at "); });
    ASSERT_NE(cast, lines.end()) << r.err;
    ASSERT_NE(cast + 1, lines.end());
    EXPECT_TRUE(cast[1].starts_with("hit: 248 -> ") && cast[1].find("type 00A0") != std::string::npos)
        << "the bolt lands before anyone else acts: " << cast[1];
    // Mira's first bolt, cast between frames 436 and 440, is in the sky at 440.
    EXPECT_NE(file_bytes(shot("bolt.png")), file_bytes(shot("before_bolt.png")));
    EXPECT_NE(file_bytes(shot("later.png")), file_bytes(shot("fight.png")));
}

}  // namespace
}  // namespace vr
