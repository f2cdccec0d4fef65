#pragma once
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "gamedata/item_sorter.h"

namespace vr {

// Times inserting `records` into an emptied sorter, as one frame does, and reports how many records
// and paint-order edges the last frame made. Every other frame the records lie one pixel to the right,
// as when the view moves, so that no frame takes over the last one's links.
inline void run_sort(benchmark::State& state, const std::vector<SortRecord>& records) {
    std::vector<SortRecord> moved = records;
    for (SortRecord& r : moved) {
        for (std::int32_t* x : {&r.sxleft, &r.sxright, &r.sxtop, &r.sxbot, &r.sx0, &r.sx1}) *x += 1;
    }
    ItemSorter sorter;
    bool odd = false;
    for (auto _ : state) {
        sorter.clear();
        for (const SortRecord& r : odd ? moved : records) sorter.insert(r);
        benchmark::DoNotOptimize(sorter.order().data());
        odd = !odd;
    }
    std::size_t edges = 0;
    for (std::size_t i = 0; i < sorter.size(); ++i)
        edges += sorter.record(static_cast<std::int32_t>(i)).dependencies.size();
    state.counters["records"] = static_cast<double>(sorter.size());
    state.counters["edges"] = static_cast<double>(edges);
}

}  // namespace vr
