#pragma once
// The index of placed items by 128-unit cell, so that a solid piece can be kept from overlapping a
// solid piece already placed by looking only at the cells its box touches.
#include <cstdint>
#include <limits>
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
    // Given the area's size, cells more than key_offset beyond its east or south edge are held at that
    // distance too, so that a box reaching far out never makes millions of cells.
    PieceGrid(const TileKit& kit, const std::vector<DressItem>& items,
              std::int32_t columns = std::numeric_limits<std::int32_t>::max() / 128,
              std::int32_t rows = std::numeric_limits<std::int32_t>::max() / 128);
    PieceGrid(const PieceGrid&) = delete;
    PieceGrid& operator=(const PieceGrid&) = delete;

    // Registers the item at `index` under every cell its box touches; a box of no extent, nowhere.
    void add(std::uint64_t index);
    // Whether the box overlaps a registered solid item of positive height.
    bool overlaps_solid(const PieceBox& box) const;
    // The positions registered under the cell, in the order of registering; empty for none.
    const std::vector<std::uint64_t>& at(std::int32_t column, std::int32_t row) const;

    static std::uint64_t key(std::int32_t column, std::int32_t row);
    // The column or row of a world coordinate (division toward zero), held to the cells with a key.
    std::int32_t column_of(std::int32_t x) const;
    std::int32_t row_of(std::int32_t y) const;

private:
    const TileKit& m_kit;
    const std::vector<DressItem>& m_items;
    // The cells of the area itself (column and row from 0 below the area's size) lie side by side,
    // so that the checks' many looks at them do not go through the hash map; the rest are there.
    std::vector<std::uint64_t>* cell_list(std::int32_t column, std::int32_t row);

    std::int32_t m_last_column;
    std::int32_t m_last_row;
    std::int32_t m_dense_columns = 0;
    std::int32_t m_dense_rows = 0;
    std::vector<std::vector<std::uint64_t>> m_dense;
    std::unordered_map<std::uint64_t, std::vector<std::uint64_t>> m_cells;
};

}  // namespace vr
