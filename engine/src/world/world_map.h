#pragma once
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "world/current_map.h"
#include "world/map_record.h"
#include "world/world_state.h"

namespace vr {

class GameData;
class ObjectTable;

// The world's maps: the current map with its grid, the saved item lists of the others, the changes
// from one to another, teleports, a new game and the game clock.
class WorldMap {
public:
    // Maps whose saved item lists the world keeps.
    static constexpr std::size_t map_count = 256;
    // The highest height of the world; x and y run to CurrentMap::max_grid_coordinate.
    static constexpr std::int32_t max_height = 255;

    CurrentMap map;
    std::vector<std::vector<NestedRecord>> saved_items = std::vector<std::vector<NestedRecord>>(map_count);
    std::set<std::int32_t> visited_maps;
    // The centre of the fast area, once there is one.
    WorldPoint fast_center;
    bool fast_center_valid = false;
    bool arrived_by_teleport = false;
    // The start-up sequence of a new game: how far it has come, and its steps.
    std::int32_t startup_done = 0;
    std::vector<StartupEntry> startup_list;

    // Resets the world and starts a new game from the game data.
    virtual void new_game() = 0;
    // Fills the (cleared) current map with map m's fixed items and saved list, patches it, and with
    // events sends the load and schedule events.
    virtual void load_map_items(std::uint32_t map, bool with_events) = 0;
    // Moves the current map's movable items into its saved list and out of the table.
    virtual void save_map_items() = 0;
    // True when map m is (now) the current map; false when it has no items at all.
    virtual bool change_map(std::uint32_t map) = 0;
    // Whether the point lies within the world: x and y 0 to 32767, z 0 to 255, a map below map_count.
    static bool in_bounds(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t map);
    // Moves an actor; for the Avatar onto another map, the map changes with it.
    virtual void teleport_npc(std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t z,
                              std::uint32_t map) = 0;
    // Brings the current map in line with the map patches (world_map_patches.cpp).
    virtual void apply_map_patches() = 0;

protected:
    WorldMap(const GameData& data, ObjectTable& objects) : map(data, objects) {}
    ~WorldMap() = default;
};

}  // namespace vr
