/*
 * Exercises the core rules of levelling on a small World. XP comes in through add_actor_xp or
 * on_kill, is scaled by level difference, and turns into levels, stat gains, pending points and
 * float notes; spend_point then turns a point into a stat. Tests often write records directly to
 * begin at a chosen level, then read back the result through level_of, xp_of and the actor's
 * fields. Range limits, companions joining, the frontier pool and the test for calm are covered as
 * well.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "growth/leveling.h"
#include "story/world_stages.h"
#include "kit/world_fixture.h"
#include "level_fixture.h"
#include "world/actor.h"

namespace vr {
namespace {

using kit::LevelWorld;

constexpr std::int32_t i32_max = std::numeric_limits<std::int32_t>::max();

TEST(Leveling, StartGivesTheAvatarLevelOneAndItsStats) {
    // The fixture's constructor has already called start, so the first checks read its outcome.
    LevelWorld g;
    EXPECT_TRUE(g.l.started);
    EXPECT_EQ(g.l.level_of(1), 1);
    EXPECT_EQ(g.avatar.strength, 11);
    EXPECT_EQ(g.avatar.dexterity, 10);
    EXPECT_EQ(g.avatar.hit_points, 22);
    EXPECT_EQ(g.avatar.mana, 20);
    g.l.enabled = false;
    g.l.start();
    EXPECT_FALSE(g.l.started) << "a new game without the option runs without levels";
    EXPECT_TRUE(g.l.records.empty());
}

TEST(Leveling, ThresholdsAndLevelUps) {
    // The bounds tested fit a threshold that doubles with each level: 100 for level 2, 400 for
    // level 4, 6400 for level 8. Negative XP still counts as level 1, and 8 is the top.
    for (const auto& [xp, level] : std::vector<std::pair<std::int32_t, std::int32_t>>{
             {-5, 1}, {99, 1}, {100, 2}, {399, 3}, {400, 4}, {6399, 7}, {6400, 8}, {i32_max, 8}})
        EXPECT_EQ(Leveling::level_from_xp(xp), level) << xp;

    LevelWorld g;
    testing::internal::CaptureStderr();
    // 250 XP passes the thresholds of levels 2 and 3 in one award. Each level brings a point and
    // one STR (11 to 13), but the note is shared.
    g.l.add_actor_xp(1, 250);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(g.l.level_of(1), 3) << "two levels at once";
    EXPECT_EQ(g.l.pending_points, 2);
    EXPECT_EQ(g.avatar.strength, 13);
    EXPECT_NE(log.find("leveling: Avatar reached level 2."), std::string::npos) << log;
    EXPECT_NE(log.find("leveling: Avatar reached level 3."), std::string::npos) << log;
    ASSERT_EQ(g.l.float_notes.size(), 1u) << "one note per character";
    EXPECT_EQ(g.l.float_notes[0].text, "Level up");
    EXPECT_EQ(g.l.float_notes[0].ticks, 75);

    // Level 7 with 3000 XP gaining 4000 reaches 8; more XP counts but raises nothing.
    g.l.records[1] = {7, 3000, false};
    testing::internal::CaptureStderr();
    g.l.add_actor_xp(1, 4000);
    g.l.add_actor_xp(1, 10000);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(g.l.level_of(1), 8);
    EXPECT_EQ(g.l.xp_of(1), 17000);
    g.l.add_actor_xp(1, -50);
    EXPECT_EQ(g.l.xp_of(1), 17000) << "nothing below 1";
}

// XP comes from data files: a sum past the 32-bit top holds at the maximum instead of wrapping
// to a negative total.
TEST(Leveling, XpAwardsNearTheTopSaturate) {
    LevelWorld g;
    g.l.records[1] = {8, i32_max - 10, false};
    g.l.add_actor_xp(1, 100);
    EXPECT_EQ(g.l.xp_of(1), i32_max);
    // The product with 100 would not fit in 32 bits although the final result does, so the sum has
    // to be done in a wider type.
    EXPECT_EQ(g.l.level_scaled(i32_max, 1, 1), i32_max) << "amount x 100 % stays in range";
    // The list is indexed by level difference: a difference of 1 picks 1000 %.
    g.l.level_difference_percent = {100, 1000};
    EXPECT_EQ(g.l.level_scaled(i32_max, 1, 2), i32_max) << "a percentage above 100 saturates";
}

TEST(Leveling, LevelScaling) {
    LevelWorld g;
    struct Case {
        std::int32_t amount, lower, higher, want;
    };
    // The default percentages are 100, 100, 50, 25 and 10 for differences 0 to 4, and the last
    // entry serves larger ones too. A reward above 0 pays at least 1: 10 % of 5 is 0.5 and pays 1,
    // while 0 stays 0. A second level below the first pays in full.
    for (const Case& c : std::vector<Case>{{100, 1, 1, 100},
                                           {100, 1, 2, 100},
                                           {100, 1, 3, 50},
                                           {100, 1, 4, 25},
                                           {100, 1, 5, 10},
                                           {100, 1, 8, 10},
                                           {5, 1, 6, 1},
                                           {100, 5, 2, 100},
                                           {0, 1, 1, 0}})
        EXPECT_EQ(g.l.level_scaled(c.amount, c.lower, c.higher), c.want)
            << c.amount << " " << c.lower << " " << c.higher;
    g.l.level_difference_percent.clear();
    EXPECT_EQ(g.l.level_scaled(100, 1, 8), 100) << "an empty list pays in full";
}

TEST(Leveling, SpendPointRefusesWhatItCannotSpend) {
    LevelWorld g;
    EXPECT_FALSE(g.l.spend_point(0)) << "no point pending";
    g.l.pending_points = 1;
    // Valid stats are 0 to 2. A refused call must leave the point unspent, or the good call below
    // would have nothing to spend.
    EXPECT_FALSE(g.l.spend_point(3));
    EXPECT_FALSE(g.l.spend_point(-1));
    EXPECT_EQ(g.avatar.strength, 11);
    EXPECT_TRUE(g.l.spend_point(1));
    EXPECT_EQ(g.avatar.dexterity, 11);
    EXPECT_EQ(g.l.pending_points, 0);
    // What the point bought is told in the messages; the refusals told nothing.
    const auto& said = g.w.messages.channels[0];
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said.back().text, "DEX rises to 11.");
}

// Stats go back into 16-bit fields: sums past the range hold at its end.
TEST(Leveling, StatGainsHoldToTheSixteenBitRange) {
    LevelWorld g;
    // STR starts at 11, so adding the 32-bit maximum would overflow if the sum were not held
    // before it is stored.
    g.l.add_stat(g.avatar, i32_max, 0, -i32_max);
    EXPECT_EQ(g.avatar.strength, 32767);
    // The field is unsigned, so the negative end is read back through a signed cast.
    EXPECT_EQ(static_cast<std::int16_t>(g.avatar.intelligence), -32768);
}

// The offsets place the foe relative to an Avatar at (0, 0), and want_xp is what the first on_kill
// pays. Killer 0 stands for a kill credited to no actor.
struct KillCase {
    const char* name;
    std::int32_t dx, dy;
    std::uint16_t killer;
    bool hostile;
    bool paid_before;
    std::int32_t want_xp;
};

TEST(Leveling, KillXpTable) {
    // A kill without a killer pays within 768 units of the Avatar. On the diagonal 543² + 543² =
    // 589698 stays just under 768² = 589824. The square of 60000 is larger than a signed 32-bit
    // number holds, so that row would expose a wrapped distance. The Avatar's own kills pay at any
    // of the distances tried.
    const std::vector<KillCase> cases = {
        {"killer 0 at 768 units", 768, 0, 0, true, false, 50},
        {"killer 0 at 770 units", 770, 0, 0, true, false, 0},
        {"killer 0 on the diagonal", 543, 543, 0, true, false, 50},
        {"killer 0 far off in x", 60000, 0, 0, true, false, 0},
        {"the Avatar from afar", 60000, 0, 1, true, false, 50},
        {"a stranger's kill", 10, 0, 77, true, false, 0},
        {"not hostile", 10, 0, 1, false, false, 0},
        {"already paid", 10, 0, 1, true, true, 0},
    };
    for (const KillCase& c : cases) {
        LevelWorld g;
        g.avatar.x = 0;
        g.avatar.y = 0;
        g.monsters(R"({"monsters": [{"shape": 300, "level": 2, "xp": 50}]})");
        Actor& foe = g.foe(40, 300, c.dx, c.dy);
        if (!c.hostile) foe.enemy_alignment = 0;
        if (c.paid_before) foe.ext_flags |= Leveling::kill_paid_bit;
        g.p.t.add_actor(77, 5, 100, 100, 0);
        g.l.on_kill(40, c.killer);
        EXPECT_EQ(g.l.xp_of(1), c.want_xp) << c.name;
        EXPECT_EQ((foe.ext_flags & Leveling::kill_paid_bit) != 0, c.paid_before || c.want_xp > 0) << c.name;
        // A second report of the same kill, now by the Avatar. Where the first one paid, the mark
        // on the body stops another payment; where it was refused because of killer or distance,
        // no mark was set and the 50 is paid now.
        g.l.on_kill(40, 1);
        EXPECT_EQ(g.l.xp_of(1), c.hostile ? std::max(c.want_xp, c.paid_before ? 0 : 50) : 0)
            << c.name << ": a body pays once";
    }
}

TEST(Leveling, KillsPayTheFollowingCompanionsScaledByTheirOwnLevel) {
    LevelWorld g;
    g.monsters(R"({"monsters": [{"shape": 300, "level": 1, "xp": 40}]})");
    g.foe(40, 300, 2010, 2000);
    g.p.member(0, 20, member_state::following);
    g.p.join(0);
    g.l.records[20] = {4, 400, false};
    // The party option is still off, so nobody gains from this kill, not even the companion who
    // made it.
    g.l.on_kill(40, 20);
    EXPECT_EQ(g.l.xp_of(1), 0) << "a companion's kill counts only with the party switched on";
    g.p.party.enabled = true;
    g.w.party->members = {20};
    g.foe(41, 300, 2010, 2000);
    g.l.on_kill(41, 20);
    EXPECT_EQ(g.l.xp_of(1), 40);
    // The companion is level 4 against a monster of level 1, so 25 % of 40 gives 10, while the
    // Avatar at level 1 gets the full 40.
    EXPECT_EQ(g.l.xp_of(20), 400 + 10) << "three levels above: 25 %";
    g.l.on_kill(20, 1);
    EXPECT_EQ(g.l.xp_of(1), 40) << "killing a party member pays nothing";
}

TEST(Leveling, AKillOnAFrontierMapTakesItsShareOfThePool) {
    LevelWorld g;
    g.monsters(R"({"monsters": [{"shape": 300, "level": 1, "xp": 40}]})");
    g.foe(40, 300, 2010, 2000);
    WorldStages& stages = *stages_of(g.w);
    std::string error;
    // The frontier is set to the World's current map, so the kill below happens on it.
    ASSERT_TRUE(stages.parse(R"({"frontier": {"maps": [)" + std::to_string(g.w.map.map_number) +
                                 R"(], "share": 0.5}})",
                             "", error))
        << error;
    stages.add_to_pool(100);
    g.l.on_kill(40, 1);
    // The share is taken of the kill's XP, not of the pool: half of 40 is 20, which leaves 80 of
    // 100.
    EXPECT_EQ(g.l.xp_of(1), 40 + 20);
    EXPECT_EQ(stages.pool_amount(), 80);
}

TEST(Leveling, CompanionsJoinNearTheAvatarsLevel) {
    // A companion joins one level below the Avatar but not below level 1; an Avatar at level 8
    // gets one of level 5.
    for (const auto& [avatar_level, want] :
         std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 1}, {2, 1}, {4, 3}, {8, 5}}) {
        LevelWorld g;
        Actor& mira = g.p.member(0, 20);
        mira.strength = 10;
        g.l.records[1].level = avatar_level;
        g.l.on_companion_spawned(20);
        g.l.on_companion_joined(20);
        EXPECT_EQ(g.l.level_of(20), want) << avatar_level;
        // XP is put at the start of the given level, so that level and XP agree from the first
        // award on.
        EXPECT_EQ(g.l.xp_of(20), Leveling::threshold(want)) << avatar_level;
        EXPECT_EQ(mira.strength, 10 + (want - 1)) << "one STR per level gained";
    }
}

TEST(Leveling, FloatNotesAgeOnlyWhileNoWindowBlocks) {
    LevelWorld g;
    g.l.float_note(1, "first");
    g.l.float_note(5, "other");
    g.l.float_note(1, "second");
    ASSERT_EQ(g.l.float_notes.size(), 2u);
    EXPECT_EQ(g.l.float_notes[1].text, "second") << "the new note replaces the old, at the end";
    // While the kernel is paused a tick leaves the notes at their full 60.
    g.w.kernel.pause_count = 1;
    g.l.tick();
    EXPECT_EQ(g.l.float_notes[0].ticks, 60);
    g.w.kernel.pause_count = 0;
    // 59 ticks leave one tick of life; the next one removes both notes, which started with the
    // same count.
    for (int i = 0; i < 59; ++i) g.l.tick();
    EXPECT_EQ(g.l.float_notes.size(), 2u);
    g.l.tick();
    EXPECT_TRUE(g.l.float_notes.empty());
}

TEST(Leveling, CalmEndsWhenAFoeInCombatTargetsTheAvatar) {
    LevelWorld g;
    EXPECT_TRUE(g.l.is_calm());
    Actor& foe = g.foe(40, 300, 2500, 2000);
    foe.actor_flags |= actor_flag::in_combat;
    foe.target = 1;
    EXPECT_FALSE(g.l.is_calm());
    foe.actor_flags |= actor_flag::dead;
    EXPECT_TRUE(g.l.is_calm()) << "the dead ask nothing";
    // The foe is made alive again before it is moved, so that distance alone explains the calm. It
    // goes from 500 to 1000 units away.
    foe.actor_flags &= ~actor_flag::dead;
    g.w.move_item(40, 3000, 2000, 0, false);
    EXPECT_TRUE(g.l.is_calm()) << "beyond 768 units";
    g.w.talk.avatar_stasis = true;
    EXPECT_FALSE(g.l.is_calm());
    g.w.talk.avatar_stasis = false;
    g.avatar.actor_flags |= actor_flag::in_combat;
    EXPECT_FALSE(g.l.is_calm());
}

}  // namespace
}  // namespace vr
