/*
 * Covers what stats do once levelling runs, and how levels are set from outside. The StatEffects
 * tests give the Avatar chosen STR and DEX values and read the formulas for weapon weight, attack
 * speed, dodging, movement and trap spotting, mostly at the points where a bonus begins or reaches
 * its cap. The StoryLevels tests move an actor to a given level with set_level and let a tick
 * adopt a game that has no level data.
 */
#include <gtest/gtest.h>

#include <array>
#include <span>
#include <string>
#include <vector>

#include "growth/leveling.h"
#include "level_fixture.h"
#include "world/actor.h"
#include "world/item.h"

namespace vr {
namespace {

using kit::LevelWorld;

// Puts a new item of the shape into the actor's weapon hand.
void wield(LevelWorld& g, std::uint16_t actor, std::uint16_t shape) {
    const std::uint16_t id = g.w.create_item(shape, 0);
    ASSERT_TRUE(g.w.move_to_container(id, actor, false, true));
    // Being inside the actor is not enough to count as wielded: the item also needs the equipped
    // flag and the hand's slot number, which z holds here.
    Item* item = g.w.objects.find(id);
    item->flags |= item_flag::equipped;
    item->z = 6;
}

TEST(StatEffects, HeavyWeapons) {
    LevelWorld g;
    wield(g, 1, 540);
    struct Case {
        int str, attack, delay, speed;
    };
    // The hammer needs STR 15. Each missing point costs 10 % of the attack, adds 2 to the delay
    // and takes 6 % off the speed, up to a limit. Two short gives 80, 4 and 88; six short would
    // give 40, 12 and 64 but is held at 60, 10 and 70.
    for (const Case& c : std::vector<Case>{{15, 100, 0, 100}, {13, 80, 4, 88}, {9, 60, 10, 70}}) {
        g.avatar.strength = static_cast<std::uint16_t>(c.str);
        // DEX 10 earns no speed bonus, so the speeds show the weight alone.
        g.avatar.dexterity = 10;
        EXPECT_EQ(g.l.heavy_weapon_attack(1, 100), c.attack) << c.str;
        EXPECT_EQ(g.l.heavy_weapon_delay(1), c.delay) << c.str;
        EXPECT_EQ(g.l.attack_speed_percent(1, 3, true), c.speed) << c.str;
    }
    g.avatar.strength = 13;
    // The last item in the Avatar's contents is the hammer that wield has just put there.
    g.l.warn_heavy_weapon(1, g.w.objects.avatar_item()->contents.back());
    EXPECT_EQ(g.p.last_message(), "The hammer is heavy for Avatar (STR 15 needed): weaker and slower blows.");
    EXPECT_EQ(g.l.float_notes.back().text, "Too heavy");
    g.l.started = false;
    EXPECT_EQ(g.l.heavy_weapon_attack(1, 100), 100) << "nothing while levelling does not run";
}

TEST(StatEffects, SpeedDodgeWalkAndStrength) {
    LevelWorld g;
    // Each point of DEX above 25 adds 2 %, up to 130: DEX 40 gives 100 + 15 x 2. With the last
    // argument false, DEX changes nothing.
    for (const auto& [dex, want] : std::vector<std::pair<int, int>>{{25, 100}, {26, 102}, {40, 130}, {60, 130}}) {
        g.avatar.dexterity = static_cast<std::uint16_t>(dex);
        EXPECT_EQ(g.l.attack_speed_percent(1, 3, true), want) << dex;
        EXPECT_EQ(g.l.attack_speed_percent(1, 3, false), 100) << dex;
    }
    g.avatar.strength = 20;
    EXPECT_EQ(g.l.attack_speed_percent(1, 19, false), 125);
    // Up to 30 the chance equals DEX. Each further point adds 15, so 41 gives 30 + 11 x 15 = 195,
    // and 42 would give 210 but is held at 200. Zero and negative DEX give 0.
    for (const auto& [dex, want] : std::vector<std::pair<int, int>>{
             {0, 0}, {-3, 0}, {1, 1}, {30, 30}, {31, 45}, {41, 195}, {42, 200}, {90, 200}})
        EXPECT_EQ(Leveling::dodge_chance(dex), want) << dex;
    // Four units for each point of DEX above 10: 29 gives 19 x 4 = 76.
    for (const auto& [dex, want] : std::vector<std::pair<int, int>>{{5, 0}, {10, 0}, {15, 20}, {29, 76}, {30, 80}}) {
        g.avatar.dexterity = static_cast<std::uint16_t>(dex);
        EXPECT_EQ(g.l.turn_move_bonus(1), want) << dex;
    }
    // With STR 20 a value of 9 is lifted to 15 while 16 stays as it is, so the effect raises low
    // values without cutting higher ones.
    EXPECT_EQ(g.l.effective_strength(1, 9), 15);
    EXPECT_EQ(g.l.effective_strength(1, 16), 16);
    // The results fit 5 % for each point of intelligence above 10: 7 x 1.5 = 10.5 rounds to 11,
    // and 7 x 2 = 14.
    for (const auto& [value, intel, want] : std::vector<std::array<int, 3>>{{7, 10, 7}, {7, 20, 11}, {7, 30, 14}})
        EXPECT_EQ(stat_scaled(value, intel), want);
}

TEST(StatEffects, TheChestTrapsOpenerComesFromTheStackEnd) {
    LevelWorld g;
    std::vector<std::uint8_t> stack(4096, 0);
    // The opener is read six bytes before the end of the stack: 4096 - 6 = 4090. A stack of
    // exactly six bytes therefore still works, from index 0, and one of five yields 0.
    stack[4090] = 1;
    EXPECT_EQ(g.l.chest_trap_item(0x583, 0x233D, stack), 1);
    EXPECT_EQ(g.l.chest_trap_item(0x583, 0x233E, stack), 0);
    const std::vector<std::uint8_t> small = {1, 0, 0, 0, 0, 0};
    EXPECT_EQ(g.l.chest_trap_item(0x583, 0x233D, small), 1);
    EXPECT_EQ(g.l.chest_trap_item(0x583, 0x233D, std::span(small).first(5)), 0);
}

TEST(StatEffects, SpottingTraps) {
    LevelWorld g;
    g.avatar.dexterity = 20;
    g.p.t.set_shape(100, 0, 0x60, 1, 1, 1);
    const std::uint16_t chest = g.p.t.place(100, 2050, 2050, 0);
    // Nearly the same spot as the first chest, so it is the height that keeps this one from being
    // searched.
    const std::uint16_t high = g.p.t.place(100, 2060, 2060, 97);
    for (const std::uint16_t c : {chest, high})
        for (int i = 0; i < 2; ++i) {
            const std::uint16_t trap = g.w.create_item(756, 0);
            ASSERT_TRUE(g.w.move_to_container(trap, c, false, true));
        }
    testing::internal::CaptureStderr();
    g.l.spot_traps();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("leveling: trap in chest " + std::to_string(chest) + " disarmed (DEX 20)"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("chest " + std::to_string(high)), std::string::npos) << "97 units above";
    EXPECT_TRUE(g.l.searched_chests.contains(chest));
    EXPECT_EQ(g.p.last_message(), "Avatar spots a trap on a chest and disarms it.");
}

TEST(StoryLevels, SettingLevels) {
    LevelWorld g;
    // Each level gained adds one to all three stats, plus one point dealt out in the order STR,
    // DEX, INT. Four levels give 4 + 2, 4 + 1 and 4 + 1, hence 17, 15 and 15 from 11, 10 and 10.
    // An XP argument of -1 puts XP at the level's threshold, 800.
    g.l.set_level(1, 5, true, -1);
    EXPECT_EQ(g.avatar.strength, 17);
    EXPECT_EQ(g.avatar.dexterity, 15);
    EXPECT_EQ(g.avatar.intelligence, 15);
    EXPECT_EQ(g.l.xp_of(1), 800);
    EXPECT_EQ(g.l.pending_points, 0);

    g.l.records[1] = {1, 0, false};
    g.avatar.strength = 11;
    g.avatar.dexterity = 10;
    g.avatar.intelligence = 10;
    g.l.set_level(1, 3, false, -1);
    EXPECT_EQ(g.avatar.strength, 14);
    EXPECT_EQ(g.avatar.dexterity, 13);
    EXPECT_EQ(g.avatar.intelligence, 12);

    g.l.records[1] = {2, 100, false};
    g.avatar.strength = 12;
    g.l.pending_points = 1;
    // Setting the level the Avatar already has still spends the waiting point, which goes to STR.
    g.l.set_level(1, 2, false, -1);
    EXPECT_EQ(g.avatar.strength, 13);
    EXPECT_EQ(g.l.pending_points, 0);

    // Level 9 is held at 8, and the XP given stands because it is above that level's threshold.
    g.l.set_level(1, 9, false, 99999);
    EXPECT_EQ(g.l.level_of(1), 8);
    EXPECT_EQ(g.l.xp_of(1), 99999);
    g.l.set_level(1, 4, false, 5000);
    // XP is held inside the level that was set: 5000 is cut to 799, one below the start of level
    // 5.
    EXPECT_EQ(g.l.xp_of(1), 799);
    g.avatar.strength = 2;
    g.l.set_level(1, 1, false, -1);
    EXPECT_EQ(g.avatar.strength, 1) << "never below 1";

    std::int32_t s = 0, d = 0, i = 0;
    EXPECT_TRUE(g.l.stats_for_level(1, 8, s, d, i));
    EXPECT_EQ(std::vector<int>({s, d, i}), std::vector<int>({21, 19, 19}));
    EXPECT_FALSE(g.l.stats_for_level(99, 3, s, d, i));
}

TEST(StoryLevels, AnOlderGameIsAdoptedOnce) {
    LevelWorld g;
    g.l.data_folder = "/nonexistent";
    g.p.member(0, 7, member_state::following);
    g.p.join(0);
    g.p.member(1, 8, member_state::in_world);
    // Clearing after the companions are in place leaves a World with actors but no level data, as
    // a game saved before levelling would be.
    g.l.clear();
    g.avatar.strength = 25;
    g.w.skip_opening = true;
    testing::internal::CaptureStderr();
    g.l.tick();
    g.l.tick();
    const std::string log = testing::internal::GetCapturedStderr();
    // First and last match being equal means the line was logged once over two ticks. Two failed
    // searches would be equal as well, so the check that follows makes sure the line is there.
    EXPECT_EQ(log.find("leveling: an older game: level 1 from the story so far, stats kept"),
              log.rfind("leveling: an older game"));
    EXPECT_NE(log.find("leveling: an older game: level 1"), std::string::npos) << log;
    EXPECT_TRUE(g.l.started);
    EXPECT_TRUE(g.l.records[1].stats_kept);
    EXPECT_EQ(g.avatar.strength, 25);
    EXPECT_EQ(g.l.records[8].level, 1);
    EXPECT_TRUE(g.l.paid_steps.empty());
    EXPECT_TRUE(g.l.growth.quest_primed);
}

}  // namespace
}  // namespace vr
