// The world editor: the unsaved-changes test over a 200 x 200 area (it writes every area as text),
// and one editor frame over the sample game with every map tile cached. Run a Release build for figures.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "editor/edit_mode.h"
#include "editor/memory_storage.h"
#include "gamedata/game_data.h"
#include "gamedata/game_folder.h"
#include "samples/sample_game.h"
#include "samples/temp_dir.h"

namespace vr {
namespace {

constexpr std::int32_t kSide = 200;

struct SampleData {
    kit::TempDir dir;
    GameData data;
    SampleData() {
        std::string error;
        if (!kit::write_game_files(dir.path(), kit::game_files(kit::sample_game()), error))
            throw std::runtime_error(error);
        GameFolder folder;
        if (!folder.open(dir.path().string()) || !data.load(folder)) throw std::runtime_error(data.error);
    }
};

std::unique_ptr<EditMode> loaded_editor() {
    static SampleData sample;
    auto editor = std::make_unique<EditMode>(sample.data);
    editor->set_storage(std::make_unique<MemoryStorage>());
    editor->tile_budget_ms = -1;
    editor->load_all();
    return editor;
}

void BM_UnsavedChangesOfALargeArea(benchmark::State& state) {
    std::unique_ptr<EditMode> editor = loaded_editor();
    Area area;
    area.id = "big";
    for (std::int32_t r = 0; r < kSide; ++r)
        for (std::int32_t c = 0; c < kSide; ++c) area.set_cell(c, r, {(r + c) % 7 ? '.' : '#', 0, ""});
    editor->doc.areas.push_back(area);
    editor->save(false);  // stored: the test then writes and compares every text in full
    for (auto _ : state) benchmark::DoNotOptimize(editor->compute_unsaved_changes());
}
BENCHMARK(BM_UnsavedChangesOfALargeArea)->Unit(benchmark::kMillisecond);

void BM_EditorFrameWithCachedTiles(benchmark::State& state) {
    std::unique_ptr<EditMode> editor = loaded_editor();
    editor->centre_on(3, 2048, 2048, 0, 1);
    std::vector<std::uint32_t> frame;
    std::int32_t w = 0, h = 0;
    editor->render(frame, w, h, 2);  // makes every tile
    for (auto _ : state) {
        editor->render(frame, w, h, 2);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_EditorFrameWithCachedTiles)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vr
