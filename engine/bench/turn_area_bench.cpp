// The reachable area of a combatant's turn: every spot it can walk to within its 300 units, searched
// through the animation tracker. On an open floor the walk budget ends the search (about 1500 spots:
// one level holds far fewer than the cap of 6000, which only several walkable levels over each other
// could fill); in a room strewn with crates and posts every step also tests the clutter. Reported are
// the spots found and the milliseconds one search takes. The fight benchmark plays a whole turn-based
// fight of the fight sample through the program (two ghouls come in, the AI plays every side) and
// reports its longest frame, the moments foes choose where to move included. Run a Release build for
// figures.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "combat/turn_combat.h"
#include "gamedata/game_data.h"
#include "kit/shape_flags.h"
#include "samples/anim_writer.h"
#include "samples/sample_fight.h"
#include "samples/temp_dir.h"
#include "shell/app.h"
#include "shell/main_loop.h"
#include "shell/startup.h"
#include "world/actor.h"
#include "world/world.h"

namespace vr {
namespace {

enum Shape : std::uint16_t {
    fighter = 1,  // 64 x 64 x 40
    tile = 2,     // floor, 128 x 128
    crate = 3,    // 32 x 32 x 8, stood on and stepped over
    post = 4,     // 32 x 32 x 64, only walked round
};

constexpr std::uint8_t blocks = 0x02;
constexpr std::uint8_t supports = 0x08;
constexpr std::int32_t origin = 2048;
constexpr std::int32_t side = 1536;  // of the floor, centred on the fighter

using kit::set_shape;

// A bare world with a floor round the fighter (the Avatar, id 1) and the fight's rules over it.
struct Floor {
    GameData data;
    std::unique_ptr<World> world;
    std::unique_ptr<TurnCombat> turns;

    explicit Floor(std::int32_t clutter) {
        set_shape(data, fighter, blocks, 2, 2, 5);
        set_shape(data, tile, blocks | supports, 4, 4, 0);
        set_shape(data, crate, blocks | supports, 1, 1, 1);
        set_shape(data, post, blocks, 1, 1, 8);
        kit::AnimDataDesc anim;
        anim.shapes[fighter].actions[0] = kit::ground_walk(4, 4);  // walk: 64 units
        anim.shapes[fighter].actions[2] = kit::ground_walk(1, 0);  // stand
        if (!data.anim.load(kit::anim_bytes(anim))) throw std::runtime_error("anim data");
        world = std::make_unique<World>(data);
        auto avatar = std::make_unique<Actor>();
        avatar->shape = fighter;
        world->objects.assign_id(1, std::move(avatar));
        for (std::int32_t y = 128; y <= side; y += 128)
            for (std::int32_t x = 128; x <= side; x += 128) place(tile, origin + x, origin + y, 0);
        // Crates and posts scattered round the fighter, leaving its own place free.
        std::mt19937 rng(11);
        const std::int32_t centre = origin + side / 2;
        for (std::int32_t i = 0; i < clutter; ++i) {
            const std::int32_t x = centre - 320 + static_cast<std::int32_t>(rng() % 640);
            const std::int32_t y = centre - 320 + static_cast<std::int32_t>(rng() % 640);
            if (std::abs(x - centre) < 96 && std::abs(y - centre) < 96) continue;
            place(i % 8 == 0 ? post : crate, x, y, 8 * static_cast<std::int32_t>(rng() % 2));
        }
        world->move_item(1, centre, centre, 0, false);
        turns = std::make_unique<TurnCombat>(*world, *world, *world, *world, *world, *world, world->talk,
                                             *world, *world);
    }
    void place(std::uint16_t shape, std::int32_t x, std::int32_t y, std::int32_t z) {
        world->move_item(world->create_item(shape, 0), x, y, z, false);
    }
};

// The game logs a line at every search; the benchmark prints its own figures, so the log goes
// nowhere while one runs.
class QuietLog {
public:
    QuietLog() {
        std::fflush(stderr);
        if (m_null >= 0) dup2(m_null, STDERR_FILENO);
    }
    ~QuietLog() {
        std::fflush(stderr);
        if (m_kept >= 0) dup2(m_kept, STDERR_FILENO);
        if (m_kept >= 0) close(m_kept);
        if (m_null >= 0) close(m_null);
    }
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;

private:
    int m_kept = dup(STDERR_FILENO);
    int m_null = open("/dev/null", O_WRONLY);
};

void search(benchmark::State& state, std::int32_t clutter) {
    Floor floor(clutter);
    double total_ms = 0;
    {
        const QuietLog quiet;
        for (auto _ : state) {
            floor.turns->build_area(1);
            total_ms += floor.turns->area.last_ms;
        }
    }
    state.counters["spots"] = static_cast<double>(floor.turns->area.spots.size());
    state.counters["area_ms"] = total_ms / static_cast<double>(state.iterations());
}

void BM_TurnAreaOpenFloor(benchmark::State& state) {
    search(state, 0);
}
BENCHMARK(BM_TurnAreaOpenFloor)->Unit(benchmark::kMillisecond);

void BM_TurnAreaClutteredRoom(benchmark::State& state) {
    search(state, 600);
}
BENCHMARK(BM_TurnAreaClutteredRoom)->Unit(benchmark::kMillisecond);

// Two ghouls come in left and right of the Avatar, which takes up combat mode; the AI plays every
// turn (the program's own `--auto-ui`) until the fight is decided.
constexpr const char* ghouls_come = "5:spawn:119,256,0;5:spawn:119,-256,0;6:key:c;7:keyup:c";
constexpr std::int32_t fight_frames = 1500;

void BM_TurnFightFrames(benchmark::State& state) {
    const kit::TempDir folder;
    const std::string game = (folder.path() / "fight").string();
    std::string error;
    if (!kit::write_game_files(game, kit::game_files(kit::sample_fight()), error)) {
        state.SkipWithError(("fight sample: " + error).c_str());
        return;
    }
    const std::string saves = (folder.path() / "saves").string();
    const std::string config = (folder.path() / "voren.cfg").string();
    const std::string shot = (folder.path() / "shot.png").string();
    const std::string frames = std::to_string(fight_frames);
    double longest = 0, total = 0;
    std::int64_t played = 0;
    for (auto _ : state) {
        const QuietLog quiet;
        App app;
        std::vector<const char*> argv{"voren",      "--game",  game.c_str(), "--saves",   saves.c_str(),
                                      "--config",   config.c_str(), "--skip-opening", "--auto-ui",
                                      "--combat",   "turn",    "--play",     ghouls_come, "--frames",
                                      frames.c_str(), "--screenshot", shot.c_str()};
        if (start_up(app, static_cast<int>(argv.size()), argv.data())) {
            state.SkipWithError("the fight sample did not start");
            return;
        }
        // Headless; with no file to write, each loop below just ends on its frame.
        app.options.screenshot.clear();
        while (app.frame_count < fight_frames) {
            app.quit = false;
            app.options.frames = app.frame_count + 1;
            const auto t0 = std::chrono::steady_clock::now();
            const std::int32_t before = app.frame_count;
            run_main_loop(app);
            if (app.frame_count == before) break;  // the run has ended
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            longest = std::max(longest, ms);
            total += ms;
            ++played;
        }
    }
    state.counters["frames"] = static_cast<double>(played) / static_cast<double>(state.iterations());
    state.counters["mean_frame_ms"] = total / static_cast<double>(std::max<std::int64_t>(played, 1));
    state.counters["longest_frame_ms"] = longest;
}
BENCHMARK(BM_TurnFightFrames)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace vr
