#pragma once
#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

#include "world/item.h"

namespace vr {

class GameData;
class MapHooks;
class ObjectTable;

// A point in world units.
struct WorldPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    bool operator==(const WorldPoint&) const = default;
};

// The loaded map as a grid of 64 x 64 chunks of 512 x 512 world units, each a list of the object ids
// lying in it, and the fast-area mask around the view.
//
// This is the grid only: the map loading, the fast-area passes with their enter and leave events,
// globs and roofs are not here yet; update_fast_area just remembers what it was asked.
class CurrentMap {
public:
    static constexpr std::int32_t chunk_size = 512;
    static constexpr std::int32_t chunks_per_side = 64;
    static constexpr std::int32_t chunk_count = chunks_per_side * chunks_per_side;

    // The World's form: over a shared table, with no hooks until the World sets them.
    CurrentMap(const GameData& game_data, ObjectTable& table);
    CurrentMap(const CurrentMap&) = delete;
    CurrentMap& operator=(const CurrentMap&) = delete;

    // Sets the map number, empties every chunk list and clears the fast mask; objects stay.
    void clear(std::uint32_t map);

    // Puts an item into its chunk's list (front or end). Nothing when the id has no object, it is
    // already listed, its x is negative or x or y is above 32767.
    void list_item(std::uint16_t id, bool at_front);
    // Takes a listed item out of its chunk's list.
    void unlist_item(std::uint16_t id);

    // The ids listed in chunk (cx, cy); an empty list outside the grid.
    const std::vector<std::uint16_t>& chunk(std::int32_t cx, std::int32_t cy) const;

    // Whether the chunk holding (x, y) is in the fast area; false off the grid.
    bool in_fast_area(std::int32_t x, std::int32_t y) const;
    // Moves the fast area from around `from` to around `to` for a view of the given size.
    void update_fast_area(WorldPoint from, WorldPoint to, std::int32_t view_width, std::int32_t view_height);

    const GameData& game_data;
    ObjectTable& table;
    MapHooks* hooks = nullptr;
    std::uint32_t map_number = 0;
    std::array<std::vector<std::uint16_t>, chunk_count> chunks;
    std::bitset<chunk_count> fast;

    // The arguments of the last update_fast_area call, and how many calls there were.
    struct FastAreaRequest {
        WorldPoint from;
        WorldPoint to;
        std::int32_t width = 0;
        std::int32_t height = 0;
    };
    FastAreaRequest last_fast_area_request;
    std::uint64_t fast_area_updates = 0;
};

}  // namespace vr

namespace vr {

// The eight-way direction of a vector: 0 = -y, 2 = +x, 4 = +y, 6 = -x, odd numbers the diagonals.
// (0, 0) gives 1.
std::int32_t direction_of(std::int32_t dx, std::int32_t dy);

// The unit step (x, y) of a direction 0..7 (taken modulo 8).
WorldPoint direction_step(std::int32_t direction);

}  // namespace vr
