// The search for a spot at the screen's edge where a far companion joins a starting fight: 192
// candidates around the Avatar, best first, each tried at six heights with a scan of the ground,
// the hazards and a path to the Avatar. On an open floor the first candidate serves; with the
// Avatar on a slab in a moat every candidate on the floor fails its path test, which is the most a
// search can cost. Reported are the path tests made and the milliseconds one search takes. Run a
// Release build for figures.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "combat/turn_combat.h"
#include "kit/moat_field.h"

namespace vr {
namespace {

// The floor's side, centred on the Avatar; the companion stands far off in its corner.
constexpr std::int32_t side = 1536;

void search(benchmark::State& state, bool apart) {
    kit::MoatField field(apart, side);
    const Actor& avatar = field.avatar();
    const std::vector<std::uint16_t> foes;
    const std::vector<std::pair<std::int32_t, std::int32_t>> placed;
    std::int32_t paths = 0;
    bool found = false;
    for (auto _ : state) {
        const std::vector<EdgeCandidate> candidates =
            edge_candidates(field.turns->edge_radii(), -0.7, -0.7, 0.0, 0.0);
        const std::optional<EdgeSpot> spot =
            field.turns->find_edge_spot(kit::MoatField::companion, avatar, candidates, foes, placed, &paths);
        found = spot.has_value();
        benchmark::DoNotOptimize(spot);
    }
    state.counters["path_tests"] = static_cast<double>(paths) / static_cast<double>(state.iterations());
    state.counters["found"] = found ? 1 : 0;
}

void BM_EdgeSpotOpenFloor(benchmark::State& state) {
    search(state, false);
}
BENCHMARK(BM_EdgeSpotOpenFloor)->Unit(benchmark::kMillisecond);

void BM_EdgeSpotMoat(benchmark::State& state) {
    search(state, true);
}
BENCHMARK(BM_EdgeSpotMoat)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vr
