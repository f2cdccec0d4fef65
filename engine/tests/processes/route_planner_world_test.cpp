// The walking-route planner inside a world: a new search when the Avatar strays from the route, and
// the planner's publication.
#include "processes/route_planner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "kit/route_scene.h"
#include "kit/world_fixture.h"

namespace vr {
namespace {

using namespace kit::route_scene;

struct PlannerRoutes : ::testing::Test {
    kit::TestWorld t;
    World& w = *t.world;
    void SetUp() override {
        lay_floor(t);
        // The hero walks 64 units an action, 16 a frame.
        ASSERT_TRUE(t.give_walk(hero));
        w.upkeep.door_cache.assign(WorldUpkeep::door_cache_size, 0);
        w.upkeep.door_cache[door] = 1;
        t.add_actor(hero, hero, base + 160, base + 160, 0);
        t.steps(1);
    }
};

TEST_F(PlannerRoutes, AStrayingAvatarStartsANewSearch) {
    RoutePlanner planner(w.collision, w.party, w.talk);
    planner.set_goal(w.map.map_number, base + 900, base + 128, 0);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 200 && !planner.has_current_result(); ++i) planner.update(50.0);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(planner.result().status, RouteResult::found);
    // The route runs along y = base + 128 from the hero's footprint centre.
    w.move_item(hero, base + 432, base + 160 + 60, 0, false);
    planner.update(0.0);
    EXPECT_FALSE(planner.is_searching()) << "60 off the route";
    w.move_item(hero, base + 432, base + 160 + 70, 0, false);
    planner.update(0.0);
    EXPECT_TRUE(planner.is_searching()) << "70 off the route";
}

TEST_F(PlannerRoutes, PlannerPublishesAndLogsOnce) {
    RoutePlanner planner(w.collision, w.party, w.talk);
    planner.set_waypoints(w.map.map_number, {});
    planner.set_goal(w.map.map_number, base + 900, base + 900, 0);
    EXPECT_TRUE(planner.is_searching());
    testing::internal::CaptureStderr();
    for (int i = 0; i < 200 && !planner.has_current_result(); ++i) planner.update(2.0);
    std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(planner.has_current_result());
    EXPECT_EQ(planner.result().status, RouteResult::found);
    EXPECT_EQ(log.rfind("route: map ", 0), 0u) << log;
    EXPECT_NE(log.find(": found, "), std::string::npos) << log;
    EXPECT_EQ(planner.nearest_point(base + 128, base + 128, 0).distance, 0);

    // A goal moved by 20 in x and 10 in z keeps the result; the same waypoints again start nothing.
    planner.set_goal(w.map.map_number, base + 920, base + 900, 10);
    EXPECT_FALSE(planner.is_searching());
    planner.set_waypoints(w.map.map_number, {});
    EXPECT_FALSE(planner.is_searching());
    planner.set_goal(w.map.map_number, base + 960, base + 900, 10);
    EXPECT_TRUE(planner.is_searching());

    planner.reset();
    EXPECT_FALSE(planner.has_current_result());
    EXPECT_EQ(planner.describe(0), "");

    w.move_item(hero, 2000, 2000, 0, false);
    planner.set_goal(w.map.map_number, base + 900, base + 900, 0);
    testing::internal::CaptureStderr();
    planner.update(2.0);
    log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(": none, 0 points"), std::string::npos) << log;
    EXPECT_NE(log.find(": the Avatar is not on walkable ground\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace vr
