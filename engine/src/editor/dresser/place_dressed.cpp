/*
 * Turns dressed records into fixed items of a map in two passes: the first shifts, filters,
 * creates and lists them, the second enters their chunks. The second starts only when the first is
 * done, so no chunk is entered while some of its items are still unlisted.
 */
#include "editor/dresser/place_dressed.h"

#include "world/item.h"

namespace vr {

namespace {

constexpr std::int64_t kMaxZ = 255;

}  // namespace

std::vector<std::uint16_t> place_dressed_items(CurrentMap& map, const std::vector<MapRecord>& records,
                                               std::int32_t x_offset, std::int32_t y_offset,
                                               std::int32_t z_offset) {
    std::vector<std::uint16_t> ids;
    ids.reserve(records.size());
    for (const MapRecord& record : records) {
        // Sums are made in 64 bits and tested before narrowing: x 100 with offset -200 is left out
        // instead of wrapping to 65436.
        const std::int64_t x = std::int64_t{record.x} + x_offset;
        const std::int64_t y = std::int64_t{record.y} + y_offset;
        const std::int64_t z = std::int64_t{record.z} + z_offset;
        if (x < 0 || x > CurrentMap::max_grid_coordinate || y < 0 || y > CurrentMap::max_grid_coordinate ||
            z < 0 || z > kMaxZ)
            continue;
        NestedRecord placed;
        placed.record = record;
        placed.record.x = static_cast<std::uint16_t>(x);
        placed.record.y = static_cast<std::uint16_t>(y);
        placed.record.z = static_cast<std::uint8_t>(z);
        const std::uint16_t id = map.add_fixed_item(placed, item_origin::fixed_data);
        // An id of 0 means the map made no item.
        if (id == 0) continue;
        map.list_item(id, false);
        ids.push_back(id);
    }
    for (const std::uint16_t id : ids) {
        const Item* item = map.get_item(id);
        if (item) map.enter_chunk(item->x / CurrentMap::chunk_size, item->y / CurrentMap::chunk_size);
    }
    return ids;
}

}  // namespace vr
