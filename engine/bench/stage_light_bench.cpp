// The world stages' light over a whole frame at window scale: the rays and the glow of 20 lamps on
// each of the 720 rows of a 960-wide picture, as the frame composition calls them. Run a Release
// build for figures.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "kit/world_fixture.h"
#include "story/world_stages.h"

namespace vr {
namespace {

constexpr std::int32_t width = 960, height = 720;
// Three output pixels per game pixel: the frame spans 320 x 240 screen units.
constexpr double step = 1.0 / 3;
constexpr int lamp_count = 20;

struct LitFrame {
    kit::TestWorld w;
    WorldStages& stages = *stages_of(*w.world);
    std::vector<std::uint32_t> pixels =
        std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, 0xFF404040u);

    LitFrame(bool rays, bool lamps) {
        stages.play_time = 100.0;
        stages.rays_strength = rays ? 1.0f : 0.0f;
        stages.lamp_strength = lamps ? 1.0f : 0.0f;
        for (int i = 0; lamps && i < lamp_count; ++i)
            stages.visible_lamps.push_back(
                {-150.0 + 15.0 * i, -110.0 + 11.0 * i, 40.0f, 0.8f, static_cast<std::uint32_t>(1000 + i)});
    }
    void draw() {
        for (std::int32_t r = 0; r < height; ++r) {
            std::uint32_t* row = pixels.data() + static_cast<std::size_t>(r) * width;
            const double y = -120.0 + (r + 0.5) * step;
            if (stages.rays_strength > 0.0f)
                stages.draw_rays(row, width, -160.0 + step / 2, step, y, double(r) / height);
            if (stages.lamp_strength > 0.0f) stages.lamp_light(row, width, -160.0 + step / 2, step, y);
        }
    }
};

void BM_StageLight(benchmark::State& state) {
    LitFrame frame(state.range(0) != 0, state.range(1) != 0);
    for (auto _ : state) {
        frame.draw();
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * height);
    state.SetLabel("rows");
}
BENCHMARK(BM_StageLight)
    ->ArgNames({"rays", "lamps"})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vr
