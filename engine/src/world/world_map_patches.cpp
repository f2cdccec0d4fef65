// Keeps the current map in line with the map patches while playing.
#include <algorithm>

#include "gamedata/game_data.h"
#include "world/item_list.h"
#include "world/map_patches.h"
#include "world/world.h"

namespace vr {

namespace {

bool is_at(const Item& item, std::uint16_t shape, std::uint16_t frame, std::int32_t x, std::int32_t y,
           std::int32_t z) {
    return item.parent == 0 && item.grid_cell >= 0 && item.shape == shape && item.frame == frame &&
           item.x == x && item.y == y && item.z == z;
}

}  // namespace

void World::apply_map_patches() {
    const std::uint32_t m = map.map_number;
    // The ids of the listed items; looked up afresh for each patch item, so that an added item and a
    // removed one are never mistaken for each other.
    auto find_on_map = [this](std::uint16_t shape, std::uint16_t frame, std::int32_t x, std::int32_t y,
                              std::int32_t z) -> std::uint16_t {
        const std::int32_t cx = x / CurrentMap::chunk_size, cy = y / CurrentMap::chunk_size;
        for (std::uint16_t id : map.chunk(cx, cy))
            if (const Item* item = objects.find(id); item && is_at(*item, shape, frame, x, y, z)) return id;
        return 0;
    };
    for (const MapPatch& patch : map_patches()) {
        if (patch.map != m) continue;
        const bool on = patch.enabled();
        std::vector<MapRecord> missing;
        for (const MapRecord& r : patch.items) {
            const std::uint16_t found = find_on_map(r.shape, r.frame, r.x, r.y, r.z);
            if (on && found == 0) missing.push_back(r);
            if (!on && found != 0) destroy_item(found);
        }
        if (!missing.empty()) {
            std::vector<NestedRecord> nested;
            for (const MapRecord& r : missing) nested.push_back({r, -1});
            map.load_items(nested, item_origin::fixed_data);
        }
        for (const MapMove& move : patch.moves) {
            const WorldPoint from =
                on ? WorldPoint{move.x, move.y, move.z} : WorldPoint{move.to_x, move.to_y, move.to_z};
            const WorldPoint to =
                on ? WorldPoint{move.to_x, move.to_y, move.to_z} : WorldPoint{move.x, move.y, move.z};
            if (const std::uint16_t id = find_on_map(move.shape, move.frame, from.x, from.y, from.z))
                move_item(id, to.x, to.y, to.z, false);
        }
    }
}

}  // namespace vr
