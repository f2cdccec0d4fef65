#include "atlas/placement_grid.h"

#include <algorithm>
#include <bit>
#include <tuple>
#include <utility>
#include <cmath>

namespace vr {

namespace {

// Shifts that keep keys apart for every chunk a placed component can reach.
constexpr std::int64_t key_bias = 100000;
constexpr std::int64_t key_row = 1000000;
constexpr std::int32_t free_margin = 2;
constexpr std::int32_t max_ring = 399;

// Division and remainder rounding towards minus infinity, for tiles left of and above the origin.
constexpr std::int32_t tile_of(std::int32_t chunk) { return chunk >= 0 ? chunk / 64 : -((63 - chunk) / 64); }
constexpr std::int32_t within_tile(std::int32_t chunk) { return chunk - tile_of(chunk) * 64; }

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
        const auto at = m_density.try_emplace(chunk_key(x + cdx, y + cdy), 0).first;
        at->second = std::max<std::int32_t>(at->second, c.footprint.count_at(x, y));
    });
    // Each footprint row widened by the margin to both sides, then laid over the rows within the
    // margin above and below it.
    for (std::int32_t y = std::max(c.footprint.min_cy, 0); y <= std::min(c.footprint.max_cy, 63); ++y) {
        const std::uint64_t row = c.footprint.occupied[static_cast<std::size_t>(y)];
        if (row == 0) continue;
        // Bit i of the widened row is chunk x = i - margin, so it needs 64 + 2 margin bits.
        std::uint64_t low = 0, high = 0;
        for (std::int32_t s = 0; s <= 2 * free_margin; ++s) {
            low |= row << s;
            if (s != 0) high |= row >> (64 - s);
        }
        for (std::int32_t j = -free_margin; j <= free_margin; ++j) {
            mark_near_bits(cdx - free_margin, y + cdy + j, low);
            mark_near_bits(cdx - free_margin + 64, y + cdy + j, high);
        }
    }
}

void PlacementGrid::mark_near_bits(std::int32_t x, std::int32_t y, std::uint64_t bits) {
    const auto row = static_cast<std::size_t>(within_tile(y));
    const auto mark = [&](std::int32_t tx, std::uint64_t tile_bits) {
        if (tile_bits == 0) return;
        NearTile& tile = m_near_tiles[chunk_key(tx, tile_of(y))];
        tile.rows[row] |= tile_bits;
        for (; tile_bits != 0; tile_bits &= tile_bits - 1)
            tile.columns[static_cast<std::size_t>(std::countr_zero(tile_bits))] |= std::uint64_t{1} << row;
    };
    const std::int32_t tx = tile_of(x), shift = within_tile(x);
    mark(tx, bits << shift);
    if (shift != 0) mark(tx + 1, bits >> (64 - shift));
}

const PlacementGrid::NearTile* PlacementGrid::near_tile(std::int32_t tx, std::int32_t ty) const {
    const auto it = m_near_tiles.find(chunk_key(tx, ty));
    return it == m_near_tiles.end() ? nullptr : &it->second;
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
    // Neighbouring candidates read the same few tiles, and the four sides of a ring a few more: the
    // tiles looked up last are kept, one slot for each tile position modulo 8 on both axes.
    struct Cached {
        std::int64_t key = 0;
        const NearTile* tile = nullptr;
        bool set = false;
    };
    std::array<Cached, 64> cache{};
    const auto tile = [&](std::int32_t tx, std::int32_t ty) {
        const std::int64_t key = chunk_key(tx, ty);
        Cached& c = cache[static_cast<std::size_t>((tx & 7) * 8 + (ty & 7))];
        if (!c.set || c.key != key) c = {key, near_tile(tx, ty), true};
        return c.tile;
    };
    // Bit i: whether the chunk i steps on from (x, y) lies within the margin of occupied ground,
    // stepping along the row, (x + i, y), or down the column, (x, y + i).
    const auto near_run = [&](std::int32_t x, std::int32_t y, bool along_row) {
        const std::int32_t tx = tile_of(x), ty = tile_of(y), shift = within_tile(along_row ? x : y);
        const auto line = static_cast<std::size_t>(within_tile(along_row ? y : x));
        const auto read = [&](const NearTile* t) -> std::uint64_t {
            return t == nullptr ? 0 : (along_row ? t->rows : t->columns)[line];
        };
        std::uint64_t bits = read(tile(tx, ty)) >> shift;
        if (shift != 0) bits |= read(along_row ? tile(tx + 1, ty) : tile(tx, ty + 1)) << (64 - shift);
        return bits;
    };
    const auto near_bits = [&](std::int32_t x, std::int32_t y) { return near_run(x, y, true); };
    const auto near_column_bits = [&](std::int32_t x, std::int32_t y) { return near_run(x, y, false); };
    // As count_blocked_chunks(footprint, x, y, free_margin, 1) == 0 answers it: a footprint row is
    // one word of its occupied chunks.
    const auto free = [&](std::int32_t x, std::int32_t y) {
        for (std::int32_t fy = std::max(footprint.min_cy, 0); fy <= std::min(footprint.max_cy, 63); ++fy) {
            const std::uint64_t row = footprint.occupied[static_cast<std::size_t>(fy)];
            if (row != 0 && (near_bits(x, y + fy) & row) != 0) return false;
        }
        return true;
    };
    if (free(cx, cy)) return;
    // Four chunks of the footprint, the ends of its first and last rows: a candidate that puts one
    // of them on near ground is blocked, so along each side of a ring such candidates are passed
    // over a word at a time, and only the others are tested whole.
    std::array<std::pair<std::int32_t, std::int32_t>, 4> probes{};
    std::size_t probe_count = 0;
    const auto add_probes = [&](std::int32_t fy) {
        const std::uint64_t row = footprint.occupied[static_cast<std::size_t>(fy)];
        probes[probe_count++] = {std::countr_zero(row), fy};
        probes[probe_count++] = {63 - std::countl_zero(row), fy};
    };
    for (std::int32_t fy = std::max(footprint.min_cy, 0); fy <= std::min(footprint.max_cy, 63); ++fy)
        if (footprint.occupied[static_cast<std::size_t>(fy)] != 0) {
            add_probes(fy);
            break;
        }
    if (probe_count == 0) return;
    for (std::int32_t fy = std::min(footprint.max_cy, 63); fy >= std::max(footprint.min_cy, 0); --fy)
        if (footprint.occupied[static_cast<std::size_t>(fy)] != 0) {
            add_probes(fy);
            break;
        }
    // Ring r holds the candidates of b = -r .. r - 1 on its four sides, taken side by side for each
    // b: the first free one has the least b, and of those the first side. So each side is searched
    // up to the best b found on the sides before it.
    const auto candidate = [&](std::int32_t r, std::int32_t side, std::int32_t b) {
        switch (side) {
        case 0: return std::pair{cx + b, cy - r};
        case 1: return std::pair{cx + r, cy + b};
        case 2: return std::pair{cx - b, cy + r};
        default: return std::pair{cx - r, cy - b};
        }
    };
    for (std::int32_t r = 1; r <= max_ring; ++r) {
        std::int32_t best_b = r;
        std::int32_t best_side = -1;
        for (std::int32_t side = 0; side < 4; ++side)
            for (std::int32_t b = -r; b < best_b;) {
                const auto [x, y] = candidate(r, side, b);
                // Sides 0 and 1 run along x and y as b grows (bit i is candidate b + i), sides 2 and
                // 3 against them (bit 63 - i is candidate b + i).
                std::uint64_t near = 0;
                for (const auto& [px, py] : probes) {
                    const std::int32_t fx = x + px, fy = y + py;
                    switch (side) {
                    case 0: near |= near_bits(fx, fy); break;
                    case 1: near |= near_column_bits(fx, fy); break;
                    case 2: near |= near_bits(fx - 63, fy); break;
                    default: near |= near_column_bits(fx, fy - 63); break;
                    }
                }
                if (const std::int32_t blocked = side < 2 ? std::countr_one(near) : std::countl_one(near)) {
                    b += blocked;
                    continue;
                }
                if (free(x, y)) {
                    best_b = b;
                    best_side = side;
                    break;
                }
                ++b;
            }
        if (best_side >= 0) {
            std::tie(cx, cy) = candidate(r, best_side, best_b);
            return;
        }
    }
}

}  // namespace vr
