#include "atlas/placement_grid.h"

#include <algorithm>
#include <cmath>

namespace vr {

namespace {

// Shifts that keep keys apart for every chunk a placed component can reach.
constexpr std::int64_t key_bias = 100000;
constexpr std::int64_t key_row = 1000000;
constexpr std::int32_t free_margin = 2;
constexpr std::int32_t max_ring = 399;

}  // namespace

std::int64_t chunk_key(std::int32_t x, std::int32_t y) {
    return (x + key_bias) * key_row + (y + key_bias);
}

std::int32_t chunk_offset(std::int32_t world) {
    return static_cast<std::int32_t>(std::lround(world / double(MapFootprint::chunk_size)));
}

void PlacementGrid::place_component(std::size_t index, std::int32_t dx, std::int32_t dy, const std::string& text,
                                    PlacementSource source) {
    AtlasComponent& c = m_components[index];
    c.placed = true;
    c.dx = dx;
    c.dy = dy;
    c.source = source;
    c.note = c.note.empty() ? text : text + "; " + c.note;
    const std::int32_t cdx = chunk_offset(dx);
    const std::int32_t cdy = chunk_offset(dy);
    for_each_occupied(c.footprint, [&](std::int32_t x, std::int32_t y) {
        const auto [at, added] = m_density.try_emplace(chunk_key(x + cdx, y + cdy), 0);
        at->second = std::max<std::int32_t>(at->second, c.footprint.count_at(x, y));
        if (!added) return;
        for (std::int32_t j = -free_margin; j <= free_margin; ++j)
            for (std::int32_t i = -free_margin; i <= free_margin; ++i)
                m_near_occupied.insert(chunk_key(x + cdx + i, y + cdy + j));
    });
}

std::int32_t PlacementGrid::count_blocked_chunks(const MapFootprint& footprint, std::int32_t cx, std::int32_t cy,
                                                 std::int32_t margin, std::int32_t limit) const {
    if (margin < 0) return 0;
    std::int32_t count = 0;
    for (std::int32_t y = std::max(footprint.min_cy, 0); y <= std::min(footprint.max_cy, 63); ++y)
        for (std::int32_t x = std::max(footprint.min_cx, 0); x <= std::min(footprint.max_cx, 63); ++x) {
            if (!footprint.occupied_at(x, y)) continue;
            bool blocked = false;
            for (std::int32_t j = -margin; j <= margin && !blocked; ++j)
                for (std::int32_t i = -margin; i <= margin && !blocked; ++i)
                    blocked = m_density.count(chunk_key(x + cx + i, y + cy + j)) != 0;
            if (blocked && ++count >= limit) return count;
        }
    return count;
}

void PlacementGrid::find_free_spot(const MapFootprint& footprint, std::int32_t& cx, std::int32_t& cy) const {
    // As count_blocked_chunks(footprint, x, y, free_margin, 1) == 0 answers it.
    const auto free = [&](std::int32_t x, std::int32_t y) {
        for (std::int32_t fy = std::max(footprint.min_cy, 0); fy <= std::min(footprint.max_cy, 63); ++fy)
            for (std::int32_t fx = std::max(footprint.min_cx, 0); fx <= std::min(footprint.max_cx, 63); ++fx)
                if (footprint.occupied_at(fx, fy) && m_near_occupied.count(chunk_key(fx + x, fy + y)) != 0)
                    return false;
        return true;
    };
    if (free(cx, cy)) return;
    for (std::int32_t r = 1; r <= max_ring; ++r)
        for (std::int32_t b = -r; b < r; ++b) {
            const std::int32_t candidates[4][2] = {
                {cx + b, cy - r}, {cx + r, cy + b}, {cx - b, cy + r}, {cx - r, cy - b}};
            for (const auto& c : candidates)
                if (free(c[0], c[1])) {
                    cx = c[0];
                    cy = c[1];
                    return;
                }
        }
}

}  // namespace vr
