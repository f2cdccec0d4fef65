// The offset vote over two maps' worth of identical items: every item of B shares its shape, frame
// and height with every item of A, so only the search window keeps the work below |A| x |B|.
#include <benchmark/benchmark.h>

#include <vector>

#include "atlas/egg_links.h"

namespace {

constexpr int item_count = 5000;
constexpr int columns = 100;
constexpr int spacing = 64;

std::vector<vr::MapRecord> grid_of_items(int x0, int y0) {
    std::vector<vr::MapRecord> items;
    for (int i = 0; i < item_count; ++i)
        items.push_back(vr::map_item(static_cast<std::uint16_t>(x0 + spacing * (i % columns)),
                                     static_cast<std::uint16_t>(y0 + spacing * (i / columns)), 0, 7, 0));
    return items;
}

void BM_VoteItemOffset(benchmark::State& state) {
    const std::vector<vr::MapRecord> a = grid_of_items(12000, 9000);
    const std::vector<vr::MapRecord> b = grid_of_items(8000, 8500);
    for (auto _ : state) {
        std::int32_t dx = 0;
        std::int32_t dy = 0;
        benchmark::DoNotOptimize(vr::vote_item_offset(a, b, 4090, 430, dx, dy));
        benchmark::DoNotOptimize(dx);
    }
    state.SetItemsProcessed(state.iterations() * item_count);
}
BENCHMARK(BM_VoteItemOffset)->Unit(benchmark::kMillisecond);

}  // namespace
