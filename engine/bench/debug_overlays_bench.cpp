// The debug overlays at the frame rate: collision boxes (and the straight critical line) over the
// sample room with 2000 solid crates added in the fast area, one call of `draw_overlays` an
// iteration, reported against the 16 ms of a frame. Run a Release build for figures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "debug/debug_tools.h"
#include "gamedata/game_data.h"
#include "gamedata/game_folder.h"
#include "gamedata/settings.h"
#include "gamedata/surface8.h"
#include "gamemode/game_mode.h"
#include "samples/sample_game.h"
#include "samples/temp_dir.h"
#include "world/actor.h"
#include "world/world.h"

namespace vr {
namespace {

constexpr double frame_ms = 16.0;
constexpr std::int32_t solid_items = 2000;

// The sample game loaded and a game started on it, with the crates around the Avatar.
class OverlayScene {
public:
    OverlayScene() {
        std::string error;
        if (!kit::write_game_files(m_folder.path(), kit::game_files(kit::sample_game()), error)) {
            m_error = "sample game: " + error;
            return;
        }
        GameFolder folder;
        if (!folder.open(m_folder.path().string()) || !m_data.load(folder)) {
            m_error = "the sample game did not load";
            return;
        }
        m_game = std::make_unique<GameMode>(m_data);
        m_game->world->skip_opening = true;
        m_game->start(false);
        m_game->tick();
        World& world = *m_game->world;
        const Item* avatar = world.objects.avatar_item();
        for (std::int32_t i = 0; i < solid_items; ++i) {
            const std::uint16_t id = world.create_item(kit::sample::crate, 0);
            world.move_item(id, avatar->x - 120 + (i % 40) * 6, avatar->y - 120 + (i / 40) * 4, avatar->z, false);
        }
        DebugTools& tools = m_game->debug_tools;
        tools.forced = true;
        tools.show_boxes = true;
        tools.show_crit = true;
        tools.guide.has_point = true;
        tools.guide.x = avatar->x + 1500;
        tools.guide.y = avatar->y - 600;
        tools.guide.z = avatar->z + 24;
        Settings::instance().values["crit_route"] = std::string("0");
    }

    const std::string& error() const { return m_error; }
    GameMode& game() { return *m_game; }

private:
    kit::TempDir m_folder;
    GameData m_data;
    std::unique_ptr<GameMode> m_game;
    std::string m_error;
};

void BM_DebugOverlays(benchmark::State& state) {
    OverlayScene scene;
    if (!scene.error().empty()) {
        state.SkipWithError(scene.error().c_str());
        return;
    }
    Surface8 surface(320, 200);
    DebugTools& tools = scene.game().debug_tools;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        tools.draw_overlays(surface);
        benchmark::ClobberMemory();
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                      static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["boxes"] = tools.draw_boxes(surface);
    // The part of a 16 ms frame that one call takes; nothing is asserted.
    state.counters["share_of_16ms_frame"] = ms / frame_ms;
}
BENCHMARK(BM_DebugOverlays)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vr
