// The pathfinder's plans over walk actions, over the collision queries of a scene without a world:
// against an enclosed target, within reach, in slices and up to a foe.
#include "processes/pathfinder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "kit/collision_scene.h"
#include "kit/walker_scene.h"

namespace vr {
namespace {

using namespace kit::walker_scene;

// Each test places its walker in a scene that has collision and party queries but no kernel, so
// plans are made here without any process walking them. A Pathfinder takes its actor first, then a
// target point or item. It is then run whole with find, or with begin followed by repeated calls
// of search or search_until until the outcome is no longer searching.
struct Plans : ::testing::Test {
    kit::CollisionScene s;
    void SetUp() override { ASSERT_TRUE(set_up(s, s.data)); }
    Actor& walker_at(std::int32_t x, std::int32_t y) { return s.add_actor(npc, walker, x, y, 0); }
};

TEST_F(Plans, AnEnclosedTargetFailsWithinTheBudget) {
    walker_at(home_x, home_y);
    // A closed box of walls round the target.
    const std::int32_t bx = home_x + 384, by = home_y + 128;
    // A wall's position is its corner of greatest x and y, and it reaches 32 back in x and 256 in
    // y. The two stand at bx-32..bx and bx+224..bx+256, with the goal between them.
    s.place(wall, bx, by, 0);
    s.place(wall, bx + 256, by, 0);
    s.place(block, bx + 256, by - 224, 0);
    s.place(block, bx + 256, by + 32, 0);
    const std::int32_t goal_x = bx + 128, goal_y = by - 96;

    Pathfinder finder(s.collision, s.party);
    finder.set_actor(npc, nullptr);
    finder.set_target_point(goal_x, goal_y, 0);
    std::vector<PathMove> plan;
    EXPECT_FALSE(finder.find(plan));
    // The count may stand one past the budget, hence the + 1.
    EXPECT_LE(finder.expanded(), Pathfinder::max_expansions + 1);
    EXPECT_EQ(finder.search(-1, plan), Pathfinder::failed) << "a decided search stays decided";
}

TEST_F(Plans, ATargetWithinReachGivesAnEmptyPlan) {
    walker_at(home_x, home_y);
    Pathfinder finder(s.collision, s.party);
    finder.set_actor(npc, nullptr);
    finder.set_target_point(home_x + 40, home_y + 20, 0);
    std::vector<PathMove> plan;
    // The goal is about 45 units off. An empty plan is a success here, so a caller must tell
    // failure by the return value and not by the size of the plan.
    EXPECT_TRUE(finder.find(plan));
    EXPECT_TRUE(plan.empty());
}

TEST_F(Plans, ASliceOfOneExpandsOneNode) {
    walker_at(home_x, home_y);
    s.place(wall, home_x + 176, home_y + 128, 0);
    Pathfinder finder(s.collision, s.party);
    finder.set_actor(npc, nullptr);
    finder.set_target_point(home_x + 320, home_y, 0);
    finder.begin();
    std::vector<PathMove> plan;
    int outcome = Pathfinder::searching;
    std::int32_t calls = 0;
    while (outcome == Pathfinder::searching) {
        outcome = finder.search(1, plan);
        if (outcome == Pathfinder::searching) {
            // Only calls that leave the search open are held to one node each; the call that
            // decides it is not checked.
            EXPECT_EQ(finder.expanded(), ++calls);
        }
    }
    EXPECT_EQ(outcome, Pathfinder::found);

    Pathfinder whole(s.collision, s.party);
    whole.set_actor(npc, nullptr);
    whole.set_target_point(home_x + 320, home_y, 0);
    std::vector<PathMove> at_once;
    ASSERT_TRUE(whole.find(at_once));
    ASSERT_EQ(plan.size(), at_once.size()) << "slicing never changes the plan";
    for (std::size_t i = 0; i < plan.size(); ++i) {
        EXPECT_EQ(plan[i].direction, at_once[i].direction);
        EXPECT_EQ(plan[i].frames, at_once[i].frames);
    }

    // Against a clock already past its deadline, each call still takes one node, and the plan is
    // the same.
    Pathfinder clocked(s.collision, s.party);
    clocked.set_actor(npc, nullptr);
    clocked.set_target_point(home_x + 320, home_y, 0);
    clocked.begin();
    std::vector<PathMove> timed;
    calls = 0;
    do {
        // Were no node taken once the deadline had passed, this loop would never end.
        outcome = clocked.search_until(std::chrono::steady_clock::now() - std::chrono::seconds(1), timed);
        if (outcome == Pathfinder::searching) {
            EXPECT_EQ(clocked.expanded(), ++calls);
        }
    } while (outcome == Pathfinder::searching);
    EXPECT_EQ(outcome, Pathfinder::found);
    EXPECT_EQ(clocked.expanded(), finder.expanded());
    ASSERT_EQ(timed.size(), at_once.size());
    for (std::size_t i = 0; i < timed.size(); ++i) EXPECT_EQ(timed[i].direction, at_once[i].direction);
}

TEST_F(Plans, HitModeEndsWhereAnAttackReaches) {
    Actor& a = walker_at(home_x, home_y);
    const Actor& foe = s.add_actor(9, walker, home_x + 300, home_y + 40, 0);
    // The combat flag must be set before planning, as it makes the plan use the combat walk,
    // action 8.
    a.actor_flags |= actor_flag::in_combat;
    Pathfinder finder(s.collision, s.party);
    finder.set_actor(npc, nullptr);
    finder.set_target_item(foe.objid, true);
    std::vector<PathMove> plan;
    ASSERT_TRUE(finder.find(plan));
    ASSERT_FALSE(plan.empty());
    AnimState state;
    AnimTracker tracker(s.collision, s.party);
    // The plan is replayed without moving the actor: the first move starts from where the actor
    // stands, each later one from the snapshot the move before it left.
    ASSERT_TRUE(tracker.init(npc, plan[0].action, plan[0].direction, nullptr, plan[0].frames));
    while (tracker.step()) {
    }
    tracker.snapshot(state);
    for (std::size_t i = 1; i < plan.size(); ++i) {
        ASSERT_TRUE(tracker.init(npc, plan[i].action, plan[i].direction, &state, plan[i].frames));
        while (tracker.step()) {
        }
        tracker.snapshot(state);
    }
    EXPECT_EQ(plan.front().action, 8u);
    EXPECT_TRUE(finder.is_goal(state)) << "an attack from the end meets the foe";
    EXPECT_LT(std::abs(state.x - foe.x), 100);
}

}  // namespace
}  // namespace vr
