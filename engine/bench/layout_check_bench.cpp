// The layout check over 60 groups of large maps on three layers: the overlap test hashes each
// group's world chunks once, and the height clash test builds tables only for nearby layers.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "atlas/layout_check.h"

namespace {

constexpr std::uint32_t group_count = 60;
constexpr std::int32_t side = 24;  // occupied chunks per side of every map

struct Layout {
    vr::WorldLayoutFile layout;
    std::vector<vr::MapFootprint> footprints;
};

Layout sixty_groups() {
    Layout l;
    for (std::uint32_t g = 0; g < group_count; ++g) {
        vr::MapFootprint fp(g + 1);
        for (std::int32_t y = 0; y < side; ++y)
            for (std::int32_t x = 0; x < side; ++x)
                fp.add(static_cast<std::uint32_t>(x * 512 + 40), static_cast<std::uint32_t>(y * 512 + 40), 0);
        l.footprints.push_back(fp);
        vr::MapGroup group;
        group.name = "map" + std::to_string(g + 1);
        group.maps = {g + 1};
        group.layer = static_cast<std::int32_t>(g % 3) - 1;
        group.dz = 256 * group.layer;
        // Neighbours on a layer overlap by a third of a map, off the chunk grid.
        group.dx = static_cast<std::int32_t>(g / 3 % 5) * 16 * 512 + 100;
        group.dy = static_cast<std::int32_t>(g / 15) * 16 * 512;
        l.layout.groups.push_back(group);
    }
    for (std::uint32_t g = 1; g + 3 <= group_count; g += 6) {
        vr::LayoutSeam seam;
        seam.a = g;
        seam.b = g + 3;
        seam.votes = 50;
        l.layout.seams.push_back(seam);
    }
    return l;
}

void BM_CheckWorldLayout(benchmark::State& state) {
    const Layout l = sixty_groups();
    for (auto _ : state) benchmark::DoNotOptimize(vr::check_world_layout(l.layout, l.footprints));
    state.SetItemsProcessed(state.iterations() * group_count);
}
BENCHMARK(BM_CheckWorldLayout)->Unit(benchmark::kMillisecond);

}  // namespace
