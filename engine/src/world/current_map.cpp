#include "world/current_map.h"

#include <algorithm>

#include "world/object_table.h"

namespace vr {

namespace {
constexpr std::int32_t max_grid_coordinate = 32767;
}

CurrentMap::CurrentMap(const GameData& data, ObjectTable& objects) : game_data(data), table(objects) {}

void CurrentMap::clear(std::uint32_t map) {
    map_number = map;
    for (auto& list : chunks) list.clear();
    fast.reset();
}

void CurrentMap::list_item(std::uint16_t id, bool at_front) {
    Item* item = table.find(id);
    if (!item || item->grid_cell >= 0) return;
    if (item->x < 0 || item->y < 0 || item->x > max_grid_coordinate || item->y > max_grid_coordinate) return;
    const std::int32_t cell = (item->y / chunk_size) * chunks_per_side + item->x / chunk_size;
    auto& list = chunks[static_cast<std::size_t>(cell)];
    if (at_front)
        list.insert(list.begin(), id);
    else
        list.push_back(id);
    item->grid_cell = cell;
    item->ext_flags |= item_ext_flag::listed;
}

void CurrentMap::unlist_item(std::uint16_t id) {
    Item* item = table.find(id);
    if (!item || item->grid_cell < 0 || item->grid_cell >= chunk_count) return;
    auto& list = chunks[static_cast<std::size_t>(item->grid_cell)];
    if (auto it = std::find(list.begin(), list.end(), id); it != list.end()) list.erase(it);
    item->grid_cell = -1;
    item->ext_flags &= static_cast<std::uint16_t>(~item_ext_flag::listed);
}

const std::vector<std::uint16_t>& CurrentMap::chunk(std::int32_t cx, std::int32_t cy) const {
    static const std::vector<std::uint16_t> none;
    if (cx < 0 || cy < 0 || cx >= chunks_per_side || cy >= chunks_per_side) return none;
    return chunks[static_cast<std::size_t>(cy * chunks_per_side + cx)];
}

bool CurrentMap::in_fast_area(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x > max_grid_coordinate || y > max_grid_coordinate) return false;
    return fast.test(static_cast<std::size_t>((y / chunk_size) * chunks_per_side + x / chunk_size));
}

void CurrentMap::update_fast_area(WorldPoint from, WorldPoint to, std::int32_t view_width,
                                  std::int32_t view_height) {
    last_fast_area_request = {from, to, view_width, view_height};
    ++fast_area_updates;
}

}  // namespace vr

namespace vr {

std::int32_t direction_of(std::int32_t dx, std::int32_t dy) {
    if (dx == 0) return dy > 0 ? 4 : (dy < 0 ? 0 : 1);
    // Slopes of about tan 22.5 and tan 67.5 degrees, in 1024ths.
    constexpr std::int64_t shallow = 424;
    constexpr std::int64_t steep = 2472;
    std::int64_t r = static_cast<std::int64_t>(dy) * 1024 / dx;
    if (r < 0) r = -r;
    if (r <= shallow) return dx > 0 ? 2 : 6;
    if (r <= steep) {
        if (dx > 0) return dy > 0 ? 3 : 1;
        return dy > 0 ? 5 : 7;
    }
    return dy > 0 ? 4 : 0;
}

WorldPoint direction_step(std::int32_t direction) {
    static constexpr std::int32_t steps[8][2] = {{0, -1}, {1, -1}, {1, 0},  {1, 1},
                                                 {0, 1},  {-1, 1}, {-1, 0}, {-1, -1}};
    const auto& s = steps[direction & 7];
    return {s[0], s[1], 0};
}

}  // namespace vr
