// Map tiles and the atlas: drawing twenty maps from tiles with none cached (every block rendered) and
// with all cached, and one atlas frame within the game's 8 ms budget. Run a Release build for figures.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "atlas/atlas_view.h"
#include "atlas/map_tiles.h"
#include "gamedata/game_data.h"
#include "gamedata/game_folder.h"
#include "samples/sample_game.h"
#include "samples/temp_dir.h"

namespace vr {
namespace {

constexpr std::uint32_t kMaps = 20;
constexpr std::uint32_t kRoomMap = 3;
constexpr std::int32_t kWidth = 640, kHeight = 400;

// The sample game with its room copied onto maps 1 to 20, each copy shifted so that the maps differ.
struct TwentyMaps {
    kit::TempDir dir;
    GameData data;

    TwentyMaps() {
        kit::SampleGameDesc game = kit::sample_game();
        const std::vector<kit::MapItemDesc> room = game.fixed.at(kRoomMap);
        for (std::uint32_t map = 1; map <= kMaps; ++map) {
            std::vector<kit::MapItemDesc> items;
            for (std::int32_t copy = 0; copy < 4; ++copy)
                for (kit::MapItemDesc item : room) {
                    item.x = static_cast<std::uint16_t>(item.x + 512 * map + 2048 * copy);
                    items.push_back(item);
                }
            game.fixed[map] = items;
        }
        std::string error;
        if (!kit::write_game_files(dir.path(), kit::game_files(game), error)) throw std::runtime_error(error);
        GameFolder folder;
        if (!folder.open(dir.path().string()) || !data.load(folder)) throw std::runtime_error(data.error);
    }
};

TwentyMaps& twenty_maps() {
    static TwentyMaps maps;
    return maps;
}

std::vector<TilePlacement> placements() {
    std::vector<TilePlacement> out;
    for (std::uint32_t map = 1; map <= kMaps; ++map)
        out.push_back({map, static_cast<std::int32_t>(map) * 400 - 4000, static_cast<std::int32_t>(map % 5) * 300});
    return out;
}

void BM_MapTilesDrawCold(benchmark::State& state) {
    const GameData& data = twenty_maps().data;
    const std::vector<TilePlacement> places = placements();
    std::vector<std::uint32_t> target(kWidth * kHeight);
    for (auto _ : state) {
        MapTiles tiles(data);
        benchmark::DoNotOptimize(
            tiles.draw(places, 4, 0, 1500, target, kNoDeadline, kWidth, kHeight, AtlasView::background));
    }
    state.SetItemsProcessed(state.iterations() * kMaps);
}
BENCHMARK(BM_MapTilesDrawCold)->Unit(benchmark::kMillisecond);

void BM_MapTilesDrawWarm(benchmark::State& state) {
    const GameData& data = twenty_maps().data;
    const std::vector<TilePlacement> places = placements();
    std::vector<std::uint32_t> target(kWidth * kHeight);
    MapTiles tiles(data);
    tiles.draw(places, 4, 0, 1500, target, kNoDeadline, kWidth, kHeight, AtlasView::background);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            tiles.draw(places, 4, 0, 1500, target, kNoDeadline, kWidth, kHeight, AtlasView::background));
    state.SetItemsProcessed(state.iterations() * kMaps);
}
BENCHMARK(BM_MapTilesDrawWarm)->Unit(benchmark::kMillisecond);

// One frame of a freshly opened atlas at the game's budget: what is not made within it waits.
void BM_AtlasFrameAtGameBudget(benchmark::State& state) {
    const GameData& data = twenty_maps().data;
    const std::vector<Font> fonts;
    AtlasView atlas(data, fonts);
    atlas.set_layout_file("");
    atlas.fit_all();
    std::vector<std::uint32_t> pixels;
    for (auto _ : state) {
        state.PauseTiming();
        atlas.tiles().clear();
        state.ResumeTiming();
        atlas.draw(pixels, AtlasView::game_budget_ms);
        benchmark::DoNotOptimize(atlas.tiles_pending());
    }
}
BENCHMARK(BM_AtlasFrameAtGameBudget)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vr
