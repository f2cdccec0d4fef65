// The atlas layout's placement of a game's maps: 6, 18 and 66 maps of a real game's size, half of
// them reached by a teleporter from a map placed before (laid beside the entrance, then moved to
// free ground) and half reached by none (packed at the free spot nearest the middle). Each map must
// find ground that all the maps placed before it leave free, so a search that tests every spot
// against every placed chunk grows with the square of the maps; the goal is growth in proportion.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "atlas/atlas_derivation.h"

namespace {

using vr::AtlasInputs;
using vr::EggLink;
using vr::MapFootprint;

// A map's occupied ground: a band of rooms and streets as wide as a town, a few chunks off its
// corner, with a handful of crowded chunks.
MapFootprint map_ground(std::uint32_t map, std::mt19937& rng) {
    MapFootprint fp(map);
    const std::int32_t w = 12 + static_cast<std::int32_t>(rng() % 28), h = 8 + static_cast<std::int32_t>(rng() % 20);
    const std::int32_t x0 = 2 + static_cast<std::int32_t>(rng() % 8), y0 = 2 + static_cast<std::int32_t>(rng() % 8);
    for (std::int32_t cy = y0; cy < y0 + h; ++cy)
        for (std::int32_t cx = x0; cx < x0 + w; ++cx) {
            if (rng() % 5 == 0) continue;  // open ground between the buildings
            const std::uint32_t items = rng() % 9 == 0 ? 40 : 3;
            for (std::uint32_t i = 0; i < items; ++i)
                fp.add(static_cast<std::uint32_t>(cx * 512 + 17 * static_cast<std::int32_t>(i % 29)),
                       static_cast<std::uint32_t>(cy * 512 + 13), static_cast<std::int32_t>(i % 3) * 8);
        }
    fp.update_median();
    return fp;
}

// The inputs of a game of `maps` maps: every odd map is entered by a teleporter on the map before
// it; the vote finds no shared items, so no placement comes from the data.
AtlasInputs game_maps(std::uint32_t maps) {
    std::mt19937 rng(maps);
    AtlasInputs in;
    for (std::uint32_t m = 1; m <= maps; ++m) in.footprints.push_back(map_ground(m, rng));
    for (std::uint32_t m = 2; m <= maps; m += 2)
        in.links.push_back(EggLink{m - 1, m, 3, 9000, 7000, 0, 6000, 5000, 0});
    in.vote = [](std::uint32_t, std::uint32_t, std::int32_t, std::int32_t, std::int32_t&, std::int32_t&) {
        return 0;
    };
    return in;
}

void BM_AtlasPlacement(benchmark::State& state) {
    const auto maps = static_cast<std::uint32_t>(state.range(0));
    const AtlasInputs in = game_maps(maps);
    std::size_t groups = 0;
    for (auto _ : state) {
        const vr::AtlasLayout layout = vr::derive_atlas_layout(in);
        groups = layout.groups.size();
        benchmark::DoNotOptimize(groups);
    }
    state.counters["groups"] = static_cast<double>(groups);
}
BENCHMARK(BM_AtlasPlacement)->Arg(6)->Arg(18)->Arg(66)->Unit(benchmark::kMillisecond);

// The three sizes timed within the same iterations, and the time a map takes at 66 maps against
// at 6: 1 when placement grows in proportion to the maps.
void BM_AtlasPlacementGrowth(benchmark::State& state) {
    const AtlasInputs small = game_maps(6), large = game_maps(66);
    using Clock = std::chrono::steady_clock;
    Clock::duration small_time{}, large_time{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(vr::derive_atlas_layout(small).groups.size());
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(vr::derive_atlas_layout(large).groups.size());
        const auto t2 = Clock::now();
        small_time += t1 - t0;
        large_time += t2 - t1;
    }
    const double small_ms = std::chrono::duration<double, std::milli>(small_time).count();
    const double large_ms = std::chrono::duration<double, std::milli>(large_time).count();
    state.counters["maps_6_ms"] = benchmark::Counter(small_ms, benchmark::Counter::kAvgIterations);
    state.counters["maps_66_ms"] = benchmark::Counter(large_ms, benchmark::Counter::kAvgIterations);
    state.counters["per_map_growth"] = small_ms > 0 ? (large_ms / 66) / (small_ms / 6) : 0;
}
BENCHMARK(BM_AtlasPlacementGrowth)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
