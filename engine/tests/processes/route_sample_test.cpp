// The walking route that the guide shows and the walk that a click starts, in the tour's start room:
// one answer for the same place.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "game/game_world.h"
#include "kit/loaded_sample.h"
#include "processes/pathfind_process.h"
#include "processes/route_planner.h"
#include "samples/sample_tour.h"
#include "world/world.h"

namespace vr {
namespace {

const GameData& tour_data() {
    static kit::TempDir dir;
    static GameData data;
    static const bool loaded = kit::load_kept_game_files(dir, kit::game_files(kit::sample_tour_game()), data);
    EXPECT_TRUE(loaded) << data.error;
    return data;
}

TEST(TourRoutes, TheGuideFindsTheWalkToThePorchEgg) {
    std::unique_ptr<World> w = build_world(tour_data());
    w->untimed_planning = true;
    testing::internal::CaptureStderr();
    w->new_game();
    for (int i = 0; i < 5; ++i) w->tick();
    RoutePlanner planner(w->collision, w->party, w->talk);
    planner.set_goal(3, 4992, 4480, 0);
    for (int i = 0; i < 400 && !planner.has_current_result(); ++i) planner.update(50.0);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(planner.result().status, RouteResult::found) << log;

    // The walk to the same spot, as a click on the egg starts it, reaches the egg and leaves the map.
    testing::internal::CaptureStderr();
    w->pathfind_to(avatar_id, 4992 + 32, 4480 + 32, 0, 0);
    for (int i = 0; i < 600 && w->map.map_number == 3; ++i) w->tick();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(w->map.map_number, 4);
}

}  // namespace
}  // namespace vr
