// Monster eggs that stay empty, the frontier pool, and the life spawned at spots.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "growth/leveling.h"
#include "stage_world.h"
#include "world/item.h"

namespace vr {
namespace {

// Checks how the stage changes the life of the world: monster eggs that stay empty at a fixed
// rate, the experience pool that such eggs fill and the frontier drains, and the creatures put at
// listed spots. Rules arrive as JSON through data(), and w.total picks the stage, 20 giving stage
// 1 and 40 stage 2. Hatch attempts are counted, so the order of calls on one egg matters. The pool
// lives as a mark among w.virtues.marks, which lets the tests read it or plant bad values there.
constexpr std::uint16_t egg_shape = 500;
constexpr std::uint16_t monster = 502;
constexpr std::uint32_t home = 0;
constexpr std::int32_t i32_max = std::numeric_limits<std::int32_t>::max();

class StageLife : public testing::Test {
protected:
    StageLife() {
        w.set_shape(egg_shape, 0, 0x70, 1, 1, 1);
        w.set_shape(monster, 0, 0, 1, 1, 2);
        w.on_map(home);
        // Actor 1 is the Avatar; the distances in the life tests are measured from this point,
        // 1000, 1000.
        w.add_actor(1, 1, 1000, 1000, 0);
        for (std::int32_t cx = 0; cx < 12; ++cx)
            for (std::int32_t cy = 0; cy < 12; ++cy) w.world->map.enter_chunk(cx, cy);
    }
    // ASSERT_TRUE leaves only this helper: after a text that fails to parse the calling test is
    // marked failed but still runs on.
    void data(const std::string& text) {
        std::string error;
        ASSERT_TRUE(w.stages.parse(text, "", error)) << error;
    }
    // The reference is to the world's own object, so a test can go on using it after the call. The
    // quality holds the shape of the monster to hatch, and a frame other than 0 takes the egg out
    // of the stage rules.
    Item& egg(std::int32_t x, std::int32_t y, std::uint16_t frame = 0) {
        Item& e = *w.world->objects.find(w.place(egg_shape, x, y, 0));
        e.quality = monster;
        e.frame = frame;
        return e;
    }
    // The attempts of six hatches that stay empty, as a string of E (empty) and h (hatched).
    std::string six_hatches(const Item& e) {
        // Each call counts as one attempt on this egg, so the string shows the rhythm: a rate of 3
        // gives hhEhhE, and a rate of 0 gives six h.
        std::string out;
        for (int i = 0; i < 6; ++i) out += w.stages.empty_egg_hatch(e) ? 'E' : 'h';
        return out;
    }
    void pool(std::int32_t n) {
        // Empties the pool first, whatever it held: the amount never passes i32_max, so taking
        // that much away leaves 0, and n is then the whole pool unless the cap is lower.
        w.stages.add_to_pool(-i32_max);
        w.stages.add_to_pool(n);
    }

    kit::StageWorld w;
};

TEST_F(StageLife, HeartlandEggsStayEmptyByTheStageRateInsideTheirAreasOnly) {
    // one_in is indexed by stage, so stage 2 reads the 3: two hatches succeed and the third stays
    // empty.
    data(R"({"heartland": {"one_in": [0, 4, 3, 2], "areas": [{"map": 0, "rect": [2000, 2000, 3000, 3000]}]}})");
    w.total(40);  // stage 2
    testing::internal::CaptureStderr();
    Item& inside = egg(2500, 2500);
    EXPECT_EQ(six_hatches(inside), "hhEhhE");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("world stages: monster egg " + std::to_string(inside.objid) +
                       " (shape 502) at 2500,2500,0 stays empty (one hatch in 3)"),
              std::string::npos)
        << log;
    EXPECT_EQ(w.stages.egg_rate(egg(3000, 2000)), 3) << "the edges belong to the area";
    EXPECT_EQ(w.stages.egg_rate(egg(3001, 2500)), 0);
    EXPECT_EQ(six_hatches(egg(3001, 2500)), "hhhhhh");
    EXPECT_EQ(w.stages.egg_rate(egg(2500, 2500, 1)), 0) << "frame 1 always hatches";
    w.world->map.map_number = 1;
    EXPECT_EQ(w.stages.egg_rate(inside), 0) << "another map";
    w.world->map.map_number = home;
    w.virtues.enabled = false;
    EXPECT_EQ(w.stages.egg_rate(inside), 0);
}

TEST_F(StageLife, HeartlandAndPeaceTakeTheSmallerRate) {
    struct Case {
        std::int32_t heartland, peace, rate;
    };
    // A rate of 0 means no rule rather than the smallest rate: 0 with 5 gives 5, while 2 with 5
    // gives 2. The heartland rate sits in the slot of stage 1, which the total of 20 selects.
    for (const Case c : {Case{4, 3, 3}, Case{0, 5, 5}, Case{2, 5, 2}, Case{0, 0, 0}}) {
        data(R"({"heartland": {"one_in": [0, )" + std::to_string(c.heartland) +
             R"(, 0, 0], "areas": [{"map": 0, "rect": [0, 0, 9000, 9000]}]},
                 "peace": {"maps": [0], "shapes": [502], "steps": [{"peace": 1, "one_in": )" +
             std::to_string(c.peace) + "}]}}");
        w.total(20);
        w.peace(1);
        EXPECT_EQ(w.stages.egg_rate(egg(100, 100)), c.rate) << c.heartland << " " << c.peace;
    }
    w.total(0);
    EXPECT_EQ(w.stages.egg_rate(egg(100, 100)), 0) << "a peace rate of 0 at stage 0";
    // This text has no heartland, so the rate of 4 can come only from the peace step.
    data(R"({"peace": {"maps": [0], "shapes": [502], "steps": [{"peace": 1, "one_in": 4}]}})");
    EXPECT_EQ(w.stages.egg_rate(egg(100, 100)), 4) << "peace applies at stage 0";
}

TEST_F(StageLife, AnEmptiedEggFeedsThePoolWithItsMonstersExperience) {
    // A rate of 1 leaves every hatch empty at stages 1 to 3, so a single attempt on a fresh egg is
    // enough to feed the pool.
    data(R"({"heartland": {"one_in": [0, 1, 1, 1], "areas": [{"map": 0, "rect": [0, 0, 9000, 9000]}]},
             "frontier": {"cap": 3000}})");
    w.total(20);
    auto& leveling = *leveling_of(*w.world);
    MonsterLevel m;
    m.xp = 50;
    m.variants.push_back(LevelVariant{});
    m.variants.back().level = 1;
    m.variants.back().xp = 50;
    leveling.monsters[monster] = m;
    leveling.enabled = false;
    EXPECT_TRUE(w.stages.empty_egg_hatch(egg(10, 10)));
    EXPECT_EQ(w.stages.pool_amount(), 0) << "levelling off adds nothing";
    leveling.enabled = leveling.started = true;
    // Only 10 short of the cap, so the monster's 50 experience cannot fit: 2990 + 50 = 3040 is cut
    // to 3000.
    pool(2990);
    EXPECT_TRUE(w.stages.empty_egg_hatch(egg(20, 20)));
    EXPECT_EQ(w.stages.pool_amount(), 3000) << "held to the cap";
}

TEST_F(StageLife, TheFrontierPaysItsShareOutOfThePool) {
    data(R"({"frontier": {"maps": [0], "share": 0.5, "cap": 3000}})");
    pool(10);
    EXPECT_EQ(w.stages.frontier_share(7), 4) << "3.5 rounds up";
    EXPECT_EQ(w.stages.pool_amount(), 6);
    // The share of 7 would again be 4, but a pool of 3 pays no more than it holds.
    pool(3);
    EXPECT_EQ(w.stages.frontier_share(7), 3);
    EXPECT_EQ(w.stages.pool_amount(), 0);
    // The marks are sorted, so lower_bound finds the first one at or after the prefix; reaching
    // the end shows that an empty pool keeps no mark, not even one for 0.
    EXPECT_EQ(w.virtues.marks.lower_bound(stage_pool_prefix), w.virtues.marks.end()) << "the mark is removed";
    pool(10);
    EXPECT_EQ(w.stages.frontier_share(0), 0);
    w.world->map.map_number = 5;
    EXPECT_EQ(w.stages.frontier_share(7), 0) << "not a frontier map";
    EXPECT_EQ(w.stages.pool_amount(), 10);
    w.virtues.enabled = false;
    w.world->map.map_number = home;
    // Half of 2 is 1, taken from the 10 that the refused calls left alone, so the mark now ends in
    // 9.
    EXPECT_EQ(w.stages.frontier_share(2), 1) << "the pool pays with the virtues off";
    EXPECT_TRUE(w.virtues.marks.count("stages/pool/9"));
}

TEST_F(StageLife, HugePoolMarksAndKillsAreHeldToTheirRange) {
    data(R"({"frontier": {"maps": [0], "share": 2, "cap": 2147483647}})");
    // The planted number does not fit in 32 bits, so reading it must clamp; adding to the clamped
    // amount must not wrap round either.
    w.virtues.marks.insert("stages/pool/99999999999");
    EXPECT_EQ(w.stages.pool_amount(), i32_max);
    w.stages.add_to_pool(i32_max);
    EXPECT_EQ(w.stages.pool_amount(), i32_max);
    // A share of 2 asks for twice i32_max, which is held to what the pool contains and empties it.
    EXPECT_EQ(w.stages.frontier_share(i32_max), i32_max);
    EXPECT_EQ(w.stages.pool_amount(), 0);
    w.virtues.marks.insert("stages/pool/abc");
    EXPECT_EQ(w.stages.pool_amount(), 0) << "a tail that is no number";
    data(R"({"frontier": {"cap": 3000}})");
    // The unreadable mark counts as 0, so the sum is 5, and writing it replaces the old mark
    // instead of standing beside it.
    w.stages.add_to_pool(5);
    EXPECT_EQ(w.stages.pool_amount(), 5);
    EXPECT_EQ(w.virtues.marks.count("stages/pool/abc"), 0u) << "one pool mark at most";
}

TEST_F(StageLife, LifeSpawnsAtTheFirstSpotsOfTheStageAwayFromTheAvatar) {
    data(R"({"life": [{"id": "deer", "shape": 502, "activity": 3, "count": [0, 1, 2, 3],
               "spots": [[0, 1150, 1300, 0], [0, 2000, 2000, 0],
                         [0, 2500, 2500, 0], [0, 3000, 3000, 0]]},
              {"id": "hare", "shape": 502, "count": [0, 1, 1, 1],
               "spots": [[0, 1150, 1150, 0]]}]})");
    // Stage 2 takes the third entry of count: two deer and one hare.
    w.total(40);
    testing::internal::CaptureStderr();
    w.stages.update_life();
    const std::string log = testing::internal::GetCapturedStderr();
    const auto& ids = w.stages.life_ids[0];
    // There is one slot for each listed spot, used or not, and an id of 0 means that nothing was
    // spawned there.
    ASSERT_EQ(ids.size(), 4u);
    ASSERT_NE(ids[0], 0) << "150 away in x and 300 in y can spawn";
    EXPECT_NE(ids[1], 0);
    EXPECT_EQ(ids[2], 0) << "stage 2 uses two spots";
    EXPECT_EQ(ids[3], 0);
    EXPECT_EQ(w.stages.life_ids[1], std::vector<std::uint16_t>{0}) << "150 by 150 is too near";
    const Actor& deer = *w.world->objects.find(ids[0])->as_actor();
    EXPECT_EQ(deer.x, 1150);
    EXPECT_EQ(deer.activity, 3);
    // Comparing the masked value with the mask requires all of its bits, where a plain truth test
    // would pass with just one.
    EXPECT_EQ(deer.flags & 0x00C2, 0x00C2);
    EXPECT_TRUE(deer.ext_flags & Leveling::kill_paid_bit);
    EXPECT_NE(log.find("world stages: deer " + std::to_string(ids[0]) + " (shape 502) at 1150,1300,0"),
              std::string::npos)
        << log;

    w.world->objects.find(ids[0])->as_actor()->actor_flags |= actor_flag::dead;
    // Two updates, so that a death noticed in the first would show up as a wrong respawn in the
    // second.
    w.stages.update_life();
    w.stages.update_life();
    EXPECT_EQ(w.stages.life_ids[0][0], 0) << "the dead stay dead on this map";
    EXPECT_TRUE(w.stages.life_dead[0][0]);
    // The record of the dead lasts for one stay on the map: an update elsewhere and another back
    // home fill the slot again.
    w.on_map(1);
    w.stages.update_life();
    w.on_map(home);
    w.stages.update_life();
    EXPECT_NE(w.stages.life_ids[0][0], 0) << "after leaving the map the spot spawns again";
}

TEST_F(StageLife, NoLifeSpawnsWhileTheAvatarIsHeld) {
    data(R"({"life": [{"id": "bat", "shape": 502, "count": [0, 1, 1, 1], "spots": [[0, 2900, 2900, 0]]}]})");
    w.total(20);
    w.world->talk.avatar_stasis = true;
    w.stages.update_life();
    // Held in stasis, the update stops before it even makes the slots, so the list is empty; at
    // stage 0 below the slot exists and holds 0.
    EXPECT_EQ(w.stages.life_ids[0], std::vector<std::uint16_t>{});
    w.world->talk.avatar_stasis = false;
    w.total(0);
    w.stages.update_life();
    EXPECT_EQ(w.stages.life_ids[0][0], 0) << "stage 0 spawns nothing";
}

}  // namespace
}  // namespace vr
