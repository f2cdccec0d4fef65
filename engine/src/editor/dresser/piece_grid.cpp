/*
 * Registers items by position under each 128-unit cell their box touches, and answers overlap
 * questions from those cells alone. Coordinates become cells through one clamped division, used
 * for adding and for asking alike, so two boxes that share a point also share a cell. Cells inside
 * a moderately sized area live in a flat array and the others in a hash map; both lookups must
 * choose between them by the same test. Boxes are worked out from the item list at each question,
 * so an item moved after it was added stays under its old cells.
 */
#include "editor/dresser/piece_grid.h"

#include <algorithm>

namespace vr {

namespace {

constexpr std::int32_t kCell = 128;
constexpr std::uint16_t kSolid = 0x02;
constexpr std::uint16_t kSolidToo = 0x40;
// The most cells laid side by side (an area of 512 x 512 cells); a larger one keeps its cells in the
// hash map alone.
constexpr std::int64_t kMostDenseCells = 512 * 512;

// The cells that x0..x1 touch, held to the cells with a key of their own so that a hand-edited
// footprint reaching far out does not make millions of cells. Empty when first > last.
struct CellSpan {
    std::int32_t first;
    std::int32_t last;
};

// Division toward zero puts -127 to 127 in cell 0 and -128 in cell -1. Clamping keeps the order of
// coordinates, so a span never turns round.
std::int32_t held_cell(std::int32_t v, std::int32_t last) {
    return std::clamp(v / kCell, -PieceGrid::key_offset, last);
}

}  // namespace

bool kit_solid(const TileKit& kit, std::uint16_t shape) {
    const auto found = kit.shapes.find(shape);
    return found != kit.shapes.end() && (found->second.tflags & (kSolid | kSolidToo)) != 0;
}

PieceGrid::PieceGrid(const TileKit& kit, const std::vector<DressItem>& items, std::int32_t columns,
                     std::int32_t rows)
    : m_kit(kit),
      m_items(items),
      m_last_column(static_cast<std::int32_t>(std::min<std::int64_t>(
          std::int64_t{columns} + key_offset, std::numeric_limits<std::int32_t>::max() / kCell))),
      m_last_row(static_cast<std::int32_t>(std::min<std::int64_t>(
          std::int64_t{rows} + key_offset, std::numeric_limits<std::int32_t>::max() / kCell))) {
    // With the default sizes the product is far above the limit, so the dense sizes stay 0 and
    // each cell goes to the hash map.
    if (columns > 0 && rows > 0 && std::int64_t{columns} * rows <= kMostDenseCells) {
        m_dense_columns = columns;
        m_dense_rows = rows;
        m_dense.resize(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows));
    }
}

std::vector<std::uint64_t>* PieceGrid::cell_list(std::int32_t column, std::int32_t row) {
    if (column >= 0 && row >= 0 && column < m_dense_columns && row < m_dense_rows)
        return &m_dense[static_cast<std::size_t>(row) * static_cast<std::size_t>(m_dense_columns) +
                        static_cast<std::size_t>(column)];
    // Creates the list when the cell has none yet, unlike the const lookup in at().
    return &m_cells[key(column, row)];
}

std::int32_t PieceGrid::column_of(std::int32_t x) const {
    return held_cell(x, m_last_column);
}

std::int32_t PieceGrid::row_of(std::int32_t y) const {
    return held_cell(y, m_last_row);
}

// The offset makes the lowest held cell, -1000, into 0, so cell (0, 0) has 1000 in both halves.
// Columns and rows from column_of and row_of never go below that.
std::uint64_t PieceGrid::key(std::int32_t column, std::int32_t row) {
    const auto c = static_cast<std::uint32_t>(column + key_offset);
    const auto r = static_cast<std::uint32_t>(row + key_offset);
    return std::uint64_t{c} << 32 | r;
}

void PieceGrid::add(std::uint64_t index) {
    const PieceBox box = piece_box(m_kit, m_items[index]);
    const CellSpan columns{column_of(box.x0), column_of(box.x1)};
    const CellSpan rows{row_of(box.y0), row_of(box.y1)};
    for (std::int32_t r = rows.first; r <= rows.last; ++r)
        for (std::int32_t c = columns.first; c <= columns.last; ++c) cell_list(c, r)->push_back(index);
}

bool PieceGrid::overlaps_solid(const PieceBox& box) const {
    // A box without height overlaps nothing.
    if (box.z0 >= box.z1) return false;
    const CellSpan columns{column_of(box.x0), column_of(box.x1)};
    const CellSpan rows{row_of(box.y0), row_of(box.y1)};
    for (std::int32_t r = rows.first; r <= rows.last; ++r) {
        for (std::int32_t c = columns.first; c <= columns.last; ++c) {
            for (const std::uint64_t index : at(c, r)) {
                const DressItem& item = m_items[index];
                if (!kit_solid(m_kit, item.shape)) continue;
                const PieceBox other = piece_box(m_kit, item);
                if (other.z1 <= other.z0) continue;
                // Sides are inclusive and heights half-open: x 0..31 beside 32..63 is free, and a
                // piece whose top is 8 may carry one whose bottom is 8.
                if (other.x1 >= box.x0 && box.x1 >= other.x0 && other.y1 >= box.y0 && box.y1 >= other.y0 &&
                    other.z0 < box.z1 && box.z0 < other.z1)
                    return true;
            }
        }
    }
    return false;
}

const std::vector<std::uint64_t>& PieceGrid::at(std::int32_t column, std::int32_t row) const {
    // Shared by all empty answers, so the returned reference stays valid and asking never adds a
    // cell.
    static const std::vector<std::uint64_t> none;
    if (column >= 0 && row >= 0 && column < m_dense_columns && row < m_dense_rows)
        return m_dense[static_cast<std::size_t>(row) * static_cast<std::size_t>(m_dense_columns) +
                       static_cast<std::size_t>(column)];
    const auto found = m_cells.find(key(column, row));
    return found == m_cells.end() ? none : found->second;
}

}  // namespace vr
