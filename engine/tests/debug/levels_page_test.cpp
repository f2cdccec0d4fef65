// The levels page: level rows of the Avatar and the companions, spreading unspent points, and the
// page with levelling off.
#include <gtest/gtest.h>

#include <algorithm>

#include "gamedata/settings.h"
#include "growth/leveling.h"
#include "page_fixture.h"
#include "party/party.h"

namespace vr::test {
namespace {

// Checks the levels page of the debug tools by pressing its keys in a running game and comparing
// its rows with the levelling and party state behind them. The fixture switches levelling on
// before a test opens the page. The page helpers refresh the menu before they read or press, so a
// change made directly to the party or to levelling shows up in the next row lookup. What a key
// press does is then read back from the levelling object, the actors and the log.
const char* const companions = R"({"companions": [
    {"id": "ann", "name": "Ann", "art": {"shape": 2}, "home": {"map": 3, "x": 4600, "y": 4300, "z": 0}},
    {"id": "bob", "name": "Bob", "art": {"shape": 2}, "home": {"map": 3, "x": 4300, "y": 4600, "z": 0}},
    {"id": "cy", "name": "Cy", "art": {"shape": 2}, "home": {"map": 3, "x": 4600, "y": 4600, "z": 0}},
    {"id": "dee", "name": "Dee", "art": {"shape": 2}, "home": {"map": 3, "x": 4300, "y": 4300, "z": 0}}]})";

class LevelsPage : public DebugPageGame {
protected:
    // The references below are bound before this body runs, so it can already use them. Stderr is
    // captured to keep the start-up messages out of the test output.
    LevelsPage() {
        testing::internal::CaptureStderr();
        leveling.set_enabled(true);
        leveling.start();
        testing::internal::GetCapturedStderr();
    }
    bool has_label(const std::string& label) {
        const std::vector<std::string> l = labels();
        return std::find(l.begin(), l.end(), label) != l.end();
    }
    Leveling& leveling = *leveling_of(world);
    Party& party = *party_of(world);
};

TEST_F(LevelsPage, TheAvatarsLevelClampsAndStillSaysSo) {
    show(tools.levels_page());
    EXPECT_EQ(menu->pages.back().title, "Levels (Left down, Right up, digits set)");
    EXPECT_EQ(labels()[0], "The Avatar");
    EXPECT_EQ(value("Avatar"), "level 1  XP 0");
    const std::string log = press("Avatar", {kKeyLeft});
    EXPECT_EQ(leveling.level_of(1), 1);
    // At level 1 there is nothing lower, yet the key still logs the level it ended on.
    EXPECT_NE(log.find(": level 1\n"), std::string::npos) << log;
    // rfind with position 0 can match at the very start alone, so this means "the log begins
    // with".
    EXPECT_EQ(log.rfind("debug: ", 0), 0u) << log;
    press("Avatar", {kKeyRight});
    EXPECT_EQ(leveling.level_of(1), 2);
    EXPECT_EQ(leveling.xp_of(1), Leveling::threshold(2));
    type("Avatar", "99");
    // The typed 99 ends as 8, the highest level.
    EXPECT_EQ(leveling.level_of(1), 8);
    const Actor& a = avatar();
    char stats[96];
    std::snprintf(stats, sizeof stats, "STR %d DEX %d INT %d  HP %d  mana %d", a.strength, a.dexterity, a.intelligence,
                  a.hit_points, a.mana);
    // Row 0 is the heading and row 1 the level, so the stats sit at index 2 under a blank label.
    EXPECT_EQ(menu->rows[2].label, "  ");
    EXPECT_EQ(menu->rows[2].text(), stats);
    // Without companions the page ends with the rebuild row.
    EXPECT_EQ(labels().back(), "Rebuild his stats from his level");
}

TEST_F(LevelsPage, OneEnterSpreadsAtMostSixtyFourPoints) {
    show(tools.levels_page());
    Actor& a = avatar();
    const std::uint16_t str = a.strength, dex = a.dexterity, in = a.intelligence;
    leveling.pending_points = 70;
    const std::string label = "Unspent chosen points (Enter spreads)";
    EXPECT_EQ(value(label), "70");
    press(label, {kKeyLeft, kKeyRight});
    // Left and Right must not spend anything on this row; the points go with Enter.
    EXPECT_EQ(leveling.pending_points, 70);
    press(label, {kKeyEnter});
    EXPECT_EQ(leveling.pending_points, 6);
    // 64 points over three stats give 21 each with one left over, which strength gets: 22 + 21 +
    // 21 = 64, and 70 - 64 leaves 6.
    EXPECT_EQ(a.strength - str, 22);
    EXPECT_EQ(a.dexterity - dex, 21);
    EXPECT_EQ(a.intelligence - in, 21);
}

TEST_F(LevelsPage, CompanionsShowWhereTheyStand) {
    std::string error;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(party.parse_companions(companions, error)) << error;
    party.enabled = true;
    party.spawn_companions();
    testing::internal::GetCapturedStderr();
    // Records follow the order of the JSON: 0 Ann, 1 Bob, 2 Cy, 3 Dee.
    party.records[3].state = member_state::absent;  // not spawned in this game
    // Joining and then parting leaves Bob recruited but outside the party, so his label carries no
    // suffix.
    ASSERT_TRUE(party.join(1));
    party.part(1);
    ASSERT_TRUE(party.join(2));
    show(tools.levels_page());
    EXPECT_TRUE(has_label("Companions (those spawned)"));
    EXPECT_TRUE(has_label("Ann (not recruited)"));
    EXPECT_TRUE(has_label("Bob"));
    EXPECT_TRUE(has_label("Cy (party)"));
    EXPECT_FALSE(has_label("Dee (not recruited)")) << "never spawned";

    const std::uint16_t cy = party.records[2].actor;
    // Unlike the Avatar's row, setting a companion's level logs nothing.
    EXPECT_EQ(type("Cy (party)", "5"), "");
    EXPECT_EQ(leveling.level_of(cy), 5);
    EXPECT_EQ(leveling.xp_of(cy), Leveling::threshold(5));

    press("Avatar", {kKeyRight, kKeyRight});
    press("Party to the Avatar's level", {kKeyEnter});
    // Two presses took the Avatar from 1 to 3, so Cy comes down from 5: the row can lower a level
    // as well as raise it.
    EXPECT_EQ(leveling.level_of(cy), 3);
    EXPECT_EQ(leveling.level_of(party.records[1].actor), 1) << "parted: not in the party";
    EXPECT_EQ(labels().back(), "Rebuild the party's stats from their levels");

    // Switching the party off is enough to change the last row, since labels() refreshes the open
    // page.
    party.enabled = false;
    EXPECT_EQ(labels().back(), "Rebuild his stats from his level");
}

TEST_F(LevelsPage, WithLevellingOffItOffersToTurnItOn) {
    const std::string config = (saves.path() / "voren.cfg").string();
    // Turning the option on writes the settings file, so the path is set before the key press and
    // the file can be read back below.
    Settings::instance().path = config;
    testing::internal::CaptureStderr();
    leveling.set_enabled(false);
    testing::internal::GetCapturedStderr();
    show(tools.levels_page());
    // The notice is longer than a row: it wraps onto the next.
    EXPECT_EQ(labels(), (std::vector<std::string>{"Leveling is Off: levels do nothing (Options,", "Game)",
                                                  "Turn Leveling on"}));
    press("Turn Leveling on", {kKeyEnter});
    EXPECT_TRUE(leveling.enabled);
    EXPECT_EQ(Settings::instance().get_string("leveling", ""), "1");
    EXPECT_NE(kit::read_text(config).find("leveling=1"), std::string::npos);
    EXPECT_TRUE(has_label("The Avatar"));

    // Levelling stays enabled but has lost its state, the case of a game saved without levels; the
    // page then shows a notice, again wrapped over two rows.
    leveling.clear();
    ASSERT_GE(labels().size(), 2u);
    EXPECT_EQ(labels()[0] + " " + labels()[1], "Levels start with the next frame (an older game)");
}

}  // namespace
}  // namespace vr::test
