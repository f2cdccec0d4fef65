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
    const FeedLines& lines = world.messages.channels[feed_channel::combat];
    FightNews news;
    for (auto it = lines.rbegin(); it != lines.rend() && it->serial > after; ++it) {
        news.blows += it->kind == feed_kind::hit || it->kind == feed_kind::special;
        news.deaths += it->kind == feed_kind::death;
    }
    after = world.messages.serials[feed_channel::combat];
    return news;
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
// own AI plays every side, so ghouls fall now and then.
constexpr const char* ghouls_round =
    "2:debug:god;5:spawn:119,128,0;5:spawn:119,-128,0;5:spawn:119,0,128;5:spawn:119,0,-128;"
    "5:spawn:119,128,128";

// The busy fight started fresh, its frames run from the run's first 60 with nothing grown ahead:
// the logs start empty and no shape frame is decoded before the fight shows it.
class FreshFight {
public:
    explicit FreshFight(bool turns) : m_run(0, options(turns), kit::sample_fight(), turns ? "turn_speed=2" : "") {
        if (m_run.error().empty()) m_after = m_run.world().messages.serials[feed_channel::combat];
    }
    HeadlessRun& run() { return m_run; }

    // Runs one frame; the heap's allocations in it are counted as a kill's when the frame told of a
    // kill (the corpse and its loot are made then), as a steady frame's otherwise.
    void frame() {
        const std::size_t frame_start = heap_allocations();
        m_run.run_frames(1);
        const FightNews news = news_since(m_run.world(), m_after);
        const std::size_t made = heap_allocations() - frame_start;
        blows += news.blows;
        ++frames;
        if (news.deaths != 0) {
            deaths += news.deaths;
            kill_allocations += made;
        } else {
            steady_allocations += made;
            if (made != 0 && first_allocating_frame == 0) first_allocating_frame = m_run.app().frame_count;
        }
    }

    // Puts the fight's counters on the benchmark's line and marks it failed when the fight was not
    // busy (below one landed blow in 20 frames, judged only over 200 frames or more: blows come every
    // few frames) or when a frame without a kill allocated.
    void report(benchmark::State& state, const char* what) const {
        const double n = static_cast<double>(frames);
        state.counters["allocs_per_frame"] = static_cast<double>(steady_allocations) / n;
        state.counters["allocs_per_kill"] = deaths != 0 ? static_cast<double>(kill_allocations) / deaths : 0.0;
        state.counters["blows_per_frame"] = static_cast<double>(blows) / n;
        state.counters["first_allocating_frame"] = static_cast<double>(first_allocating_frame);
        char message[112];
        if (frames >= 200 && static_cast<double>(blows) * 20.0 < n) {
            std::snprintf(message, sizeof message, "FAILED: too few blows land (%.3f a frame)",
                          state.counters["blows_per_frame"].value);
            mark_failed(state, message);
        } else if (steady_allocations != 0) {
            std::snprintf(message, sizeof message, "FAILED: %s allocates (%.4f a frame, first at frame %lld)", what,
                          state.counters["allocs_per_frame"].value, static_cast<long long>(first_allocating_frame));
            mark_failed(state, message);
        }
    }

    std::int64_t frames = 0, blows = 0, deaths = 0;
    std::size_t steady_allocations = 0, kill_allocations = 0;
    std::int64_t first_allocating_frame = 0;  // 0 while none has allocated

private:
    static std::vector<const char*> options(bool turns) {
        // The script's frames lie within the run's (the frames run set their own last frame as they go).
        std::vector<const char*> more{"--debug", "--skip-opening", "--frames", "1000000", "--play", ghouls_round};
        if (turns)
            more.insert(more.end(), {"--combat", "turn", "--auto-ui"});
        else
            more.insert(more.end(), {"--combat", "realtime"});
        return more;
    }

    HeadlessRun m_run;
    std::int32_t m_after = 0;
};

// Frames of the busy fight from its 60th, each iteration one frame. Fails when a frame without a
// kill allocates or when the fight is not busy. A kill's allocations are shown as `allocs_per_kill`.
void BM_BusyFightFrames(benchmark::State& state) {
    FreshFight fight(state.range(0) != 0);
    if (!fight.run().error().empty()) {
        state.SkipWithError(fight.run().error().c_str());
        return;
    }
    for (auto _ : state) fight.frame();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(fight.frames), benchmark::Counter::kIsRate);
    fight.report(state, "a steady fight frame");
}

// The first 20,000 frames of a fresh busy fight from its 60th, long enough for the combat log to
// fill its 400 lines and go on taking new ones in place of its oldest: the heap's allocations in
// frames without a kill, failing when there is any.
void BM_FirstFightAllocations(benchmark::State& state) {
    for (auto _ : state) {
        FreshFight fight(state.range(0) != 0);
        if (!fight.run().error().empty()) {
            state.SkipWithError(fight.run().error().c_str());
            return;
        }
        for (std::int32_t i = 0; i < 20000; ++i) fight.frame();
        state.counters["log_lines"] =
            static_cast<double>(fight.run().world().messages.channels[feed_channel::combat].size());
        fight.report(state, "a first fight");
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
// walks after him as he turns. Fails when a frame from the run's 60th allocates.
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
    // Timed from the run's 60th frame: nothing the walks and plans keep is grown ahead.
    const Item* avatar = world.objects.avatar_item();
    const std::int32_t start_x = avatar ? avatar->x : 0, start_y = avatar ? avatar->y : 0;
    std::int64_t moved = 0;
    std::int64_t walking = 0;
    const std::size_t before = heap_allocations();
    std::int64_t first_allocating_frame = 0;
    for (auto _ : state) {
        const std::size_t frame_start = heap_allocations();
        walk(1);
        if (first_allocating_frame == 0 && heap_allocations() != frame_start)
            first_allocating_frame = run.app().frame_count;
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
    state.counters["first_allocating_frame"] = static_cast<double>(first_allocating_frame);
    if (allocations != 0) {
        char message[112];
        std::snprintf(message, sizeof message,
                      "FAILED: a walk with companions allocates (%.4f a frame, first at frame %lld)",
                      state.counters["allocs_per_frame"].value, static_cast<long long>(first_allocating_frame));
        mark_failed(state, message);
    }
}

std::vector<std::uint8_t> saved_game(World& world) {
    SaveWriter out;
    world.save_game(out, "bench");
    return out.take();
}

// The game the save and map benchmarks run: the sample game (0), the game of a real game's size (1)
// or that game with twice the objects on its start map (2).
kit::SampleGameDesc game_of_size(std::int64_t size) {
    return size == 0 ? kit::sample_game() : bench::large_game(static_cast<std::size_t>(size));
}

// A save and load of the world's whole state, of the game of `game_of_size`. The goal for the game
// of a real game's size is 2 ms.
void BM_GameSaveLoad(benchmark::State& state) {
    HeadlessRun run(0, {}, game_of_size(state.range(0)));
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

// The Avatar of the large game (argument 1) or of the one twice its start map's objects (2) goes to
// another map and back, as a teleport takes him: each iteration one change of map (the goals are
// 1.5 ms and 2 ms). The other map is drawn once after each change.
void BM_LargeGameMapChange(benchmark::State& state) {
    HeadlessRun run(0, {}, game_of_size(state.range(0)));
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

// A save of the game of a real game's size and of the one with twice its start map's objects, the
// two taking turns: the time of the larger's against the smaller's (`growth`; the goal is 2.2).
void BM_GameSaveGrowth(benchmark::State& state) {
    HeadlessRun real(0, {}, game_of_size(1));
    HeadlessRun twice(0, {}, game_of_size(2));
    if (!real.error().empty() || !twice.error().empty()) {
        state.SkipWithError(!real.error().empty() ? real.error().c_str() : twice.error().c_str());
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration real_time{}, twice_time{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(saved_game(real.world()).size());
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(saved_game(twice.world()).size());
        real_time += t1 - t0;
        twice_time += Clock::now() - t1;
    }
    const double real_ms = std::chrono::duration<double, std::milli>(real_time).count();
    const double twice_ms = std::chrono::duration<double, std::milli>(twice_time).count();
    state.counters["real_ms"] = benchmark::Counter(real_ms, benchmark::Counter::kAvgIterations);
    state.counters["twice_ms"] = benchmark::Counter(twice_ms, benchmark::Counter::kAvgIterations);
    state.counters["growth"] = real_ms > 0 ? twice_ms / real_ms : 0;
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
BENCHMARK(BM_FirstFightAllocations)->ArgName("turns")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeadlessCompanionFrames)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FarViewFrames)->Arg(0)->Arg(1)->Arg(3)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameSaveLoad)->ArgName("large")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameSaveGrowth)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LargeGameMapChange)->ArgName("large")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LargeGameStartUp)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vr
