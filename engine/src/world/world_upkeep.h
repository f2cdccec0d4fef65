#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "world/collision_queries.h"
#include "world/current_map.h"
#include "world/world_state.h"

namespace vr {

// The upkeep of the world step: the void rescue, doors closing on actors, item animation, the eggs
// and their teleports, the screen inversion, and the walks over the fast area that they make.
class WorldUpkeep : public DoorRule {
public:
    // Shapes whose door answers are cached.
    static constexpr std::size_t door_cache_size = 2048;

    VoidRescueState rescue;
    // Storage for the walks over the fast area's items that each step makes: a walk takes it and puts
    // it back, so that a steady step allocates nothing (and a nested walk just gets a fresh vector).
    std::vector<std::uint16_t> fast_area_ids;
    // Per shape: -1 not asked yet, 0 not a door, 1 a door; empty until the first question.
    mutable std::vector<std::int8_t> door_cache;

    virtual void void_rescue() = 0;
    virtual void close_doors_on_actors() = 0;
    virtual void animate_items() = 0;
    virtual void hatch_egg() = 0;
    virtual bool teleport_to_egg(std::int32_t map, std::int32_t egg) = 0;
    // Whether the item has dropped out of the world: on the map, off the grid or at the bottom with
    // nothing at all under it. Never for an item in a container or in the ether; false for no object.
    virtual bool fell_out_of_world(std::uint16_t id) const = 0;
    // The first spot near the point where the item fits, stands on an item's top and would not be a
    // bad drop: rings of 16 units out to 128, heights in steps of 8 up and down from z. None when
    // nowhere in reach or for no object.
    virtual std::optional<WorldPoint> find_ground_near(std::uint16_t id, std::int32_t x, std::int32_t y,
                                                       std::int32_t z) const = 0;
    // Whether the shape is a door: its usecode class's name holds "DOOR". Shapes past the cache
    // (2048) never are; answers are cached on first use.
    bool is_door(std::uint32_t shape) const override = 0;
    // Starts the screen inversion towards v (as a byte) x 32768 and returns the inverter's pid; with
    // the bug-fix switch on, sparks around the Avatar and two sounds instead, returning the last
    // spark's pid (0 without an Avatar).
    virtual std::uint16_t screen_invert(std::int32_t value) = 0;
    // Replaces `ids` with the ids above 255 listed in the chunks of the fast area that may step by
    // themselves (eggs, and items whose shape animates), chunk by chunk in row order and in list
    // order within a chunk; the vector's storage is reused.
    virtual void fast_area_items(std::vector<std::uint16_t>& ids) const = 0;

protected:
    WorldUpkeep() = default;
    ~WorldUpkeep() = default;
};

}  // namespace vr
