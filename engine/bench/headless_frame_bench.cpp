// The sample game as `voren --screenshot F --frames N` runs it: the program's own start-up and main
// loop, each benchmark iteration one frame of the loop (input, one game step, the picture drawn in
// memory, nothing presented, its colours made only for a shot), reported in frames per second with
// the heap allocations a steady frame makes (operator new and malloc alike); and a save and load of
// its world. Run a Release build for figures.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "alloc_count.h"
#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "party/party.h"
#include "samples/sample_fight.h"
#include "samples/sample_game.h"
#include "samples/temp_dir.h"
#include "shell/main_loop.h"
#include "shell/startup.h"
#include "usecode/kernel.h"
#include "world/process_types.h"
#include "world/world.h"

namespace vr {
namespace {

// Frames run before counting, so that every buffer of the step and the picture has grown.
constexpr std::int32_t warm_up_frames = 60;

// The sample game written to a temporary folder and a headless run of it started.
class HeadlessRun {
public:
    // `frame_scale` above 0 composes each picture at that many output pixels per game pixel, as a
    // window of that size does.
    // `more` are further options of the run.
    // `sample` is the game written.
    explicit HeadlessRun(std::int32_t frame_scale = 0, const std::vector<const char*>& more = {},
                         const kit::SampleGameDesc& sample = kit::sample_game()) {
        std::string error;
        const std::string game = (m_folder.path() / "game").string();
        if (!kit::write_game_files(game, kit::game_files(sample), error)) {
            m_error = "sample game: " + error;
            return;
        }
        const std::string shot = (m_folder.path() / "shot.png").string();
        const std::string config = (m_folder.path() / "voren.cfg").string();
        const std::string scale = std::to_string(frame_scale);
        std::vector<const char*> argv{"voren",      "--game",   game.c_str(),  "--screenshot",
                                      shot.c_str(), "--config", config.c_str()};
        if (frame_scale > 0) argv.insert(argv.end(), {"--frame-scale", scale.c_str()});
        argv.insert(argv.end(), more.begin(), more.end());
        if (start_up(*m_app, static_cast<int>(argv.size()), argv.data())) {
            m_error = "the sample game did not start";
            return;
        }
        // The run stays headless; without a file to write, each loop below just ends on its frame.
        m_app->options.screenshot.clear();
        run_frames(warm_up_frames);
    }

    const std::string& error() const { return m_error; }
    World& world() { return *m_app->game_mode->world; }

    // Runs the main loop for `count` more frames.
    void run_frames(std::int32_t count) {
        m_app->quit = false;
        m_app->options.frames = m_app->frame_count + count;
        run_main_loop(*m_app);
    }

private:
    kit::TempDir m_folder;
    std::unique_ptr<App> m_app = std::make_unique<App>();
    std::string m_error;
};

// Runs steady frames of a started run, counting them; with `no_allocations` a frame that allocates
// marks the benchmark's line (its figures are reported all the same).
void count_steady_frames(benchmark::State& state, HeadlessRun& run, bool no_allocations) {
    if (!run.error().empty()) {
        state.SkipWithError(run.error().c_str());
        return;
    }
    const std::size_t before = heap_allocations();
    for (auto _ : state) run.run_frames(1);
    const std::size_t allocations = heap_allocations() - before;
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
    // A steady game step and frame reuse their storage.
    if (no_allocations && allocations != 0) {
        char message[96];
        std::snprintf(message, sizeof message, "FAILED: a steady game step and frame allocate (%.2f a frame)",
                      state.counters["allocs_per_frame"].value);
        state.SetLabel(message);
        std::fprintf(stderr, "headless frames: %s\n", message);
    }
}

// Frames of the game at the game's size (argument 0) or composed at an output scale (1 to 4).
void BM_HeadlessFrames(benchmark::State& state) {
    HeadlessRun run(static_cast<std::int32_t>(state.range(0)));
    count_steady_frames(state, run, true);
}

// Frames of the fight sample, where the Avatar and the monsters fight: the busiest steady frames.
void BM_HeadlessFightFrames(benchmark::State& state) {
    HeadlessRun run(0, {}, kit::sample_fight());
    count_steady_frames(state, run, true);
}

// Frames at output scale 4 zoomed out to magnification 1 (argument 0) and 1 to 3 levels past it into
// the far view, with every tile made before the first counted frame. The zoomed-out world steps over
// a wider view than the plain frames and allocate there already at argument 0, so the allocations are
// shown, not failed.
void BM_FarViewFrames(benchmark::State& state) {
    const std::string step = std::to_string(3 + state.range(0));
    HeadlessRun run(4, {"--debug", "--zoom-step", step.c_str()});
    count_steady_frames(state, run, false);
}

// Three companions who spawn round the Avatar of the sample game.
constexpr const char* three_companions = R"({"companions": [
  {"id": "mira", "name": "Mira", "art": {"shape": 2}, "stats": {"hp": 20}, "spawn": {"x": 4200, "y": 4700, "z": 0, "dir": 2}},
  {"id": "bram", "name": "Bram", "art": {"shape": 2}, "stats": {"hp": 20}, "spawn": {"x": 4300, "y": 4700, "z": 0, "dir": 4}},
  {"id": "cora", "name": "Cora", "art": {"shape": 2}, "stats": {"hp": 20}, "spawn": {"x": 4250, "y": 4750, "z": 0, "dir": 4}}
]})";

// The Avatar walks a square of three steps a side, again and again, and three companions follow him,
// planning their walks after him as he turns: the allocations a frame makes with them.
void BM_HeadlessCompanionFrames(benchmark::State& state) {
    kit::TempDir data;
    {
        std::ofstream out(data.path() / "companions.json");
        out << three_companions;
    }
    const std::string folder = data.path().string();
    HeadlessRun run(0, {"--data", folder.c_str()});
    if (!run.error().empty()) {
        state.SkipWithError(run.error().c_str());
        return;
    }
    World& world = run.world();
    Party* party = party_of(world);
    if (!party || !party->spawned) {
        state.SkipWithError("the companions did not come");
        return;
    }
    for (std::int32_t i = 0; i < 3; ++i)
        if (!party->join(i)) {
            state.SkipWithError("a companion did not join");
            return;
        }
    std::int64_t frame = 0;
    const auto walk = [&](std::int32_t frames) {
        static constexpr std::int32_t square[] = {2, 2, 2, 4, 4, 4, 6, 6, 6, 0, 0, 0};
        for (std::int32_t i = 0; i < frames; ++i, ++frame) {
            if (frame % 30 == 0) world.start_actor_anim(1, 0, square[(frame / 30) % 12], 0);
            run.run_frames(1);
        }
    };
    // Rounds of the square grow what the walks and plans keep: the followers come to new highs of
    // walks alive at once and of ended pids for a while.
    walk(20 * 12 * 30);
    std::int64_t walking = 0;
    const std::size_t before = heap_allocations();
    for (auto _ : state) {
        walk(1);
        for (std::uint32_t index : party->joined)
            walking += world.kernel.count_exact(party->member_actor(static_cast<std::int32_t>(index)),
                                                process_type::pathfind);
    }
    const std::size_t allocations = heap_allocations() - before;
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.counters["following"] = static_cast<double>(party->joined.size());
    // The share of the companions' frames spent on a planned walk.
    state.counters["walking"] = static_cast<double>(walking) / (3.0 * static_cast<double>(state.iterations()));
}

std::vector<std::uint8_t> saved_game(World& world) {
    SaveWriter out;
    world.save_game(out, "bench");
    return out.take();
}

void BM_GameSaveLoad(benchmark::State& state) {
    HeadlessRun run;
    if (!run.error().empty()) {
        state.SkipWithError(run.error().c_str());
        return;
    }
    const std::vector<std::uint8_t> first = saved_game(run.world());
    for (auto _ : state) {
        const std::vector<std::uint8_t> image = saved_game(run.world());
        SaveReader in(image);
        if (!run.world().load_game(in)) {
            state.SkipWithError("the saved game did not load");
            return;
        }
    }
    state.counters["bytes"] = static_cast<double>(first.size());
    // A loaded game saves as it was saved.
    if (saved_game(run.world()) != first) state.SkipWithError("a loaded game saves differently");
}

BENCHMARK(BM_HeadlessFrames)->Arg(0)->Arg(4)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HeadlessFightFrames)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HeadlessCompanionFrames)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FarViewFrames)->Arg(0)->Arg(1)->Arg(3)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameSaveLoad)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vr
