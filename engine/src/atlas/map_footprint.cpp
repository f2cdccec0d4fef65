/*
 * Builds footprints in steps: footprint_maps picks the maps with data, map_items merges a map's
 * two item lists, and the constructor feeds those items and the characters through add before it
 * calls update_median. add keeps the bit mask, chunk count, box and z counts in step, so a
 * position should enter only through it.
 */
#include "atlas/map_footprint.h"

#include <algorithm>

#include "gamedata/game_data.h"
#include "world/current_map.h"
#include "world/item_list.h"
#include "world/map_patches.h"

namespace vr {

namespace {

constexpr std::uint32_t grid_limit = 32768;

}  // namespace

MapFootprint::MapFootprint(const GameData& game_data, std::uint32_t map_number) : map(map_number) {
    for (const MapRecord& r : map_items(game_data, map_number)) add(r.x, r.y, r.z);
    for (const NpcRecord& npc : game_data.npcs)
        if (npc.map_num == map_number && npc.number != 0) add(npc.x, npc.y, npc.z);
    update_median();
}

void MapFootprint::add(std::uint32_t x, std::uint32_t y, std::int32_t z) {
    // Keeps the index below inside the 4096 entries; a negative position converted to unsigned is
    // huge and is dropped here too.
    if (x >= grid_limit || y >= grid_limit) return;
    const auto cx = static_cast<std::int32_t>(x / chunk_size);
    const auto cy = static_cast<std::int32_t>(y / chunk_size);
    std::uint16_t& count = counts[static_cast<std::size_t>(cx + chunks_per_side * cy)];
    if (count < max_count) ++count;
    if (!(occupied[cy] >> cx & 1)) {
        occupied[cy] |= std::uint64_t{1} << cx;
        ++chunk_count;
    }
    min_cx = std::min(min_cx, cx);
    min_cy = std::min(min_cy, cy);
    max_cx = std::max(max_cx, cx);
    max_cy = std::max(max_cy, cy);
    ++m_z_counts[static_cast<std::size_t>(std::clamp(z, 0, 255))];
}

void MapFootprint::update_median() {
    std::uint64_t total = 0;
    for (std::uint32_t n : m_z_counts) total += n;
    if (total == 0) return;
    std::uint64_t seen = 0;
    for (std::size_t z = 0; z < m_z_counts.size(); ++z) {
        seen += m_z_counts[z];
        // With the z values 0, 0, 8, 8 the total is 4: after z 0 seen is 2, which is not above 2,
        // so the result is 8.
        if (seen > total / 2) {
            median_z = static_cast<std::int32_t>(z);
            return;
        }
    }
}

std::vector<MapRecord> map_items(const GameData& game_data, std::uint32_t map) {
    std::vector<MapRecord> items = read_item_list(game_data.fixed, map);
    if (!items.empty()) check_fixed_dat(map, items);
    std::vector<MapRecord> movable = read_item_list(game_data.nonfixed, map);
    if (movable.empty()) return items;
    named_spots_apply(map, movable);
    // Nesting needs the whole movable list to tell contents from items on the map; only the
    // latter, with a negative container, are kept.
    for (const NestedRecord& nested : nest_item_list(movable, game_data.type_flags))
        if (nested.container < 0) items.push_back(nested.record);
    return items;
}

std::vector<std::uint32_t> footprint_maps(const GameData& game_data) {
    std::vector<std::uint32_t> maps;
    for (std::uint32_t map = 1; map < game_data.fixed.count(); ++map)
        if (game_data.fixed.entry(map).size() >= map_record_size) maps.push_back(map);
    return maps;
}

std::vector<MapFootprint> all_map_footprints(const GameData& game_data) {
    std::vector<MapFootprint> out;
    for (std::uint32_t map : footprint_maps(game_data)) {
        MapFootprint footprint(game_data, map);
        // A map can pass the size test and still have its positions off the grid, which leaves no
        // chunk.
        if (footprint.chunk_count > 0) out.push_back(std::move(footprint));
    }
    return out;
}

}  // namespace vr
