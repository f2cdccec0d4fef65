#include "world/current_map_view.h"

#include "gamedata/game_data.h"
#include "world/current_map.h"
#include "world/object_table.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

namespace vr {

namespace {

// Quotients rounded down and up, for bounds that may be negative.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0);
}

std::int64_t ceil_div(std::int64_t a, std::int64_t b) {
    return -floor_div(-a, b);
}

PlacedItem placed_of(const Item& item) {
    PlacedItem placed;
    placed.objid = item.objid;
    placed.shape = item.shape;
    placed.frame = item.frame;
    placed.flags = item.flags;
    placed.ext_flags = item.ext_flags;
    placed.x = item.x;
    placed.y = item.y;
    placed.z = item.z;
    return placed;
}

}  // namespace

void CurrentMapView::collect(std::vector<PlacedItem>& out) const {
    // The chunk lists lie row by row from chunk y 0, each row from chunk x 0: the order to collect in.
    for (const std::vector<std::uint16_t>& chunk : m_map.chunks) collect_chunk(chunk, out);
}

void CurrentMapView::collect_in(std::vector<PlacedItem>& out, const ViewWindow& window) const {
    constexpr std::int32_t side = CurrentMap::chunks_per_side;
    // A chunk's items lie at x from 512 cx to 512 cx + 511 and likewise in y, so their anchors lie at
    // screen x from 128 (cx - cy) - 127 to 128 (cx - cy) + 127 and at screen y from
    // 64 (cx + cy) - highest_z to 64 (cx + cy) + 126 - lowest_z. In each row, the chunks whose
    // ranges meet the window's are a run of columns.
    constexpr std::int64_t step_x = CurrentMap::chunk_size / 4, step_y = CurrentMap::chunk_size / 8;
    std::array<std::uint64_t, side> columns{};
    const std::int64_t diff_low = ceil_div(window.x0 - (step_x - 1), step_x);
    const std::int64_t diff_high = floor_div(window.x1 + (step_x - 1), step_x);
    const std::int64_t sum_low = ceil_div(window.y0 - 2 * (step_y - 1) + lowest_z, step_y);
    const std::int64_t sum_high = floor_div(window.y1 + highest_z, step_y);
    for (std::int64_t cy = 0; cy < side; ++cy) {
        const std::int64_t low = std::max({std::int64_t{0}, cy + diff_low, sum_low - cy});
        const std::int64_t high = std::min({std::int64_t{side - 1}, cy + diff_high, sum_high - cy});
        if (low > high) continue;
        const std::uint64_t up_to_high =
            high == side - 1 ? ~std::uint64_t{0} : (std::uint64_t{1} << (high + 1)) - 1;
        columns[static_cast<std::size_t>(cy)] = up_to_high & ~((std::uint64_t{1} << low) - 1);
    }
    if (window.all_characters) {
        for (std::uint32_t id = 1; id <= ObjectTable::last_actor_id; ++id) {
            const Item* character = m_map.actor_of(id);
            if (!character || character->grid_cell < 0 || character->grid_cell >= CurrentMap::chunk_count)
                continue;
            columns[static_cast<std::size_t>(character->grid_cell / side)] |=
                std::uint64_t{1} << (character->grid_cell % side);
        }
    }
    // Within those chunks, the items whose anchors lie in the window (characters wherever they are,
    // when the window asks for them), tested as they are copied.
    const std::uint32_t last_free_id = window.all_characters ? ObjectTable::last_actor_id : 0;
    const auto inside = [&](const Item& p) -> bool {
        if (p.objid <= last_free_id) return true;
        const std::int64_t sx = std::int64_t{p.x / 4} - p.y / 4;
        const std::int64_t sy = std::int64_t{p.x / 8} + p.y / 8 - p.z;
        return (sx >= window.x0) & (sx <= window.x1) & (sy >= window.y0) & (sy <= window.y1);
    };
    for (std::size_t cy = 0; cy < columns.size(); ++cy) {
        for (std::uint64_t bits = columns[cy]; bits != 0; bits &= bits - 1) {
            const auto cx = static_cast<std::size_t>(std::countr_zero(bits));
            for (std::uint16_t id : m_map.chunks[cy * side + cx]) {
                const Item* item = m_map.table.find(id);
                if (item && inside(*item)) out.push_back(placed_of(*item));
            }
        }
    }
}

void CurrentMapView::collect_chunk(const std::vector<std::uint16_t>& chunk,
                                   std::vector<PlacedItem>& out) const {
    for (std::uint16_t id : chunk)
        if (const Item* item = m_map.table.find(id)) out.push_back(placed_of(*item));
}

std::int32_t CurrentMapView::roof_cutoff(const ViewPoint& point) const {
    return m_map.roof_cutoff(point.x, point.y, point.z);
}

WorldViewData world_view_data(const GameData& game_data) {
    return WorldViewData{game_data.shapes, game_data.type_flags, game_data.palette8, game_data.xform_tables};
}

}  // namespace vr
