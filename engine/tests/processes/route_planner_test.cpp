// The walking routes over the collision queries of a scene without a world: the walkability grid's
// levels and chunk upkeep, the coarse search over rooms, doors, stairs and teleporters, and the
// reading of a route.
#include "processes/route_planner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "kit/collision_scene.h"
#include "kit/route_scene.h"
#include "kit/walk_anim.h"

namespace vr {
namespace {

using namespace kit::route_scene;

struct Routes : ::testing::Test {
    kit::CollisionScene scene;
    void SetUp() override {
        lay_floor(scene);
        // The hero walks 64 units an action, 16 a frame.
        ASSERT_TRUE(kit::give_walk(scene.data, hero));
        scene.rules.doors.insert(door);
        scene.add_actor(hero, hero, base + 160, base + 160, 0);
        // The live chunks round a view on the hero, as a world's step makes them.
        const WorldPoint view{base + 160, base + 160, 20};
        scene.map.update_fast_area(view, view, 320, 200);
    }
    // A wall along y at x (its far side), from y0 for n pieces of 128, leaving out piece `gap`.
    void wall_along_y(std::int32_t x, std::int32_t y0, std::int32_t n, std::int32_t gap = -1) {
        for (std::int32_t i = 0; i < n; ++i)
            if (i != gap) scene.place(wall, x, y0 + 128 * (i + 1), 0);
    }
    RouteResult search_to(std::int32_t gx, std::int32_t gy, std::int32_t gz,
                          const std::vector<RouteWaypoint>& waypoints = {}) {
        RouteSearch s(scene.collision, scene.party);
        return search_with(s, gx, gy, gz, waypoints);
    }
    RouteResult search_with(RouteSearch& s, std::int32_t gx, std::int32_t gy, std::int32_t gz,
                            const std::vector<RouteWaypoint>& waypoints = {}) {
        const Actor& a = *scene.objects.find(hero)->as_actor();
        s.waypoints = waypoints;
        const Footprint fp = scene.collision.item_footprint(hero);
        s.start(scene.map.map_number, a.x - fp.x / 2, a.y - fp.y / 2, a.z, gx, gy, gz);
        if (s.seed()) {
            const auto far = RouteClock::now() + std::chrono::hours(1);
            while (!s.expand(far)) {
            }
            s.finish();
        }
        return s.outcome;
    }
};

bool has_flag(const RouteResult& r, std::uint8_t flag) {
    for (const RoutePoint& p : r.points)
        if (p.flags & flag) return true;
    return false;
}

TEST_F(Routes, GridLevels) {
    WalkGrid g(scene.collision);
    g.reset(scene.map.map_number);
    g.foot_x = g.foot_y = 64;
    g.foot_z = 40;
    EXPECT_EQ(g.levels(-1, 5).count, 0);
    EXPECT_EQ(g.levels(1024, 5).count, 0);
    EXPECT_EQ(g.page_count(), 0u) << "cells outside the grid make no page";

    const std::int32_t cx = (base + 400) / 32, cy = (base + 400) / 32;
    const CellLevels& plain = g.levels(cx, cy);
    ASSERT_EQ(plain.count, 1);
    EXPECT_EQ(plain.levels[0].z, 0);
    EXPECT_EQ(g.page_count(), 1u);

    // A mat 3 above the floor merges with it at the higher height; the door marks the height.
    const std::int32_t sx = (base + 600) / 32;
    scene.place(mat, 32 * sx + 48, 32 * cy + 48, 3);
    scene.place(door, 32 * (sx + 5) + 40, 32 * cy + 80, 0);
    scene.place(trigger, 32 * (sx + 10) + 16, 32 * cy + 16, 0);  // frame 0, ranges 0: a 1 x 1 square
    const std::uint16_t arrival = scene.place(trigger, 32 * (sx + 14) + 16, 32 * cy + 16, 0);
    scene.objects.find(arrival)->frame = 1;  // arrivals make no trigger area
    ++g.stamp;
    const CellLevels& merged = g.levels(sx, cy);
    ASSERT_EQ(merged.count, 1);
    EXPECT_EQ(merged.levels[0].z, 3);
    EXPECT_EQ(g.levels(sx + 5, cy).count, 1);
    EXPECT_EQ(g.levels(sx + 5, cy).levels[0].flags, level_flag::door) << "a door keeps the height";
    EXPECT_EQ(g.levels(sx + 10, cy).levels[0].flags, level_flag::near_trigger);
    EXPECT_EQ(g.levels(sx + 14, cy).levels[0].flags, 0);
}

TEST_F(Routes, GridFollowsChangedChunksOnly) {
    WalkGrid g(scene.collision);
    g.reset(scene.map.map_number);
    const std::int32_t cx = (base + 300) / 32, cy = (base + 300) / 32;
    const std::uint16_t box = scene.place(crate, 32 * cx + 48, 32 * cy + 48, 0);
    // An actor and an item with flag 0x80 never count.
    scene.add_actor(7, hero, 32 * (cx + 6) + 48, 32 * cy + 48, 0);
    const std::uint16_t ghost = scene.place(crate, 32 * (cx + 9) + 48, 32 * cy + 48, 0);
    scene.objects.find(ghost)->flags |= 0x80;
    EXPECT_EQ(g.levels(cx, cy).levels[0].z, 16);
    EXPECT_EQ(g.levels(cx + 6, cy).levels[0].z, 0);
    EXPECT_EQ(g.levels(cx + 9, cy).levels[0].z, 0);
    const std::int32_t far_x = cx + 40;  // more than a chunk and its margin away, off the floor
    EXPECT_EQ(g.levels(far_x, cy).count, 0);

    scene.move(box, 32 * cx + 48, 32 * (cy + 8) + 48, 0);
    ++g.stamp;  // the next search, whose box tests look at the crate's old place
    g.query(32 * cx, 32 * cy, 32 * cx + 32, 32 * cy + 32);
    EXPECT_EQ(g.levels(cx, cy).levels[0].z, 0) << "the moved crate's chunk is indexed anew";
    EXPECT_EQ(g.levels(cx, cy + 8).levels[0].z, 16);
    EXPECT_NE(g.page(far_x, cy, false)->cells[WalkGrid::slot(far_x, cy)].count, CellLevels::not_computed)
        << "cells far from the change keep their levels";
}

TEST_F(Routes, RoundAWallAndThroughADoor) {
    // A wall across the floor at x = base + 544 with one gap (piece 3) in it.
    wall_along_y(base + 544, base, 8, 3);
    const RouteResult open = search_to(base + 900, base + 160, 0);
    ASSERT_EQ(open.status, RouteResult::found) << open.text;
    EXPECT_EQ(open.points.front(), (RoutePoint{base + 128, base + 128, 0, 0}));
    EXPECT_FALSE(has_flag(open, route_flag::door));
    for (const RoutePoint& p : open.points)
        EXPECT_FALSE(p.x > base + 512 - 32 && p.x < base + 544 + 32 && p.y < base + 384)
            << "through the wall";

    scene.place(door, base + 544, base + 512, 0);  // the gap closes with a door
    const RouteResult shut = search_to(base + 900, base + 160, 0);
    ASSERT_EQ(shut.status, RouteResult::found);
    EXPECT_TRUE(has_flag(shut, route_flag::door));
}

TEST_F(Routes, FailuresSayWhy) {
    // On a tower 96 high: no way up, no place near at that height.
    scene.place(tower, base + 864, base + 864, 0);
    const RouteResult up = search_to(base + 840, base + 840, 96);
    EXPECT_EQ(up.status, RouteResult::failed);
    EXPECT_EQ(up.text, "blocked (a locked door, a key or a jump?)");
    EXPECT_TRUE(up.points.empty());

    scene.move(hero, 2000, 2000, 0);  // off the floor
    const RouteResult lost = search_to(base + 400, base + 400, 0);
    EXPECT_EQ(lost.status, RouteResult::failed);
    EXPECT_EQ(lost.text, "the Avatar is not on walkable ground");
}

TEST_F(Routes, NearSpotsAirborneStartsAndTriggerGoals) {
    // A post 56 high on one cell: its top is the goal height, which no jump reaches; the floor beside
    // it lies within 56 of the goal.
    const std::int32_t px = base + 512, py = base + 512;
    scene.place(post, px, py, 0);
    const RouteResult near = search_to(px + 8, py - 16, 56);
    EXPECT_EQ(near.status, RouteResult::near);
    EXPECT_EQ(near.text, "the spot is 56 above");

    // In the air above the floor: the ground below seeds the search.
    scene.move(hero, base + 160, base + 160, 40);
    EXPECT_EQ(search_to(base + 400, base + 160, 0).status, RouteResult::found);
    scene.move(hero, base + 160, base + 160, 0);

    // A goal inside a teleport trigger area is reached on its edge.
    const std::uint16_t egg = scene.place(trigger, base + 700, base + 160, 0);
    scene.objects.find(egg)->npcnum = 0x44;  // 128 every way
    const RouteResult edge = search_to(base + 780, base + 160, 0);
    ASSERT_EQ(edge.status, RouteResult::found);
    ASSERT_GE(edge.points.size(), 2u);
    const RoutePoint& reached = edge.points[edge.points.size() - 2];
    EXPECT_GT(std::abs(reached.x - (base + 780)), 56) << "ends where the Avatar meets the area";
    EXPECT_EQ(edge.points.back().flags, route_flag::refined);
}

TEST_F(Routes, RefinementNeverWalksOverDamage) {
    auto refined = [&] {
        RouteSearch s(scene.collision, scene.party);
        const RouteResult coarse = search_with(s, base + 288, base + 128, 0);
        EXPECT_EQ(coarse.status, RouteResult::found);
        if (!s.begin_refine()) return s.outcome;
        while (!s.refine(RouteClock::now() + std::chrono::hours(1))) {
        }
        return s.outcome;
    };
    const RouteResult plain = refined();
    ASSERT_GE(plain.points.size(), 2u);
    EXPECT_EQ(plain.points[1].flags & route_flag::refined, route_flag::refined) << "the Avatar's own moves";

    // Acid on the straight way: the coarse route goes round it, the Avatar's walk would not.
    scene.place(acid, base + 256, base + 160, 1);
    const RouteResult kept = refined();
    for (std::size_t i = 0; i + 1 < kept.points.size(); ++i)
        EXPECT_FALSE(kept.points[i].flags & route_flag::refined) << i;
}

TEST_F(Routes, DropsFromALedge) {
    // A slim hero (a wide one has no cell at a sheer edge whose centre is supported) on a platform 40
    // high; the goal on the floor beyond its edge.
    scene.set_shape(hero, blocks, 0, 1, 1, 5);
    for (std::int32_t y = 0; y < 4; ++y)
        for (std::int32_t x = 0; x < 4; ++x)
            for (std::int32_t k = 0; k < 5; ++k) scene.place(slab, base + 64 + 64 * x, base + 64 + 64 * y, 8 * k);
    scene.move(hero, base + 160, base + 160, 40);
    const RouteResult down = search_to(base + 500, base + 128, 0);
    ASSERT_EQ(down.status, RouteResult::found) << down.text;
    EXPECT_TRUE(has_flag(down, route_flag::drop));
    EXPECT_EQ(describe_route(down.points, 0), "jump down");
}

TEST_F(Routes, StairsAndATeleporter) {
    // Slabs rising by 8 toward +x make a stair up to 32; the room beyond a full wall is reached only
    // by the teleporter.
    for (std::int32_t i = 0; i < 4; ++i) {
        scene.place(slab, base + 320 + 64 * i, base + 192, 8 * i);
        for (std::int32_t k = 0; k < i; ++k) scene.place(slab, base + 320 + 64 * i, base + 192, 8 * k);
    }
    const RouteResult stairs = search_to(base + 490, base + 160, 32);
    ASSERT_EQ(stairs.status, RouteResult::found) << stairs.text;
    EXPECT_TRUE(has_flag(stairs, route_flag::stairs));

    wall_along_y(base + 800, base, 8);
    const RouteWaypoint link{base + 288, base + 800, 0, 1, 1, base + 960, base + 800, 0};
    const RouteResult beyond = search_to(base + 960, base + 200, 0, {link});
    ASSERT_EQ(beyond.status, RouteResult::found) << beyond.text;
    EXPECT_TRUE(has_flag(beyond, route_flag::teleported));
    bool crossed_on_foot = false;
    for (std::size_t i = 1; i < beyond.points.size(); ++i)
        crossed_on_foot =
            crossed_on_foot || (!(beyond.points[i].flags & route_flag::teleported) &&
                                beyond.points[i - 1].x < base + 768 && beyond.points[i].x > base + 800);
    EXPECT_FALSE(crossed_on_foot);
}

// A search that finds no way has expanded every node it made, each once: a cheaper way to a node
// already expanded is dropped, even where the weighted estimate would have it tried again.
TEST_F(Routes, ASearchExpandsEachNodeOnce) {
    wall_along_y(base + 544, base, 8, 3);
    for (std::int32_t i = 0; i < 4; ++i)
        for (std::int32_t k = 0; k <= i; ++k) scene.place(slab, base + 320 + 64 * i, base + 640, 8 * k);
    // The goal lies off the floor: the search tries every cell it can walk to.
    RouteSearch s(scene.collision, scene.party);
    const RouteResult r = search_with(s, base + 1600, base + 1600, 0);
    ASSERT_NE(r.status, RouteResult::found) << r.text;
    EXPECT_GT(s.expanded, 100);
    EXPECT_LE(static_cast<std::size_t>(s.expanded), s.node_count());
}

TEST_F(Routes, ASliceOverrunsByOneNodeAtMost) {
    RouteSearch s(scene.collision, scene.party);
    s.start(scene.map.map_number, base + 128, base + 128, 0, base + 900, base + 900, 0);
    ASSERT_TRUE(s.seed());
    const auto past = RouteClock::now() - std::chrono::seconds(1);
    std::int32_t calls = 0;
    while (!s.expand(past)) {
        ++calls;
        ASSERT_LE(s.expanded, calls) << "one node per spent slice";
    }
    s.finish();
    EXPECT_EQ(s.outcome.status, RouteResult::found);
}

TEST(RouteDescription, PhrasesOfWhatComesNext) {
    using P = RoutePoint;
    struct Case {
        std::vector<P> points;
        std::string want;
    };
    const Case cases[] = {
        {{{0, 0, 0, 0}, {64, 0, 0, 1}, {128, 0, 40, 2}, {192, 0, 70, 0}, {256, 0, 10, 4}},
         "through the door (open it), then climb up the ledge (jump)"},
        {{{0, 0, 0, 0}, {32, 0, 12, 8}, {64, 0, 24, 8}}, "up the stairs"},
        {{{0, 0, 24, 0}, {32, 0, 0, 8}}, "down the stairs"},
        {{{0, 0, 0, 0}, {32, 0, 10, 8}, {64, 0, 5, 8}, {96, 0, 15, 8}}, ""},
        {{{0, 0, 0, 0}, {64, 0, 0, 1}, {96, 0, 0, 2}, {128, 0, 0, 0x20}},
         "through the door (open it), then take the teleporter"},
        {{}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(describe_route(c.points, 0), c.want);
}

TEST(RouteDescription, NearestPointStopsAtTheTeleporter) {
    const std::vector<RoutePoint> route = {
        {0, 0, 0, 0}, {100, 0, 0, 0}, {160, 0, 0, 0}, {900, 900, 0, 0x20}, {1000, 900, 0, 0}};
    const NearestPoint n = nearest_route_point(route, 10, 5, 0);
    EXPECT_EQ(n.segment, 0);
    EXPECT_EQ(n.x, 10);
    EXPECT_EQ(n.distance, 5);
    EXPECT_EQ(n.remaining, 150 + 5);
    EXPECT_EQ(n.stop, 2);
    EXPECT_TRUE(n.teleporter_ahead);
    EXPECT_EQ(describe_route(route, 0), "take the teleporter");
    // Far above the route: the height beyond 24 counts double.
    EXPECT_EQ(nearest_route_point(route, 50, 0, 74).distance, 100);
}

}  // namespace
}  // namespace vr
