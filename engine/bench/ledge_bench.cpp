// The ledge searches of the Avatar mover over a floor with a ledge ahead: the standing search (all
// eight directions), the catch while falling beside it, and both with the Avatar's chunk crowded
// by passable clutter, where the work budget ends them. Run a Release build for figures; the
// counters tell the probes and climbs played and whether the budget was spent.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "kit/world_fixture.h"
#include "processes/avatar_animation_link.h"
#include "processes/ledge_finders.h"
#include "samples/anim_writer.h"

namespace vr {
namespace {

constexpr std::uint16_t avatar_shape = 1;
constexpr std::uint16_t floor_shape = 2;
constexpr std::uint16_t block_shape = 3;
constexpr std::uint16_t clutter_shape = 4;

kit::AnimActionDesc action(const std::vector<kit::AnimFrameDesc>& frames, std::uint8_t flags = 0) {
    return kit::same_in_every_direction(frames, flags);
}

kit::AnimFrameDesc frame(std::int8_t dz, std::int8_t distance, bool ground) {
    kit::AnimFrameDesc f;
    f.dz = dz;
    f.distance = distance;
    f.frame_flags = ground ? 0x02 : 0;
    return f;
}

// A floor of 4 x 4 tiles with a block 64 high ahead of the Avatar, and `clutter` passable items in
// the Avatar's chunk.
struct LedgeScene {
    kit::TestWorld tw;

    explicit LedgeScene(int clutter) {
        tw.set_shape(avatar_shape, 0x02, 0, 1, 1, 5, 0, 10);
        tw.set_shape(floor_shape, 0x0A, 0, 4, 4, 1);
        tw.set_shape(block_shape, 0x0A, 0, 4, 4, 8);
        tw.set_shape(clutter_shape, 0, 0, 0, 0, 1);
        kit::AnimDataDesc desc;
        auto& actions = desc.shapes[avatar_shape].actions;
        actions[2] = action({frame(0, 0, true)});
        std::vector<kit::AnimFrameDesc> climb(5, frame(8, 0, false));
        climb.push_back(frame(0, 4, false));
        climb.push_back(frame(0, 4, true));
        actions[22] = action(climb);
        tw.data.anim.load(kit::anim_bytes(desc));
        for (std::int32_t y = 512; y <= 896; y += 128)
            for (std::int32_t x = 512; x <= 896; x += 128) tw.place(floor_shape, x, y, 0);
        tw.place(block_shape, 768, 640, 8);
        for (int i = 0; i < clutter; ++i) tw.place(clutter_shape, 384 + i % 128, 384 + (i / 128) % 128, 8);
        Actor& a = tw.add_actor(1, avatar_shape, 520, 600, 8);
        a.direction = 2;
    }
};

void report(benchmark::State& state, const LedgeSearch& search) {
    state.counters["probes"] = search.probes;
    state.counters["climbs"] = search.climbs;
    state.counters["spent"] = search.spent() ? 1 : 0;
}

void BM_StandingLedgeSearch(benchmark::State& state) {
    LedgeScene scene(static_cast<int>(state.range(0)));
    const ClimbTrial trial =
        default_animation_link(*scene.tw.world, *scene.tw.world, *scene.tw.world, *scene.tw.world).simulate;
    for (auto _ : state) {
        LedgeSearch search(*scene.tw.world, *scene.tw.world, *scene.tw.world, scene.tw.world->upkeep, 1,
                           trial, LedgeSearch::ledge_climb_limit, LedgeSearch::ledge_work_limit);
        LedgePlan plan;
        benchmark::DoNotOptimize(ledge_finder(search, 2, true, false, plan));
        report(state, search);
    }
}
BENCHMARK(BM_StandingLedgeSearch)->Arg(0)->Arg(400)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_CatchWhileFalling(benchmark::State& state) {
    LedgeScene scene(static_cast<int>(state.range(0)));
    scene.tw.world->move_item(1, 640, 600, 40, false);
    const ClimbTrial trial =
        default_animation_link(*scene.tw.world, *scene.tw.world, *scene.tw.world, *scene.tw.world).simulate;
    for (auto _ : state) {
        LedgeSearch search(*scene.tw.world, *scene.tw.world, *scene.tw.world, scene.tw.world->upkeep, 1,
                           trial, LedgeSearch::catch_climb_limit, LedgeSearch::catch_work_limit);
        LedgeCatch grab;
        benchmark::DoNotOptimize(catch_finder(search, 4, grab));
        report(state, search);
    }
}
BENCHMARK(BM_CatchWhileFalling)->Arg(0)->Arg(400)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vr
