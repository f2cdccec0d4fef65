// The search for a spot at the screen's edge where a far companion joins a starting fight: 192
// candidates around the Avatar, best first, each tried at six heights with a scan of the ground,
// the hazards and a path to the Avatar. On an open floor the first candidate serves; with the
// Avatar on a slab in a moat every candidate on the floor fails its path test, which is the most a
// search can cost. Reported are the path tests made and the milliseconds one search takes. Run a
// Release build for figures.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "combat/turn_combat.h"
#include "gamedata/game_data.h"
#include "samples/anim_writer.h"
#include "shape_flags.h"
#include "world/actor.h"
#include "world/world.h"

namespace vr {
namespace {

enum Shape : std::uint16_t {
    fighter = 1,  // 64 x 64 x 40
    tile = 2,     // floor, 128 x 128
    slab = 4,     // floor, 64 x 64
};

constexpr std::uint8_t blocks = 0x02;
constexpr std::uint8_t supports = 0x08;
constexpr std::int32_t origin = 2048;
constexpr std::int32_t side = 1536;  // of the floor, centred on the Avatar
constexpr std::uint16_t companion = 2;
// The floor lies this high, so that the moat is a drop no walk climbs back out of.
constexpr std::int32_t height = 64;

using bench::set_shape;

// A raised floor round the Avatar (id 1) with a companion standing far off it; `apart` puts the
// Avatar on a slab of its own size in a moat.
struct Field {
    GameData data;
    std::unique_ptr<World> world;
    std::unique_ptr<TurnCombat> turns;
    std::int32_t centre = origin + side / 2;

    explicit Field(bool apart) {
        set_shape(data, fighter, blocks, 2, 2, 5);
        set_shape(data, tile, blocks | supports, 4, 4, 0);
        set_shape(data, slab, blocks | supports, 2, 2, 0);
        kit::AnimDataDesc anim;
        anim.shapes[fighter].actions[0] = kit::ground_walk(4, 4);
        anim.shapes[fighter].actions[2] = kit::ground_walk(1, 0);
        if (!data.anim.load(kit::anim_bytes(anim))) throw std::runtime_error("anim data");
        world = std::make_unique<World>(data);
        for (const std::uint16_t id : {std::uint16_t{1}, companion}) {
            auto a = std::make_unique<Actor>();
            a->shape = fighter;
            world->objects.assign_id(id, std::move(a));
        }
        for (std::int32_t y = 128; y <= side; y += 128)
            for (std::int32_t x = 128; x <= side; x += 128)
                if (!apart || std::abs(origin + x - centre) > 128 || std::abs(origin + y - centre) > 128)
                    place(tile, origin + x, origin + y, height);
        if (apart) place(slab, centre, centre, height);
        world->move_item(1, centre, centre, height, false);
        world->move_item(companion, origin + 160, origin + 160, height, false);
        turns = std::make_unique<TurnCombat>(*world);
    }
    void place(std::uint16_t shape, std::int32_t x, std::int32_t y, std::int32_t z) {
        world->move_item(world->create_item(shape, 0), x, y, z, false);
    }
};

void search(benchmark::State& state, bool apart) {
    Field field(apart);
    const Actor& avatar = *field.world->objects.find(1)->as_actor();
    const std::vector<std::uint16_t> foes;
    const std::vector<std::pair<std::int32_t, std::int32_t>> placed;
    std::int32_t paths = 0;
    bool found = false;
    for (auto _ : state) {
        const std::vector<EdgeCandidate> candidates =
            edge_candidates(field.turns->edge_radii(), -0.7, -0.7, 0.0, 0.0);
        const std::optional<EdgeSpot> spot =
            field.turns->find_edge_spot(companion, avatar, candidates, foes, placed, &paths);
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
