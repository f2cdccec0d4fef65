#pragma once
// The index of placed items by 128-unit cell, so that a solid piece can be kept from overlapping a
// solid piece already placed by looking only at the cells its box touches.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "editor/dresser/dress_random.h"
#include "editor/dresser/dress_result.h"
#include "editor/dresser/tile_kit.h"

namespace vr {

// Whether the kit counts a shape as solid: listed, with type flag 0x02 or 0x40.
bool kit_solid(const TileKit& kit, std::uint16_t shape);

class PieceGrid {
public:
    // Cells down to column or row -1000 have keys of their own; boxes reaching further are held there.
    static constexpr std::int32_t key_offset = 1000;

    // Over the kit's footprints and a list of items named by position; both must outlive the grid.
    PieceGrid(const TileKit& kit, const std::vector<DressItem>& items) : m_kit(kit), m_items(items) {}
    PieceGrid(const PieceGrid&) = delete;
    PieceGrid& operator=(const PieceGrid&) = delete;

    // Registers the item at `index` under every cell its box touches; a box of no extent, nowhere.
    void add(std::uint64_t index);
    // Whether the box overlaps a registered solid item of positive height.
    bool overlaps_solid(const PieceBox& box) const;
    // The positions registered under the cell, in the order of registering; empty for none.
    const std::vector<std::uint64_t>& at(std::int32_t column, std::int32_t row) const;

    static std::uint64_t key(std::int32_t column, std::int32_t row);

private:
    const TileKit& m_kit;
    const std::vector<DressItem>& m_items;
    std::unordered_map<std::uint64_t, std::vector<std::uint64_t>> m_cells;
};

}  // namespace vr
