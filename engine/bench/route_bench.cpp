// Walking routes and walk plans. The route search crosses a generated map of rooms joined by doors
// and gaps, with raised daises reached by stairs and a sealed strip along the east side reached only
// by a teleporter; reported are the nodes it expands per millisecond and the time to the route, then
// the planner's frame slices at a 2 ms budget (how far the longest one overruns it), also with 20,000
// items in one chunk on the way. The pathfinder plans a character's walk round one wall and across a
// cluttered room (plans per second and microseconds per expanded node), the longest run of planning
// in a crowded chunk at the path process's 3 ms slice, and the longest frame when ten walkers start
// planning there at once with the cost of their nodes. The growth benchmark times the route search on
// one map and on one of four times its area in the same run. Run a Release build for figures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include "gamedata/game_data.h"
#include "kit/shape_flags.h"
#include "processes/pathfind_process.h"
#include "processes/pathfinder.h"
#include "processes/route_planner.h"
#include "samples/anim_writer.h"
#include "world/actor.h"
#include "world/world.h"

namespace vr {
namespace {

enum Shape : std::uint16_t {
    walker = 1,  // 64 x 64 x 40
    tile = 2,    // floor, 128 x 128
    wall_x = 3,  // 128 x 32 x 64
    wall_y = 4,  // 32 x 128 x 64
    door = 5,    // 32 x 128 x 64, a door
    slab = 6,    // 64 x 64 x 8, stands and supports
    crate = 7,   // 32 x 32 x 16
    pebble = 8,  // 32 x 32, flat
};

constexpr std::uint8_t blocks = 0x02;
constexpr std::uint8_t supports = 0x08;
constexpr std::int32_t room = 512;
constexpr std::int32_t origin = 1024;  // the map starts here, clear of the grid's edge

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

kit::AnimActionDesc action(std::size_t n, std::int8_t distance) {
    return kit::ground_walk(n, distance);
}

using kit::set_shape;

// A bare world over the scene's shapes, with a walking character (the Avatar, id 1).
struct Scene {
    GameData data;
    std::unique_ptr<World> world;

    Scene() {
        set_shape(data, walker, blocks, 2, 2, 5);
        set_shape(data, tile, blocks | supports, 4, 4, 0);
        set_shape(data, wall_x, blocks, 4, 1, 8);
        set_shape(data, wall_y, blocks, 1, 4, 8);
        set_shape(data, door, blocks, 1, 4, 8);
        set_shape(data, slab, blocks | supports, 2, 2, 1);
        set_shape(data, crate, blocks | supports, 1, 1, 2);
        set_shape(data, pebble, 0, 1, 1, 0);
        kit::AnimDataDesc anim;
        anim.shapes[walker].actions[0] = action(4, 4);  // walk: 64 units
        anim.shapes[walker].actions[2] = action(1, 0);  // stand
        if (!data.anim.load(kit::anim_bytes(anim))) throw std::runtime_error("anim data");
        world = std::make_unique<World>(data);
        world->upkeep.door_cache.assign(WorldUpkeep::door_cache_size, 0);
        world->upkeep.door_cache[door] = 1;
        auto avatar = std::make_unique<Actor>();
        avatar->shape = walker;
        world->objects.assign_id(1, std::move(avatar));
    }
    void place(std::uint16_t shape, std::int32_t x, std::int32_t y, std::int32_t z) {
        world->move_item(world->create_item(shape, 0), x, y, z, false);
    }
    void put_avatar(std::int32_t x, std::int32_t y, std::int32_t z) { world->move_item(1, x, y, z, false); }
};

// n x n rooms of floor. Each inner wall has a door or a gap in its middle; every third room has a dais
// 32 high with a stair of four slabs; the last column of rooms is sealed off and reached by a
// teleporter from the first room.
struct RoomMap : Scene {
    std::int32_t side;
    RouteWaypoint link;

    explicit RoomMap(std::int32_t n) : side(n * room) {
        for (std::int32_t y = 128; y <= side; y += 128)
            for (std::int32_t x = 128; x <= side; x += 128) place(tile, origin + x, origin + y, 0);
        for (std::int32_t ry = 0; ry < n; ++ry)
            for (std::int32_t rx = 0; rx < n; ++rx) {
                const std::int32_t x0 = origin + rx * room, y0 = origin + ry * room;
                const bool sealed_edge = rx == n - 2;
                // The east wall of the room (along y) and its south wall (along x).
                if (rx < n - 1)
                    for (std::int32_t i = 0; i < 4; ++i) {
                        if (!sealed_edge && i == 2) {
                            if ((rx + ry) % 2) place(door, x0 + room, y0 + 128 * (i + 1), 0);
                            continue;
                        }
                        place(wall_y, x0 + room, y0 + 128 * (i + 1), 0);
                    }
                if (ry < n - 1)
                    for (std::int32_t i = 0; i < 4; ++i) {
                        if (i == 1) {
                            if ((rx + ry) % 2 == 0) place(door, x0 + 128 * (i + 1), y0 + room, 0);
                            continue;
                        }
                        place(wall_x, x0 + 128 * (i + 1), y0 + room, 0);
                    }
                if ((rx + 2 * ry) % 3 == 0) {
                    for (std::int32_t k = 0; k < 4; ++k)
                        for (std::int32_t dy = 0; dy < 128; dy += 64)
                            place(slab, x0 + 448, y0 + 320 + dy, 8 * k);
                    for (std::int32_t step = 0; step < 4; ++step)
                        for (std::int32_t k = 0; k <= step; ++k)
                            for (std::int32_t dy = 0; dy < 128; dy += 64)
                                place(slab, x0 + 192 + 64 * step, y0 + 320 + dy, 8 * k);
                }
            }
        link = RouteWaypoint{origin + 96,        origin + side - 96,  0, 1, 1,
                             origin + side - 64, origin + side - 400, 0};
        put_avatar(origin + 96, origin + 96, 0);
    }
};

RouteResult search_once(RouteSearch& s, RoomMap& m, std::int32_t& expanded, double& ms) {
    s.waypoints = {m.link};
    const Clock::time_point t0 = Clock::now();
    s.start(0, origin + 64, origin + 64, 0, origin + m.side - 100, origin + 100, 0);
    if (s.seed()) {
        while (!s.expand(Clock::now() + std::chrono::hours(1))) {
        }
        s.finish();
    }
    ms = ms_since(t0);
    expanded = s.expanded;
    return s.outcome;
}

void cross_map(benchmark::State& state, bool warm) {
    RoomMap m(static_cast<std::int32_t>(state.range(0)));
    RouteSearch kept(m.world->collision, m.world->party);
    double total_ms = 0;
    std::int64_t nodes = 0;
    bool found = true;
    std::int32_t expanded = 0;
    double ms = 0;
    if (warm) search_once(kept, m, expanded, ms);
    for (auto _ : state) {
        std::unique_ptr<RouteSearch> fresh =
            warm ? nullptr : std::make_unique<RouteSearch>(m.world->collision, m.world->party);
        const RouteResult r = search_once(warm ? kept : *fresh, m, expanded, ms);
        found = found && r.status == RouteResult::found;
        total_ms += ms;
        nodes += expanded;
    }
    if (!found) state.SkipWithError("no route across the map");
    state.counters["nodes"] = static_cast<double>(expanded);
    state.counters["nodes_per_ms"] = static_cast<double>(nodes) / total_ms;
    state.counters["route_ms"] = total_ms / static_cast<double>(state.iterations());
}

void BM_RouteCrossMapCold(benchmark::State& state) {
    cross_map(state, false);
}
BENCHMARK(BM_RouteCrossMapCold)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_RouteCrossMapWarm(benchmark::State& state) {
    cross_map(state, true);
}
BENCHMARK(BM_RouteCrossMapWarm)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

// The same crossing on 4 x 4 rooms and on 8 x 8 (four times the area) in one run: the nodes each
// search expands against the cells of its floor (32-unit cells), and how much longer the larger map
// takes, as a ratio of the fastest of several cold searches on each.
void BM_RouteGrowth(benchmark::State& state) {
    RoomMap small(4), large(8);
    double small_ms = 1e30, large_ms = 1e30;
    std::int32_t small_nodes = 0, large_nodes = 0;
    bool found = true;
    for (auto _ : state) {
        for (RoomMap* m : {&small, &large}) {
            RouteSearch s(m->world->collision, m->world->party);
            std::int32_t expanded = 0;
            double ms = 0;
            found = search_once(s, *m, expanded, ms).status == RouteResult::found && found;
            double& best = m == &small ? small_ms : large_ms;
            best = std::min(best, ms);
            (m == &small ? small_nodes : large_nodes) = expanded;
        }
    }
    if (!found) state.SkipWithError("no route across the map");
    const auto cells = [](const RoomMap& m) { return static_cast<double>(m.side / 32) * (m.side / 32); };
    state.counters["nodes_1x"] = small_nodes;
    state.counters["cells_1x"] = cells(small);
    state.counters["nodes_4x"] = large_nodes;
    state.counters["cells_4x"] = cells(large);
    state.counters["ms_1x"] = small_ms;
    state.counters["ms_4x"] = large_ms;
    state.counters["time_ratio_4x"] = large_ms / small_ms;
}
BENCHMARK(BM_RouteGrowth)->Unit(benchmark::kMillisecond)->Iterations(10);

// Frames of 2 ms until the planner publishes; `crowd` items heaped into the chunk the route starts in.
void planner_slices(benchmark::State& state, std::int32_t crowd) {
    RoomMap m(8);
    std::mt19937 rng(7);
    for (std::int32_t i = 0; i < crowd; ++i)
        m.place(pebble, origin + 32 + static_cast<std::int32_t>(rng() % 480),
                origin + 32 + static_cast<std::int32_t>(rng() % 480), 0);
    constexpr double budget = 2.0;
    std::int64_t frames = 0;
    double longest = 0;
    for (auto _ : state) {
        RoutePlanner planner(m.world->collision, m.world->party, m.world->talk);
        planner.set_waypoints(0, {m.link});
        planner.set_goal(0, origin + m.side - 100, origin + 100, 0);
        for (int f = 0; f < 100000 && !planner.has_current_result(); ++f) {
            planner.update(budget);
            ++frames;
        }
        longest = std::max(longest, planner.longest_slice_ms());
    }
    state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
    state.counters["longest_slice_ms"] = longest;
    state.counters["overrun_ms"] = std::max(0.0, longest - budget);
}

void BM_RoutePlannerSlices(benchmark::State& state) {
    planner_slices(state, 0);
}
BENCHMARK(BM_RoutePlannerSlices)->Unit(benchmark::kMillisecond);

void BM_RoutePlannerCrowdedChunk(benchmark::State& state) {
    planner_slices(state, 20000);
}
BENCHMARK(BM_RoutePlannerCrowdedChunk)->Unit(benchmark::kMillisecond);

// A floor 1024 square with the walker in its west half.
struct Floor : Scene {
    Floor() {
        for (std::int32_t y = 128; y <= 1024; y += 128)
            for (std::int32_t x = 128; x <= 1024; x += 128) place(tile, origin + x, origin + y, 0);
        put_avatar(origin + 200, origin + 512, 0);
    }
};

void plans(benchmark::State& state, Floor& f, std::int32_t tx, std::int32_t ty) {
    std::int64_t expanded = 0;
    bool found = true;
    const Clock::time_point t0 = Clock::now();
    for (auto _ : state) {
        Pathfinder p(f.world->collision, f.world->party);
        p.set_actor(1, nullptr);
        p.set_target_point(tx, ty, 0);
        std::vector<PathMove> plan;
        found = p.find(plan) && found;
        expanded += p.expanded();
        benchmark::DoNotOptimize(plan.data());
    }
    const double us = 1000.0 * ms_since(t0);
    if (!found) state.SkipWithError("no plan");
    state.counters["us_per_node"] = us / static_cast<double>(std::max<std::int64_t>(expanded, 1));
    state.counters["plans_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["nodes"] = static_cast<double>(expanded) / static_cast<double>(state.iterations());
}

void BM_PathfinderRoundOneWall(benchmark::State& state) {
    Floor f;
    for (std::int32_t i = 0; i < 3; ++i) f.place(wall_y, origin + 400, origin + 448 + 128 * i, 0);
    plans(state, f, origin + 600, origin + 512);
}
BENCHMARK(BM_PathfinderRoundOneWall)->Unit(benchmark::kMicrosecond);

void BM_PathfinderClutteredRoom(benchmark::State& state) {
    Floor f;
    std::mt19937 rng(3);
    for (std::int32_t i = 0; i < 40; ++i) {
        const std::int32_t x = origin + 300 + static_cast<std::int32_t>(rng() % 400);
        const std::int32_t y = origin + 300 + static_cast<std::int32_t>(rng() % 400);
        f.place(crate, x, y, 0);
    }
    plans(state, f, origin + 800, origin + 600);
}
BENCHMARK(BM_PathfinderClutteredRoom)->Unit(benchmark::kMicrosecond);

// The path process's planning in 3 ms runs with 20,000 items in the walker's chunk: the longest run.
void BM_PathfinderCrowdedChunkSlices(benchmark::State& state) {
    Floor f;
    std::mt19937 rng(5);
    for (std::int32_t i = 0; i < 20000; ++i)
        f.place(pebble, origin + static_cast<std::int32_t>(rng() % 512),
                origin + static_cast<std::int32_t>(rng() % 512), 0);
    for (std::int32_t i = 0; i < 3; ++i) f.place(wall_y, origin + 400, origin + 448 + 128 * i, 0);
    double longest = 0, total = 0;
    std::int64_t runs = 0, expanded = 0;
    for (auto _ : state) {
        Pathfinder p(f.world->collision, f.world->party);
        p.set_actor(1, nullptr);
        p.set_target_point(origin + 600, origin + 512, 0);
        p.begin();
        std::vector<PathMove> plan;
        int outcome = Pathfinder::searching;
        while (outcome == Pathfinder::searching) {
            const Clock::time_point t0 = Clock::now();
            outcome = p.search_until(t0 + std::chrono::milliseconds(3), plan);
            const double ms = ms_since(t0);
            longest = std::max(longest, ms);
            total += ms;
            ++runs;
        }
        expanded += p.expanded();
    }
    state.counters["runs"] = static_cast<double>(runs) / static_cast<double>(state.iterations());
    state.counters["longest_run_ms"] = longest;
    state.counters["us_per_node"] = 1000.0 * total / static_cast<double>(std::max<std::int64_t>(expanded, 1));
}
BENCHMARK(BM_PathfinderCrowdedChunkSlices)->Unit(benchmark::kMillisecond);

// Ten walkers start planning in the same frame in a chunk of 20,000 items: the longest kernel pass,
// which the path processes' shared share of a frame bounds.
void BM_PathProcessCrowdStart(benchmark::State& state) {
    Floor f;
    std::mt19937 rng(5);
    for (std::int32_t i = 0; i < 20000; ++i)
        f.place(pebble, origin + static_cast<std::int32_t>(rng() % 512),
                origin + static_cast<std::int32_t>(rng() % 512), 0);
    for (std::int32_t i = 0; i < 3; ++i) f.place(wall_y, origin + 400, origin + 448 + 128 * i, 0);
    World& w = *f.world;
    double longest = 0, planning_ms = 0;
    std::int64_t passes = 0, expanded = 0;
    for (auto _ : state) {
        for (std::uint16_t id = 10; id < 20; ++id) {
            auto walker_actor = std::make_unique<Actor>();
            walker_actor->shape = walker;
            w.objects.assign_id(id, std::move(walker_actor));
            w.move_item(id, origin + 100 + 20 * (id - 10), origin + 300 + 20 * (id - 10), 0, false);
        }
        // The cost of a node: each walker's whole search, as its process will run it, outside the
        // timed passes.
        state.PauseTiming();
        for (std::uint16_t id = 10; id < 20; ++id) {
            Pathfinder p(w.collision, w.party);
            p.set_actor(id, nullptr);
            p.set_target_point(origin + 600, origin + 512, 0);
            std::vector<PathMove> plan;
            const Clock::time_point t0 = Clock::now();
            p.find(plan);
            planning_ms += ms_since(t0);
            expanded += p.expanded();
        }
        state.ResumeTiming();
        for (std::uint16_t id = 10; id < 20; ++id) {
            std::unique_ptr<Process> walk =
                std::make_unique<PathfindProcess>(w, w, w, w, w, w, id, origin + 600, origin + 512, 0, 0, 0);
            w.kernel.add_process(walk);
        }
        for (int pass = 0; pass < 400 && w.kernel.process_count() > 0; ++pass) {
            const Clock::time_point t0 = Clock::now();
            w.kernel.run_pass();
            longest = std::max(longest, ms_since(t0));
            ++passes;
        }
        state.PauseTiming();
        w.kernel.reset();
        for (std::uint16_t id = 10; id < 20; ++id) w.destroy_item(id);
        state.ResumeTiming();
    }
    state.counters["passes"] = static_cast<double>(passes) / static_cast<double>(state.iterations());
    state.counters["longest_pass_ms"] = longest;
    state.counters["us_per_node"] = 1000.0 * planning_ms / static_cast<double>(std::max<std::int64_t>(expanded, 1));
}
BENCHMARK(BM_PathProcessCrowdStart)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace vr
