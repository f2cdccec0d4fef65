// The reachable area of a combatant's turn: every spot it can walk to within its 300 units, searched
// through the animation tracker. On an open floor the walk budget ends the search (about 1500 spots:
// one level holds far fewer than the cap of 6000, which only several walkable levels over each other
// could fill); in a room strewn with crates and posts every step also tests the clutter. Reported are
// the spots found and the milliseconds one search takes. Run a Release build for figures.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <stdexcept>

#include "combat/turn_combat.h"
#include "gamedata/game_data.h"
#include "samples/anim_writer.h"
#include "kit/shape_flags.h"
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
        turns = std::make_unique<TurnCombat>(*world);
    }
    void place(std::uint16_t shape, std::int32_t x, std::int32_t y, std::int32_t z) {
        world->move_item(world->create_item(shape, 0), x, y, z, false);
    }
};

void search(benchmark::State& state, std::int32_t clutter) {
    Floor floor(clutter);
    // The search logs its size and time once a search; the benchmark prints its own figures, so
    // the log goes nowhere while it runs.
    std::fflush(stderr);
    const int kept = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDERR_FILENO);
    double total_ms = 0;
    for (auto _ : state) {
        floor.turns->build_area(1);
        total_ms += floor.turns->last_area_ms;
    }
    std::fflush(stderr);
    if (kept >= 0) dup2(kept, STDERR_FILENO);
    if (kept >= 0) close(kept);
    if (null >= 0) close(null);
    state.counters["spots"] = static_cast<double>(floor.turns->area_spots.size());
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

}  // namespace
}  // namespace vr
