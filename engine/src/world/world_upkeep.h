#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "world/collision_queries.h"
#include "world/current_map.h"
#include "world/world_state.h"

namespace vr {

class Actor;
class WorldFeatures;
class WorldMap;
class WorldObjects;
class WorldProcesses;
class WorldScreen;
class WorldStitch;
class WorldTalk;

// The upkeep of the world step: the void rescue, doors closing on actors, item animation, the eggs
// and their teleports, the screen inversion, and the walks over the fast area that they make. It is
// also the door rule the collision queries ask. The world holds one, built over what the upkeep
// reaches: the objects (their moves and events), the maps (the change of map a teleport makes), the
// collision queries (firm ground, doors that block), the processes (the kernel, the factory and the
// generator), the features (the sounds), the screen (the inversion), the talk (whose stasis holds
// the Avatar) and the stitched world (teleports across a seam). Those outlive it.
class WorldUpkeep final : public DoorRule {
public:
    // Shapes whose door answers are cached.
    static constexpr std::size_t door_cache_size = 2048;

    WorldUpkeep(WorldObjects& objects, WorldMap& map, const Collision& collision, WorldProcesses& processes,
                WorldFeatures& features, WorldScreen& screen, const WorldTalk& talk, WorldStitch& stitch);
    WorldUpkeep(const WorldUpkeep&) = delete;
    WorldUpkeep& operator=(const WorldUpkeep&) = delete;

    VoidRescueState rescue;
    // Storage for the walks over the fast area's items that each step makes: a walk takes it and puts
    // it back, so that a steady step allocates nothing (and a nested walk just gets a fresh vector).
    std::vector<std::uint16_t> fast_area_ids;
    // Per shape: -1 not asked yet, 0 not a door, 1 a door; empty until the first question.
    mutable std::vector<std::int8_t> door_cache;

    // A door as a character's last door check saw it.
    struct SeenDoor {
        std::uint16_t id = 0, shape = 0, frame = 0, flags = 0, ext_flags = 0, quality = 0;
        std::int32_t x = 0, y = 0, z = 0;
    };
    // What a character's door check found it free of a door with, so that the next steps check it
    // again only when something it looked at may have changed: the character as it stood, the lists
    // of the chunks round it, the shapes changed in place, and every door in those chunks.
    struct DoorWatch {
        static constexpr std::size_t most_doors = 8;
        bool valid = false;
        std::int32_t x = 0, y = 0, z = 0;
        std::uint16_t shape = 0, flags = 0, ext_flags = 0;
        bool noclip = false;
        std::uint64_t shape_epoch = 0;
        std::int32_t cx0 = 0, cx1 = 0, cy0 = 0, cy1 = 0;
        std::uint64_t list_changes = 0;
        std::uint8_t door_count = 0;
        std::array<SeenDoor, most_doors> doors{};
    };
    // One a character id, 1 to 255 (0 unused).
    std::vector<DoorWatch> door_watches;

    void void_rescue();
    void close_doors_on_actors();
    void animate_items();
    void hatch_egg();
    // Sends the Avatar to the destination egg numbered `egg` on map `map`, which becomes the current
    // map. False, with the Avatar left where it was, without an Avatar, when the map cannot be
    // entered or when it has no such egg.
    bool teleport_to_egg(std::int32_t map, std::int32_t egg);
    // Whether the item has dropped out of the world: on the map, off the grid or at the bottom with
    // nothing at all under it. Never for an item in a container or in the ether; false for no object.
    bool fell_out_of_world(std::uint16_t id) const;
    // Whether the item, on the map, stands over nothing this game's shapes make: off the grid, or
    // with no item at any height under it. False for no object and for an item in a container.
    bool over_nothing(std::uint16_t id) const;
    // The first spot near the point where the item fits, stands on an item's top and would not be a
    // bad drop: rings of 16 units out to 128, heights in steps of 8 up and down from z. None when
    // nowhere in reach or for no object.
    std::optional<WorldPoint> find_ground_near(std::uint16_t id, std::int32_t x, std::int32_t y,
                                               std::int32_t z) const;
    // Whether the shape is a door: its usecode class's name holds "DOOR". Shapes past the cache
    // (2048) never are; answers are cached on first use.
    bool is_door(std::uint32_t shape) const override;
    // Starts the screen inversion towards v (as a byte) x 32768 and returns the inverter's pid; with
    // the bug-fix switch on, sparks around the Avatar and two sounds instead, returning the last
    // spark's pid (0 without an Avatar).
    std::uint16_t screen_invert(std::int32_t value);
    // Replaces `ids` with the ids above 255 listed in the chunks of the fast area that may step by
    // themselves (eggs, and items whose shape animates), chunk by chunk in row order and in list
    // order within a chunk; the vector's storage is reused.
    void fast_area_items(std::vector<std::uint16_t>& ids) const;

private:
    // Notes in `watch` what the character's door check, which found it free, looked at.
    void watch_for_doors(DoorWatch& watch, const Actor& actor, const ItemBox& box, bool noclip) const;

    WorldObjects& m_objects;
    WorldMap& m_map;
    const Collision& m_collision;
    WorldProcesses& m_processes;
    WorldFeatures& m_features;
    WorldScreen& m_screen;
    const WorldTalk& m_talk;
    WorldStitch& m_stitch;
};

}  // namespace vr
