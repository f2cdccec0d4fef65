#include "editor/dresser/piece_grid.h"

#include <algorithm>

namespace vr {

namespace {

constexpr std::int32_t kCell = 128;
constexpr std::uint16_t kSolid = 0x02;
constexpr std::uint16_t kSolidToo = 0x40;

// The cells that x0..x1 touch, held at the lowest cell with a key of its own so that a hand-edited
// footprint reaching far west or north does not make millions of cells. Empty when first > last.
struct CellSpan {
    std::int32_t first;
    std::int32_t last;
};

CellSpan span_of(std::int32_t lo, std::int32_t hi) {
    return {std::max(lo / kCell, -PieceGrid::key_offset), std::max(hi / kCell, -PieceGrid::key_offset)};
}

}  // namespace

bool kit_solid(const TileKit& kit, std::uint16_t shape) {
    const auto found = kit.shapes.find(shape);
    return found != kit.shapes.end() && (found->second.tflags & (kSolid | kSolidToo)) != 0;
}

std::uint64_t PieceGrid::key(std::int32_t column, std::int32_t row) {
    const auto c = static_cast<std::uint32_t>(column + key_offset);
    const auto r = static_cast<std::uint32_t>(row + key_offset);
    return std::uint64_t{c} << 32 | r;
}

void PieceGrid::add(std::uint64_t index) {
    const PieceBox box = piece_box(m_kit, m_items[index]);
    const CellSpan columns = span_of(box.x0, box.x1);
    const CellSpan rows = span_of(box.y0, box.y1);
    for (std::int32_t r = rows.first; r <= rows.last; ++r)
        for (std::int32_t c = columns.first; c <= columns.last; ++c) m_cells[key(c, r)].push_back(index);
}

bool PieceGrid::overlaps_solid(const PieceBox& box) const {
    if (box.z0 >= box.z1) return false;
    const CellSpan columns = span_of(box.x0, box.x1);
    const CellSpan rows = span_of(box.y0, box.y1);
    for (std::int32_t r = rows.first; r <= rows.last; ++r) {
        for (std::int32_t c = columns.first; c <= columns.last; ++c) {
            for (const std::uint64_t index : at(c, r)) {
                const DressItem& item = m_items[index];
                if (!kit_solid(m_kit, item.shape)) continue;
                const PieceBox other = piece_box(m_kit, item);
                if (other.z1 <= other.z0) continue;
                if (other.x1 >= box.x0 && box.x1 >= other.x0 && other.y1 >= box.y0 && box.y1 >= other.y0 &&
                    other.z0 < box.z1 && box.z0 < other.z1)
                    return true;
            }
        }
    }
    return false;
}

const std::vector<std::uint64_t>& PieceGrid::at(std::int32_t column, std::int32_t row) const {
    static const std::vector<std::uint64_t> none;
    const auto found = m_cells.find(key(column, row));
    return found == m_cells.end() ? none : found->second;
}

}  // namespace vr
