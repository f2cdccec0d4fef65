#pragma once
// A raised square floor with the Avatar (id 1) in its middle and a companion (id 2) in a corner, for
// the search that brings companions into a turn-based fight. `apart` leaves the Avatar on a slab of
// his own size in a moat: the floor lies high enough that no walk climbs back out of it.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "combat/turn_combat.h"
#include "gamedata/game_data.h"
#include "kit/shape_flags.h"
#include "samples/anim_writer.h"
#include "world/actor.h"
#include "world/world.h"

namespace vr::kit {

struct MoatField {
    enum Shape : std::uint16_t {
        fighter = 1,  // 64 x 64 x 40
        tile = 2,     // floor, 128 x 128
        slab = 4,     // floor, 64 x 64
    };
    static constexpr std::uint8_t blocks = 0x02;
    static constexpr std::uint8_t supports = 0x08;
    static constexpr std::int32_t origin = 2048;
    static constexpr std::int32_t height = 64;
    static constexpr std::uint16_t companion = 2, foe = 3;

    GameData data;
    std::unique_ptr<World> world;
    std::unique_ptr<TurnCombat> turns;
    std::int32_t side;
    std::int32_t centre;

    // A foe (id 3) stands at `foe_at` (offsets from the origin) when given.
    MoatField(bool apart, std::int32_t floor_side,
              std::optional<std::pair<std::int32_t, std::int32_t>> foe_at = std::nullopt)
        : side(floor_side), centre(origin + floor_side / 2) {
        set_shape(data, fighter, blocks, 2, 2, 5);
        set_shape(data, tile, blocks | supports, 4, 4, 0);
        set_shape(data, slab, blocks | supports, 2, 2, 0);
        AnimDataDesc anim;
        anim.shapes[fighter].actions[0] = ground_walk(4, 4);
        anim.shapes[fighter].actions[2] = ground_walk(1, 0);
        if (!data.anim.load(anim_bytes(anim))) throw std::runtime_error("anim data");
        world = std::make_unique<World>(data);
        add_fighter(1);
        add_fighter(companion);
        if (foe_at) add_fighter(foe);
        for (std::int32_t y = 128; y <= side; y += 128)
            for (std::int32_t x = 128; x <= side; x += 128)
                if (!apart || std::abs(origin + x - centre) > 128 || std::abs(origin + y - centre) > 128)
                    place(tile, origin + x, origin + y, height);
        if (apart) place(slab, centre, centre, height);
        world->move_item(1, centre, centre, height, false);
        world->move_item(companion, origin + 160, origin + 160, height, false);
        if (foe_at) world->move_item(foe, origin + foe_at->first, origin + foe_at->second, height, false);
        turns = std::make_unique<TurnCombat>(*world, *world, *world, *world, *world, *world, world->talk,
                                             *world, *world);
    }

    const Actor& avatar() const { return *world->objects.avatar_item()->as_actor(); }

private:
    void add_fighter(std::uint16_t id) {
        auto a = std::make_unique<Actor>();
        a->shape = fighter;
        world->objects.assign_id(id, std::move(a));
    }
    void place(std::uint16_t shape, std::int32_t x, std::int32_t y, std::int32_t z) {
        world->move_item(world->create_item(shape, 0), x, y, z, false);
    }
};

}  // namespace vr::kit
