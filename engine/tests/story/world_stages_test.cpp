// The stage from the virtue total, the tick, the reset, the day period and the peace count.
#include <gtest/gtest.h>

#include "stage_world.h"
#include "world/item.h"

namespace vr {
namespace {

// Checks how a stage object derives its values from the virtues and the clock, and which of its
// fields outlive a reset. Each test builds its own kit::StageWorld, changes inputs through its
// helpers or fields, then reads the result from `stages`. Some tests load new rules with `parse`
// partway through, so the checks after that call depend on the new rules. The cases here sit on
// both sides of the default thresholds 20, 40 and 60, and a total equal to a threshold reaches it.
TEST(WorldStages, TheStageFollowsTheThresholds) {
    kit::StageWorld w;
    const std::pair<std::int32_t, std::int32_t> cases[] = {{19, 0}, {20, 1}, {39, 1}, {40, 2},
                                                           {59, 2}, {60, 3}, {400, 3}};
    for (const auto& [total, stage] : cases) {
        w.total(total);
        EXPECT_EQ(w.stages.stage(), stage) << total;
        EXPECT_EQ(w.stages.natural_stage(), stage) << total;
    }
    std::string error;
    ASSERT_TRUE(w.stages.parse(R"({"thresholds": [5, 5, 9]})", "", error));
    w.total(5);
    EXPECT_EQ(w.stages.stage(), 2) << "equal thresholds are both reached";
}

TEST(WorldStages, AForcedStageNeedsTheVirtues) {
    kit::StageWorld w;
    w.total(100);
    // A forced stage above the top is held to the top: 5 becomes 3 with three thresholds. Forcing
    // changes only `stage()`, while `natural_stage()` keeps following the total.
    w.stages.forced_stage = 5;
    EXPECT_EQ(w.stages.stage(), 3);
    w.stages.forced_stage = 0;
    EXPECT_EQ(w.stages.stage(), 0);
    EXPECT_EQ(w.stages.natural_stage(), 3);
    w.virtues.enabled = false;
    w.stages.forced_stage = 2;
    EXPECT_EQ(w.stages.stage(), 0);
    EXPECT_EQ(w.stages.natural_stage(), 0);
    w.world->virtues.reset();
    EXPECT_EQ(w.stages.stage(), 0) << "no virtues at all";
    EXPECT_EQ(w.stages.peace_count(), 0);
}

TEST(WorldStages, DayPeriodsAndDayParts) {
    kit::StageWorld w;
    // The period is the hour modulo 6, also past midnight: 23 gives 5, 25 gives 1 and 30 gives 0.
    const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 0}, {5, 5}, {6, 0}, {23, 5}, {25, 1}, {30, 0}};
    for (const auto& [hour, period] : cases) {
        w.at_hour(hour);
        EXPECT_EQ(w.stages.day_period(), period) << hour;
    }
    w.at_hour(23);
    EXPECT_TRUE(w.stages.is_night());
    EXPECT_TRUE(w.stages.day_part_holds(night_only));
    EXPECT_FALSE(w.stages.day_part_holds(day_only));
    w.at_hour(25);
    EXPECT_TRUE(w.stages.is_morning());
    EXPECT_FALSE(w.stages.is_night());
    EXPECT_TRUE(w.stages.day_part_holds(day_only));
    EXPECT_TRUE(w.stages.day_part_holds(day_any));
}

TEST(WorldStages, PeaceCountAndRate) {
    kit::StageWorld w;
    EXPECT_EQ(w.stages.peace_count(), 0);
    w.virtues.marks.insert("Spirituality/peace/2");
    EXPECT_EQ(w.stages.peace_count(), 0) << "no peace/1";
    w.virtues.marks.insert("Spirituality/peace/1");
    // Only the unbroken run from peace/1 counts: with marks 1, 2 and 4 the gap at 3 stops the
    // count at 2.
    w.virtues.marks.insert("Spirituality/peace/4");
    EXPECT_EQ(w.stages.peace_count(), 2);

    std::string error;
    ASSERT_TRUE(w.stages.parse(
        R"({"peace": {"steps": [{"peace": 3, "one_in": 4}, {"peace": 0, "one_in": 6}]}})", "", error));
    EXPECT_EQ(w.stages.peace_rate(), 6);
    w.peace(3);
    EXPECT_EQ(w.stages.peace_rate(), 4);
    // The highest step reached sets the rate, so 7 still uses the step for 3. The steps are listed
    // from high to low here.
    w.peace(7);
    EXPECT_EQ(w.stages.peace_rate(), 4);
    // Without a step for 0, a count of 2 reaches no step and the rate is 0.
    ASSERT_TRUE(w.stages.parse(R"({"peace": {"steps": [{"peace": 3, "one_in": 4}]}})", "", error));
    w.virtues.marks.clear();
    w.peace(2);
    EXPECT_EQ(w.stages.peace_rate(), 0);
}

TEST(WorldStages, TheTickCountsAndTheResetKeepsTheCount) {
    kit::StageWorld w;
    w.stages.tick();
    EXPECT_EQ(w.stages.tick_count, 1u);
    w.stages.greeted = true;
    w.stages.flash_skipped = true;
    w.stages.flash_skip_tick = 1;
    w.stages.hatch_counts[7] = 3;
    w.stages.ambience_next[0] = 9;
    w.stages.market_baseline = 4;
    w.stages.life_map = 3;
    w.stages.forced_stage = 2;
    w.stages.drift_strength = 0.5f;
    w.stages.reset();
    EXPECT_FALSE(w.stages.greeted);
    // The greeting tick ends at the current tick count, not at zero, because the count itself
    // survives the reset.
    EXPECT_EQ(w.stages.last_greeting_tick, 1u);
    EXPECT_FALSE(w.stages.flash_skipped);
    EXPECT_EQ(w.stages.flash_skip_tick, 1u);
    EXPECT_TRUE(w.stages.hatch_counts.empty());
    EXPECT_TRUE(w.stages.ambience_next.empty());
    EXPECT_EQ(w.stages.market_baseline, -1);
    EXPECT_EQ(w.stages.life_map, 65535u);
    // The forced stage and the drift strength are kept, unlike the per-game state above.
    EXPECT_EQ(w.stages.forced_stage, 2);
    EXPECT_EQ(w.stages.drift_strength, 0.5f);
    w.stages.tick();
    EXPECT_EQ(w.stages.tick_count, 2u);
}

TEST(WorldStages, TheWorldStepDrivesTheTickAndANewGameResets) {
    kit::StageWorld w;
    w.steps(3);
    EXPECT_EQ(w.stages.tick_count, 3u);
    w.stages.hatch_counts[1] = 1;
    w.world->new_game();
    EXPECT_TRUE(w.stages.hatch_counts.empty());
}

TEST(WorldStages, DrawsAreEvenAndSeeded) {
    kit::StageWorld a, b;
    EXPECT_EQ(a.stages.rng(), b.stages.rng()) << "both seeded with 24301";
    std::mt19937 reference(24301);
    kit::StageWorld c;
    EXPECT_EQ(c.stages.rng(), reference());
    // Both ends are included, so 3 to 6 gives four values and about 1000 draws each. The bound of
    // 800 leaves room for chance, and the fixed seed keeps the outcome repeatable.
    int seen[4] = {};
    for (int i = 0; i < 4000; ++i) ++seen[c.stages.int_draw(3, 6) - 3];
    for (int n : seen) EXPECT_GT(n, 800);
    EXPECT_EQ(c.stages.int_draw(5, 5), 5);
    for (int i = 0; i < 1000; ++i) {
        const float u = c.stages.unit_draw();
        EXPECT_GE(u, 0.0f);
        EXPECT_LT(u, 1.0f);
    }
    // This range holds 2^32 values, so a width computed in 32 bits would wrap to 0.
    EXPECT_LE(c.stages.int_draw(INT32_MIN, INT32_MAX), INT32_MAX);
}

TEST(WorldStages, EggPlaceKeysTakeSixteenBitsEach) {
    Item egg;
    egg.x = 0x12345;
    egg.y = -1;
    egg.z = 7;
    // Each part keeps its low 16 bits, from the top down: 0x10003 gives 0003, x gives 2345, y = -1
    // gives FFFF and z gives 0007.
    EXPECT_EQ(WorldStages::egg_place_key(0x10003, egg), 0x00032345FFFF0007u);
}

}  // namespace
}  // namespace vr
