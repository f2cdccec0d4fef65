#pragma once
// The chunks of the atlas plane taken by the components placed so far, and where a further one fits.
// The plane is unbounded: placed components are shifted by their offsets, so chunk coordinates may be
// negative or beyond one map's 64 x 64.
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "atlas/map_footprint.h"

namespace vr {

// Whether a placement comes from the game data or from a rule of thumb.
enum class PlacementSource : bool { manual, data };

// A set of maps drawn with one common offset: one group of the derived atlas layout.
struct AtlasComponent {
    std::vector<std::uint32_t> maps;  // in the order added; the first is the smallest
    MapFootprint footprint;           // the maps' footprints merged
    bool placed = false;
    std::int32_t dx = 0;  // world units
    std::int32_t dy = 0;
    std::string note;  // the group's future `derived` text
    PlacementSource source = PlacementSource::manual;
};

// The key of the atlas chunk (x, y), in whole chunks.
std::int64_t chunk_key(std::int32_t x, std::int32_t y);

// A world offset in whole chunks: divided by 512 and rounded, halves away from zero.
std::int32_t chunk_offset(std::int32_t world);

// The occupied atlas chunks with their density (the largest item count any placed map has there).
// Refers to the derivation's components, whose placement it writes; they must outlive it.
class PlacementGrid {
public:
    explicit PlacementGrid(std::vector<AtlasComponent>& components) : m_components(components) {}

    // Places the component at (dx, dy): its note becomes `text`, followed by "; " and the old note when
    // there was one; then every occupied chunk of its footprint marks the grid with its item count.
    void place_component(std::size_t index, std::int32_t dx, std::int32_t dy, const std::string& text,
                         PlacementSource source);

    // How many of the footprint's occupied chunks, shifted by (cx, cy) chunks, have an occupied chunk
    // within `margin` on both axes; rows first, stopping once `limit` is reached. 0 for an empty
    // footprint or a negative margin.
    std::int32_t count_blocked_chunks(const MapFootprint& footprint, std::int32_t cx, std::int32_t cy,
                                      std::int32_t margin, std::int32_t limit) const;

    // Moves (cx, cy) to the nearest spot, in rings of growing radius up to 399, where no chunk of the
    // footprint comes within 2 chunks of occupied ground; unchanged when it is free already or when no
    // ring holds a free spot.
    void find_free_spot(const MapFootprint& footprint, std::int32_t& cx, std::int32_t& cy) const;

    // The density of the atlas chunk at the key, or -1 when nothing is placed there.
    std::int32_t density(std::int64_t key) const {
        const auto it = m_density.find(key);
        return it == m_density.end() ? -1 : it->second;
    }

private:
    std::vector<AtlasComponent>& m_components;
    // Every chunk within the free margin of an occupied one on both axes: the occupied chunks
    // dilated once as they are placed, kept as bits in tiles of 64 x 64 chunks (bit i of row j, and
    // bit j of column i, is chunk (64 tx + i, 64 ty + j)), so that a spot is tested a footprint row
    // at a time and runs of blocked spots are passed over along either axis.
    struct NearTile {
        std::array<std::uint64_t, 64> rows{};
        std::array<std::uint64_t, 64> columns{};
    };
    // Marks chunks (x + i, y) for every bit i set.
    void mark_near_bits(std::int32_t x, std::int32_t y, std::uint64_t bits);
    const NearTile* near_tile(std::int32_t tx, std::int32_t ty) const;

    std::unordered_map<std::int64_t, std::int32_t> m_density;
    std::unordered_map<std::int64_t, NearTile> m_near_tiles;
};

// Calls fn(cx, cy) for every occupied chunk of the footprint inside its box, rows first.
template <typename Fn>
void for_each_occupied(const MapFootprint& footprint, Fn fn) {
    for (std::int32_t cy = std::max(footprint.min_cy, 0); cy <= std::min(footprint.max_cy, 63); ++cy)
        for (std::int32_t cx = std::max(footprint.min_cx, 0); cx <= std::min(footprint.max_cx, 63); ++cx)
            if (footprint.occupied_at(cx, cy)) fn(cx, cy);
}

}  // namespace vr
