// Neighbour streaming in the stitched world: the cost of one streaming step while the view walks
// along a seam (only chunks newly near the view are built), of a step that builds nothing, and of
// building a map's coverage. Two maps of 8192 x 8192 units of floor tiles with furniture lie side by
// side. Run a Release build for figures.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "gamedata/game_data.h"
#include "samples/byte_writer.h"
#include "samples/flex_writer.h"
#include "world/stitched_world.h"

namespace vr {
namespace {

constexpr std::uint32_t west = 3;
constexpr std::uint32_t east = 4;
constexpr std::int32_t map_extent = 8192;
constexpr std::uint16_t floor_tile = 1;  // land, 256 x 256
constexpr std::uint16_t crate = 2;       // 64 x 64

std::vector<std::uint8_t> map_bytes() {
    kit::ByteWriter w;
    const auto item = [&w](std::int32_t x, std::int32_t y, std::uint16_t shape) {
        w.u16(static_cast<std::uint32_t>(x)).u16(static_cast<std::uint32_t>(y)).u8(0).u16(shape).u8(0);
        w.u16(0).u16(0).u8(0).u8(0).u16(0);
    };
    for (std::int32_t y = 255; y < map_extent; y += 256)
        for (std::int32_t x = 255; x < map_extent; x += 256) {
            item(x, y, floor_tile);
            item(x - 100, y - 60, crate);
            item(x - 30, y - 150, crate);
        }
    return w.take();
}

struct SeamScene {
    GameData data;
    StitchedWorld world{data};

    SeamScene() {
        TypeFlagRecord floor;
        floor.bytes[0] = 0x0B;
        floor.bytes[2] = 8 << 4;
        floor.bytes[3] = 8;
        data.type_flags.set_record(floor_tile, floor);
        TypeFlagRecord box;
        box.bytes[0] = 0x02;
        box.bytes[2] = 2 << 4;
        box.bytes[3] = 2 | (3 << 4);
        data.type_flags.set_record(crate, box);
        kit::FlexDesc flex;
        flex.set(west, map_bytes());
        flex.set(east, map_bytes());
        data.fixed.parse(kit::flex_bytes(flex));
        WorldLayoutFile layout;
        layout.groups.resize(2);
        layout.groups[0].maps = {west};
        layout.groups[1].maps = {east};
        layout.groups[1].dx = map_extent;
        layout.seams.push_back({west, east, map_extent, 0, 0});
        world.build_groups(layout);
    }
};

// The view walks along the seam, 8 units a step, wrapping round the map's length.
void BM_StreamWalkAlongSeam(benchmark::State& state) {
    SeamScene scene;
    NeighbourCache cache;
    std::int32_t y = 0;
    for (auto _ : state) {
        cache.update(scene.world, west, {map_extent - 200, 512 + y, 0}, 640, 400, {});
        y = (y + 8) % (map_extent - 1024);
        benchmark::DoNotOptimize(cache.visible.data());
    }
    state.counters["builds/step"] = benchmark::Counter(cache.builds, benchmark::Counter::kAvgIterations);
    state.counters["live"] = cache.live;
    state.counters["ghosts"] = static_cast<double>(cache.visible.size());
}
BENCHMARK(BM_StreamWalkAlongSeam);

// A view standing still: every chunk is reused.
void BM_StreamStandingStill(benchmark::State& state) {
    SeamScene scene;
    NeighbourCache cache;
    for (auto _ : state) {
        cache.update(scene.world, west, {map_extent - 200, 4096, 0}, 640, 400, {});
        benchmark::DoNotOptimize(cache.visible.data());
    }
    state.counters["ghosts"] = static_cast<double>(cache.visible.size());
}
BENCHMARK(BM_StreamStandingStill);

void BM_PlaceMap(benchmark::State& state) {
    SeamScene scene;
    for (auto _ : state) benchmark::DoNotOptimize(StitchedWorld::place_map(scene.data, west).cells.data());
}
BENCHMARK(BM_PlaceMap);

}  // namespace
}  // namespace vr
