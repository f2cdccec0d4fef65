// The sample game as `voren --screenshot F --frames N` runs it: the program's own start-up and main
// loop, each benchmark iteration one frame of the loop (input, one game step, the picture drawn in
// memory, nothing presented, its colours made only for a shot), reported in frames per second with
// the heap allocations a steady frame makes (operator new and malloc alike); and a save and load of
// its world. The same game grown to a real game's size (large_game.h) is saved, loaded, changes map
// and starts up. Run a Release build for figures.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "alloc_count.h"
#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "gamemode/game_mode.h"
#include "large_game.h"
#include "party/party.h"
#include "platform/input_event.h"
#include "samples/sample_fight.h"
#include "samples/sample_game.h"
#include "samples/temp_dir.h"
#include "shell/app.h"
#include "shell/main_loop.h"
#include "shell/startup.h"
#include "usecode/kernel.h"
#include "world/message_feed.h"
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
    // `settings` are lines of the run's settings file ("key=value"), none when empty.
    explicit HeadlessRun(std::int32_t frame_scale = 0, const std::vector<const char*>& more = {},
                         const kit::SampleGameDesc& sample = kit::sample_game(), const std::string& settings = {}) {
        std::string error;
        const std::string game = (m_folder.path() / "game").string();
        if (!kit::write_game_files(game, kit::game_files(sample), error)) {
            m_error = "sample game: " + error;
            return;
        }
        const std::string shot = (m_folder.path() / "shot.png").string();
        const std::string config = (m_folder.path() / "voren.cfg").string();
        if (!settings.empty()) std::ofstream(config) << settings << '\n';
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
    App& app() { return *m_app; }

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

// Marks the benchmark's line and says so on stderr; the figures are reported all the same.
void mark_failed(benchmark::State& state, const char* message) {
    state.SetLabel(message);
    std::fprintf(stderr, "headless frames: %s\n", message);
}

// Which picture of each frame is made: none (a headless run without shots), the whole frame's
// colours, or the picture a window presents (`shown_frame`).
enum class Colours { none, whole, window };

void make_colours(App& app, Colours colours) {
    if (colours == Colours::whole)
        finish_frame(app);
    else if (colours == Colours::window)
        shown_frame(app, true);
}

// Runs steady frames of a started run, counting them; with `no_allocations` a frame that allocates
// marks the benchmark's line (its figures are reported all the same).
void count_steady_frames(benchmark::State& state, HeadlessRun& run, bool no_allocations,
                         Colours colours = Colours::none) {
    if (!run.error().empty()) {
        state.SkipWithError(run.error().c_str());
        return;
    }
    // The colours' buffers grow on the first frames whose colours are made.
    for (std::int32_t i = 0; colours != Colours::none && i < 3; ++i) {
        run.run_frames(1);
        make_colours(run.app(), colours);
    }
    const std::size_t before = heap_allocations();
    for (auto _ : state) {
        run.run_frames(1);
        make_colours(run.app(), colours);
    }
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
        mark_failed(state, message);
    }
}

// Frames of the game at the game's size (argument 0) or composed at an output scale (1 to 4).
void BM_HeadlessFrames(benchmark::State& state) {
    HeadlessRun run(static_cast<std::int32_t>(state.range(0)));
    count_steady_frames(state, run, true);
}

// Frames of the game at the game's size with their colours made, as a shot of each would need.
void BM_HeadlessColourFrames(benchmark::State& state) {
    HeadlessRun run;
    count_steady_frames(state, run, true, Colours::whole);
}

// The microseconds of writing a window of 1280 × 1024 pixels' bytes once, the least of several tries:
// the shown frame's yardstick.
double window_bytes_us() {
    static std::vector<std::uint32_t> from(1280 * 1024, 0x00336699u), to(1280 * 1024);
    double best = 1e9;
    for (int round = 0; round < 100; ++round) {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(to.data(), from.data(), from.size() * sizeof from[0]);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        best = std::min(best, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        from[static_cast<std::size_t>(round)] ^= 1u;
    }
    return best;
}

// The Avatar walked as the player walks him, the right button held and the pointer moved round
// him: east, south, west, north, each for `side` frames (a second: 30). `frame` counts the frames
// walked.
void walk_frame(GameMode& game, std::int64_t& frame, std::int32_t side = 30) {
    // Points round the middle of the screen, where the Avatar stands.
    static constexpr std::int32_t square[][2] = {{230, 100}, {160, 150}, {90, 100}, {160, 50}};
    const auto pointer = [&](std::int32_t type, std::int32_t x, std::int32_t y) {
        InputEvent e;
        e.type = type;
        e.button = kButtonRight;
        e.x = x;
        e.y = y;
        game.handle_event(e);
    };
    if (frame % side == 0) {
        const auto& at = square[(frame / side) % 4];
        pointer(kInputPointerMove, at[0], at[1]);
        if (frame == 0) pointer(kInputButtonDown, at[0], at[1]);
    }
    ++frame;
}

// The shown frames' walk keeps to the sample game's first room: a side of 12 frames.
constexpr std::int32_t kShownWalkSide = 12;

// The frame a window of the given size shows: the game step, the picture drawn at the window's
// whole scale and its colours made, as the window gets them before its renderer (one that samples
// at pixel centres, as a GPU's does) enlarges them to its place. `whole` makes the whole frame's
// colours at the window's scale; otherwise the window's own picture is made (the game-size picture
// whenever its enlargement is the whole frame). `walk` walks the Avatar, whose camera then lies
// between pixels on most frames. The goal: a frame at most the time of writing a 1280 × 1024
// window's bytes once (`memcpy_us`, timed in the same run; `ratio` is the frame's time over it).
void BM_ShownFrames(benchmark::State& state) {
    const std::string window = std::to_string(state.range(0)) + "x" + std::to_string(state.range(1));
    HeadlessRun run(0, {"--window", window.c_str()});
    const bool whole = state.range(2) != 0;
    const bool walk = state.range(3) != 0;
    if (!walk) {
        const auto start = std::chrono::steady_clock::now();
        count_steady_frames(state, run, true, whole ? Colours::whole : Colours::window);
        if (!run.error().empty()) return;
        state.counters["frame_us"] =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
            static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    } else {
        if (!run.error().empty()) {
            state.SkipWithError(run.error().c_str());
            return;
        }
        GameMode& game = *run.app().game_mode;
        std::int64_t frame = 0;
        // A second of walking first, so that the walk and the camera are under way.
        for (std::int32_t i = 0; i < 30; ++i) {
            walk_frame(game, frame, kShownWalkSide);
            run.run_frames(1);
            make_colours(run.app(), whole ? Colours::whole : Colours::window);
        }
        std::int64_t between = 0, layered = 0;
        const std::size_t before = heap_allocations();
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state) {
            walk_frame(game, frame, kShownWalkSide);
            run.run_frames(1);
            if (whole) {
                finish_frame(run.app());
            } else {
                layered += shown_frame(run.app(), true).world_w > 0;
            }
            const ViewGeometry& v = game.view_geometry;
            between += v.subpixel_x != std::floor(v.subpixel_x) || v.subpixel_y != std::floor(v.subpixel_y);
        }
        const double iterations = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
        state.counters["frame_us"] =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / iterations;
        state.counters["allocs_per_frame"] = static_cast<double>(heap_allocations() - before) / iterations;
        // The share of frames whose camera lay between pixels, and of those handed over as layers.
        state.counters["between"] = static_cast<double>(between) / iterations;
        if (!whole) state.counters["layered"] = static_cast<double>(layered) / iterations;
        if (between < static_cast<std::int64_t>(iterations) / 2)
            mark_failed(state, "FAILED: the walk left the camera on whole pixels on most frames");
    }
    App& app = run.app();
    const ShownFrame shown = whole ? ShownFrame{app.frame, app.frame_width, app.frame_height} : shown_frame(app, true);
    state.counters["frame_w"] = app.frame_width;
    state.counters["frame_h"] = app.frame_height;
    state.counters["shown_w"] = shown.width;
    state.counters["shown_h"] = shown.height;
    state.counters["magnification"] = app.game_mode->view_geometry.magnification;
    const double bytes_us = window_bytes_us();
    state.counters["memcpy_us"] = bytes_us;
    state.counters["ratio"] = state.counters["frame_us"].value / bytes_us;
}

// What the combat channel told since its line `after`: the blows that landed and the kills. Moves
// `after` to the newest line.
struct FightNews {
    std::int64_t blows = 0, deaths = 0;
};
FightNews news_since(const World& world, std::int32_t& after) {
    const std::deque<FeedEntry>& lines = world.messages.channels[feed_channel::combat];
    FightNews news;
    for (auto it = lines.rbegin(); it != lines.rend() && it->serial > after; ++it) {
        news.blows += it->kind == feed_kind::hit || it->kind == feed_kind::special;
        news.deaths += it->kind == feed_kind::death;
    }
    after = world.messages.serials[feed_channel::combat];
    return news;
}

// Decodes every frame of every shape, as a long game would have by the time its fights are steady:
// the first sight of a frame (a ghoul's fall, its corpse) decodes it once and keeps it.
void decode_all_frames(const ShapeArchive& shapes) {
    for (std::uint32_t n = 0; n < shapes.count(); ++n)
        if (const Shape* shape = shapes.shape(n))
            for (std::uint32_t f = 0; f < shape->frame_count(); ++f) shape->frame(f);
}

// Frames of the fight sample as it starts with default settings. The Avatar falls early in its
// first rounds, so most timed frames follow the defeat; the busy fight a player has is
// BM_BusyFightFrames.
void BM_HeadlessFightFrames(benchmark::State& state) {
    HeadlessRun run(0, {}, kit::sample_fight());
    count_steady_frames(state, run, true);
}

// Five ghouls come round the Avatar, whom god mode keeps standing: blows land every few frames for
// as long as the benchmark runs. With `turns` the fight is turn-based at the fastest turn speed (a
// round plays its fighters one at a time, each walking up and playing its blow) and the program's
// own AI plays every side, so ghouls fall now and then. Fails when a steady frame (one without a
// kill) allocates, or when fewer than one blow in 20 frames lands in the timed frames (the scene
// would not be the busy fight its name says). A kill's allocations are shown as `allocs_per_kill`.
constexpr const char* ghouls_round =
    "2:debug:god;5:spawn:119,128,0;5:spawn:119,-128,0;5:spawn:119,0,128;5:spawn:119,0,-128;"
    "5:spawn:119,128,128";

void BM_BusyFightFrames(benchmark::State& state) {
    const bool turns = state.range(0) != 0;
    const std::string script = ghouls_round;
    // The script's frames lie within the run's (the loop below sets its own last frame as it goes).
    std::vector<const char*> more{"--debug", "--skip-opening", "--frames", "1000000", "--play", script.c_str()};
    if (turns)
        more.insert(more.end(), {"--combat", "turn", "--auto-ui"});
    else
        more.insert(more.end(), {"--combat", "realtime"});
    HeadlessRun run(0, more, kit::sample_fight(), turns ? "turn_speed=2" : "");
    if (!run.error().empty()) {
        state.SkipWithError(run.error().c_str());
        return;
    }
    // The fight's lists grow to their size in its first rounds, the combat log to its longest.
    World& world = run.world();
    const std::deque<FeedEntry>& log = world.messages.channels[feed_channel::combat];
    for (std::int32_t i = 0; i < 30000 && log.size() < MessageFeed::max_lines; i += 100) run.run_frames(100);
    run.run_frames(600);
    decode_all_frames(run.app().game_data.shapes);
    std::int32_t after = world.messages.serials[feed_channel::combat];
    std::int64_t blows = 0, deaths = 0;
    // A kill makes the corpse and its loot, which asks the heap: such a frame is an event of the
    // fight, not one of its steady frames, and its allocations are counted apart.
    std::size_t kill_allocations = 0;
    const std::size_t before = heap_allocations();
    for (auto _ : state) {
        const std::size_t frame_start = heap_allocations();
        run.run_frames(1);
        const FightNews news = news_since(world, after);
        blows += news.blows;
        if (news.deaths != 0) {
            deaths += news.deaths;
            kill_allocations += heap_allocations() - frame_start;
        }
    }
    const std::size_t all_allocations = heap_allocations() - before;
    const std::size_t allocations = all_allocations - kill_allocations;
    const double frames = static_cast<double>(state.iterations());
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
    state.counters["allocs_per_kill"] = deaths != 0 ? static_cast<double>(kill_allocations) / deaths : 0.0;
    state.counters["blows_per_frame"] = static_cast<double>(blows) / frames;
    char message[96];
    // Blows come every few frames, so the rate is judged only over a run long enough to hold some:
    // Google Benchmark's first trial of a single frame falls between them.
    if (frames >= 200 && static_cast<double>(blows) * 20.0 < frames) {
        std::snprintf(message, sizeof message, "FAILED: too few blows land (%.3f a frame)",
                      state.counters["blows_per_frame"].value);
        mark_failed(state, message);
    } else if (allocations != 0) {
        std::snprintf(message, sizeof message, "FAILED: a steady fight frame allocates (%.2f a frame)",
                      state.counters["allocs_per_frame"].value);
        mark_failed(state, message);
    }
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

// The Avatar walks a square, again and again, as the player walks him: the right button held and
// the pointer moved round him, each side a second long; three companions follow him, planning their
// walks after him as he turns. Fails when a steady frame allocates.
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
    GameMode& game = *run.app().game_mode;
    std::int64_t frame = 0;
    const auto walk = [&](std::int32_t frames) {
        for (std::int32_t i = 0; i < frames; ++i) {
            walk_frame(game, frame);
            run.run_frames(1);
        }
    };
    // Rounds of the square grow what the walks and plans keep: the followers come to new highs of
    // walks alive at once and of ended pids for a while.
    walk(20 * 12 * 30);
    const Item* avatar = world.objects.avatar_item();
    const std::int32_t start_x = avatar ? avatar->x : 0, start_y = avatar ? avatar->y : 0;
    std::int64_t moved = 0;
    std::int64_t walking = 0;
    const std::size_t before = heap_allocations();
    for (auto _ : state) {
        walk(1);
        if (avatar) moved += avatar->x != start_x || avatar->y != start_y;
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
    // The share of frames the Avatar stood away from where the timed frames began.
    state.counters["away"] = static_cast<double>(moved) / static_cast<double>(state.iterations());
    if (allocations != 0) {
        char message[96];
        std::snprintf(message, sizeof message,
                      "FAILED: a steady walk with companions allocates (%.2f a frame)",
                      state.counters["allocs_per_frame"].value);
        mark_failed(state, message);
    }
}

std::vector<std::uint8_t> saved_game(World& world) {
    SaveWriter out;
    world.save_game(out, "bench");
    return out.take();
}

// A save and load of the world's whole state: of the sample game (argument 0) and of the game of a
// real game's size (argument 1). The goal for the large game is 5 ms.
void BM_GameSaveLoad(benchmark::State& state) {
    HeadlessRun run(0, {}, state.range(0) != 0 ? bench::large_game() : kit::sample_game());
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

// The Avatar of the large game goes to another map and back, as a teleport takes him: each
// iteration one change of map (the goal is 2 ms). The other map is drawn once after each change.
void BM_LargeGameMapChange(benchmark::State& state) {
    HeadlessRun run(0, {}, bench::large_game());
    if (!run.error().empty()) {
        state.SkipWithError(run.error().c_str());
        return;
    }
    World& world = run.world();
    const Item* avatar = world.objects.avatar_item();
    if (!avatar) {
        state.SkipWithError("no Avatar");
        return;
    }
    const std::int32_t x = avatar->x, y = avatar->y, z = avatar->z;
    const std::uint32_t home = avatar->mapnum;
    std::int64_t changes = 0;
    for (auto _ : state) {
        const std::uint32_t to = changes % 2 == 0 ? bench::large::other_map : home;
        world.teleport_npc(1, x, y, z, to);
        if (world.map.map_number != to) {
            state.SkipWithError("the map did not change");
            return;
        }
        ++changes;
        state.PauseTiming();
        run.run_frames(1);
        state.ResumeTiming();
    }
}

// Start-up of the large game in this process, from the command line to its first headless frame
// (the goal is 10 ms), and the process's peak memory so far (the goal is 64 MB; run alone for it).
// The first start keeps the digests of the game's files beside the settings; the later ones, like
// every start of a player's after the first, take them from there.
void BM_LargeGameStartUp(benchmark::State& state) {
    kit::TempDir folder;
    std::string error;
    const std::string game = (folder.path() / "game").string();
    if (!kit::write_game_files(game, kit::game_files(bench::large_game()), error)) {
        state.SkipWithError(("large game: " + error).c_str());
        return;
    }
    const std::string shot = (folder.path() / "shot.png").string();
    const std::string config = (folder.path() / "voren.cfg").string();
    const std::vector<const char*> argv{"voren",        "--game",     game.c_str(),
                                        "--screenshot", shot.c_str(), "--config",
                                        config.c_str(), "--frames",   "1"};
    for (auto _ : state) {
        auto app = std::make_unique<App>();
        if (start_up(*app, static_cast<int>(argv.size()), argv.data())) {
            state.SkipWithError("the large game did not start");
            return;
        }
        app->options.screenshot.clear();
        run_main_loop(*app);
        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

BENCHMARK(BM_HeadlessFrames)->Arg(0)->Arg(4)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HeadlessColourFrames)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShownFrames)
    ->ArgNames({"w", "h", "whole", "walk"})
    ->Args({1280, 1024, 0, 0})
    ->Args({1280, 720, 0, 0})
    ->Args({1280, 1024, 1, 0})
    ->Args({1280, 720, 1, 0})
    ->Args({1280, 1024, 0, 1})
    ->Args({1280, 720, 0, 1})
    ->Args({1280, 1024, 1, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HeadlessFightFrames)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BusyFightFrames)->ArgName("turns")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HeadlessCompanionFrames)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FarViewFrames)->Arg(0)->Arg(1)->Arg(3)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameSaveLoad)->ArgName("large")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LargeGameMapChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LargeGameStartUp)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vr
