// The planned critical route and the pathfinder routes drawn over a small walled-free floor, with
// the debug tools over a stand-in for the game mode.
#include <gtest/gtest.h>

#include <algorithm>

#include "debug/debug_tools.h"
#include "gamedata/surface8.h"
#include "kit/world_fixture.h"
#include "processes/pathfind_process.h"
#include "saves/save_slots.h"
#include "world/collision.h"

namespace vr {
namespace {

// One number serves as both the actor's shape and its object id: set_shape and give_walk take it
// as a shape, while item_box and the pathfinder look up the actor by it.
constexpr std::uint16_t hero = 1;
constexpr std::uint16_t tile = 60;
// Origin of the floor on both axes. The tiles are placed from base + 128 to base + 1024 in steps
// of 128, so the start at base + 160 and the goal at base + 900 both lie within that span.
constexpr std::int32_t base = 7680;

// Answers the debug tools' questions with nothing open and nothing picked.
class StandInGame : public DebugHost {
public:
    // Keeps only a reference, so the world must outlive this object.
    explicit StandInGame(World& world) : world(world) {}
    World& host_world() override { return world; }
    SaveSlots& host_save_slots() override { return slots; }
    void pointer_position(std::int32_t& x, std::int32_t& y) const override { x = y = 0; }
    void set_pointer_position(std::int32_t, std::int32_t) override {}
    bool atlas_shown() const override { return false; }
    AtlasView* atlas_view() override { return nullptr; }
    void open_atlas_view() override {}
    std::int32_t shown_help_page() const override { return -1; }
    bool dragging() const override { return false; }
    bool pick_point(std::int32_t, std::int32_t, WorldPoint&) override { return false; }
    std::uint16_t pick_object(std::int32_t, std::int32_t) override { return 0; }
    bool save_to_slot(std::int32_t, const std::string&) override { return false; }
    bool load_from_slot(std::int32_t) override { return false; }
    bool load_image(const std::vector<std::uint8_t>&, const std::string&) override { return false; }
    void forget_pending_input() override {}
    void show_toast(const std::string&, std::int32_t) override {}
    // The three switches share one flag, so turning one on turns on the other two. That is enough
    // here, as no test tells them apart.
    bool& status_line_switch() override { return flag; }
    bool& hide_roofs_switch() override { return flag; }
    bool& editor_items_switch() override { return flag; }

    World& world;
    SaveSlots slots;
    bool flag = false;
};

// Counts the pixels whose palette index is not 0. A surface has to be blank or filled with 0
// beforehand, or older drawing is counted too.
std::size_t lit_pixels(const Surface8& s) {
    return static_cast<std::size_t>(std::count_if(s.pixels().begin(), s.pixels().end(), [](std::uint8_t c) { return c != 0; }));
}

// The order of the members matters: C++ initialises them as declared, and the game needs the world
// while the tools need the game.
struct RouteOverlay : ::testing::Test {
    kit::TestWorld t;
    World& w = *t.world;
    StandInGame game{w};
    DebugTools tools{game};
    Surface8 surface{320, 200};

    void SetUp() override {
        t.set_shape(hero, 0x02, 0, 2, 2, 5);
        t.set_shape(tile, 0x02 | 0x08, 0, 4, 4, 0);
        ASSERT_TRUE(t.give_walk(hero));
        for (std::int32_t j = 0; j < 8; ++j)
            for (std::int32_t i = 0; i < 8; ++i) t.place(tile, base + 128 * (i + 1), base + 128 * (j + 1), 0);
        t.add_actor(hero, hero, base + 160, base + 160, 0);
        t.steps(1);
        // Forcing turns the tools on whatever the debug setting says.
        tools.forced = true;
        tools.show_crit = true;
        // The target lies on the floor's far corner, below the view's bottom edge.
        tools.guide.has_point = true;
        tools.guide.x = base + 900;
        tools.guide.y = base + 900;
        tools.guide.z = 0;
    }
    // Plans from the Avatar to the guide's point with no waypoints between. The planner works in
    // slices, so update is called until a result is at hand, at most 200 times to keep a failed
    // search from hanging the test. Callers must therefore check has_current_result themselves.
    // Capturing stderr keeps the planner's log out of the test output.
    void plan() {
        tools.route_planner->set_waypoints(w.map.map_number, {});
        tools.route_planner->set_goal(w.map.map_number, tools.guide.x, tools.guide.y, tools.guide.z);
        testing::internal::CaptureStderr();
        for (int i = 0; i < 200 && !tools.route_planner->has_current_result(); ++i) tools.route_planner->update(50.0);
        testing::internal::GetCapturedStderr();
    }
};

TEST_F(RouteOverlay, APlannedRouteIsDrawnAndSaidElseTheStraightLine) {
    EXPECT_FALSE(tools.draw_planned_route(surface)) << "nothing planned yet";
    EXPECT_EQ(lit_pixels(surface), 0u);
    plan();
    ASSERT_TRUE(tools.route_planner->has_current_result());
    ASSERT_EQ(tools.route_planner->result().status, RouteResult::found);
    EXPECT_TRUE(tools.draw_planned_route(surface));
    EXPECT_GT(lit_pixels(surface), 0u);
    // The sentence and the edge label both count the route units left from the Avatar's feet.
    const ItemBox feet = w.collision.item_box(hero);
    // The box gives the corner with the highest x and y, so half the extent is taken off on each
    // axis to reach the middle of the feet. The sentence has to measure from this same point for
    // the two numbers to agree.
    const NearestPoint near = tools.route_planner->nearest_point(feet.x - feet.dx / 2, feet.y - feet.dy / 2, feet.z);
    EXPECT_GT(near.remaining, 0);
    const std::string sentence = tools.route_text();
    // Searching backwards from position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(sentence.rfind("Walk " + std::to_string(near.remaining), 0), 0u) << sentence;

    // Without a route at hand the crit route falls back to the straight line.
    tools.route_planner->reset();
    EXPECT_EQ(tools.route_text(), "");
    // Wipes the planned route, so that pixels counted below can come only from the straight line.
    surface.fill(0);
    tools.draw_crit_route(surface);
    EXPECT_GT(lit_pixels(surface), 0u);
}

TEST_F(RouteOverlay, PathfinderRoutesShowWhileTheirWalkLives) {
    // With the critical route off, lit pixels can come only from the pathfinder's walk.
    tools.show_crit = false;
    tools.show_routes = true;
    PathfindProcess* walk = t.start<PathfindProcess>(w, w, w, w, w, w, hero, base + 600, base + 300, 0, 0, 0);
    ASSERT_NE(walk, nullptr);
    tools.draw_overlays(surface);
    EXPECT_GT(lit_pixels(surface), 0u);
    // No world step runs between ending the walk and drawing again, so the overlay itself must
    // leave out a terminated process.
    walk->terminate();
    surface.fill(0);
    tools.draw_overlays(surface);
    EXPECT_EQ(lit_pixels(surface), 0u);
}

}  // namespace
}  // namespace vr
