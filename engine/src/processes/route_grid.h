#pragma once
// The route planner's knowledge of the current map: where the Avatar can stand in each 32-unit cell,
// and which item boxes lie in a rectangle. Both are cached and kept up to date by hashing chunks.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "world/collision_queries.h"

namespace vr {

// An item's box as the planner sees it; x and y are the far corner, as items are placed. It covers x
// in (x - size_x, x], y in (y - size_y, y] and z in [z, z + height).
struct WalkBox {
    std::int32_t x = 0, y = 0, z = 0;
    std::int32_t size_x = 0, size_y = 0, height = 0;
    std::uint16_t flags = 0;  // the shape's collision flag word
    std::uint8_t door = 0;
    std::uint8_t trigger = 0;  // a teleport trigger area
    std::int16_t chunk = -1;   // the map chunk whose item made it; -1 none
};

// Bits of a shape's flag word that the planner reads.
namespace walk_flag {
inline constexpr std::uint16_t standable = 0x40A;  // a top to stand on
inline constexpr std::uint16_t supports = 0x408;
inline constexpr std::uint16_t blocks = 0x042;
inline constexpr std::uint16_t solid = 0x008;
inline constexpr std::uint16_t water = 0x004;
inline constexpr std::uint16_t damaging = 0x040;
inline constexpr std::uint16_t indexed = 0x44E;
}  // namespace walk_flag

// Bits of a level's flag byte.
namespace level_flag {
inline constexpr std::uint8_t door = 0x01;
inline constexpr std::uint8_t near_trigger = 0x80;
}  // namespace level_flag

struct CellLevel {
    std::int16_t z = 0;
    std::uint8_t flags = 0;
};

// The heights the Avatar can stand at in one cell, lowest first.
struct CellLevels {
    static constexpr std::uint8_t not_computed = 255;
    static constexpr std::size_t max_levels = 6;
    std::uint8_t count = not_computed;
    std::array<CellLevel, max_levels> levels{};
};

// 16 x 16 cells, made on first use; the search keeps its per-cell node chains here too.
struct GridPage {
    static constexpr std::int32_t side = 16;
    std::array<CellLevels, side * side> cells{};
    std::array<std::uint32_t, side * side> stamps{};
    std::array<std::int32_t, side * side> heads{};
};

class WalkGrid {
public:
    static constexpr std::uint32_t no_map = 0xFFFF;
    static constexpr std::int32_t cell_size = 32;
    static constexpr std::int32_t cells_per_side = 1024;
    static constexpr std::int32_t bucket_size = 64;
    static constexpr std::int32_t buckets_per_side = 512;
    static constexpr std::int32_t pages_per_side = cells_per_side / GridPage::side;
    static constexpr std::int32_t max_candidates = 48;

    explicit WalkGrid(const Collision& collision);

    // Forgets everything and belongs to the map from now on.
    void reset(std::uint32_t map);
    // The boxes of the buckets that meet (x0, x1] x (y0, y1], each once; valid until the next query.
    // Callers test real overlap themselves. Chunks changed since the last search are indexed anew.
    const std::vector<const WalkBox*>& query(std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                             std::int32_t y1);
    // The cell's levels; none outside the grid (and no page is made for it).
    const CellLevels& levels(std::int32_t cx, std::int32_t cy);
    // The cell's page, made when `create`; null outside the grid or when absent.
    GridPage* page(std::int32_t cx, std::int32_t cy, bool create);
    static std::size_t slot(std::int32_t cx, std::int32_t cy) {
        return static_cast<std::size_t>((cy % GridPage::side) * GridPage::side + cx % GridPage::side);
    }
    std::size_t page_count() const;

    std::uint32_t map = no_map;
    std::int32_t foot_x = 64, foot_y = 64, foot_z = 40;  // the Avatar's footprint
    std::uint32_t stamp = 1;                             // the search stamp

private:
    struct ChunkState {
        std::uint8_t indexed = 0;
        std::uint32_t hash = 0;
        std::uint32_t stamp = 0;
    };
    void check_chunk(std::int32_t kx, std::int32_t ky);
    std::uint32_t chunk_hash(std::int32_t chunk) const;
    bool counts(std::uint16_t id) const;
    void index_chunk(std::int32_t chunk);
    void drop_chunk(std::int32_t chunk);
    void add_item_box(std::int32_t chunk, std::uint16_t shape, std::int32_t x, std::int32_t y, std::int32_t z,
                      bool flipped);
    void store(const WalkBox& box);
    const std::vector<WalkBox>* bucket_at(std::int32_t bx, std::int32_t by) const;
    std::vector<WalkBox>& bucket_for(std::int32_t bx, std::int32_t by);
    void compute_levels(std::int32_t cx, std::int32_t cy, CellLevels& out);

    const Collision& collision;
    std::vector<std::unique_ptr<GridPage>> pages;
    std::vector<ChunkState> chunks;
    // The buckets by key (row * 512 + column), made at the first box stored; a flat table because the
    // searches look buckets up far more often than the grid fills them.
    std::vector<std::vector<WalkBox>> index;
    std::vector<const WalkBox*> result;
    CellLevels outside{0, {}};
};

// Truncating division into a table index, clamped to 0..size-1.
std::int32_t clamp_index(std::int32_t value, std::int32_t unit, std::int32_t size);

}  // namespace vr
