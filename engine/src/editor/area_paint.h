#pragma once
// The geometry of the painting tools: the cells that a brush stamp, a brush line or a rectangle
// covers, and the paint that a stroke puts on them. Painting itself is Area::apply_cells and
// Area::flood_fill; recording the change as an undo step is the caller's.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vr {

// (column, row) pairs, each listed once.
using CellList = std::vector<std::pair<std::int32_t, std::int32_t>>;

// What one stroke puts on cells.
struct CellPaint {
    char kind = 0;             // the new kind; 0 keeps each cell's kind, ' ' erases
    std::int32_t height = -1;  // the new level; negative keeps each cell's height
    std::string theme;         // the new theme, used only with set_theme
    bool set_theme = false;
};

// Brush shapes.
inline constexpr std::int32_t kBrushRound = 1;  // any other value is square
// The largest brush edge, in cells.
inline constexpr std::int32_t kMaxBrushSize = 64;
// The most stamps one line makes; a longer line ends there.
inline constexpr std::int32_t kMaxLineStamps = 100000;
// The most cells a rectangle or a flood fill may cover. At the farthest zoom the view spans some
// 20000 cells a side, so an unbounded rectangle or a fill of the open ground between two far places
// could list hundreds of millions of cells; a million is far beyond any room painted by hand.
inline constexpr std::int64_t kMaxPaintCells = 1000000;

// The cells of one brush stamp centred on a cell, row by row. Sizes are clamped to 1..64; an even
// brush reaches one cell further right and down. A round brush above size 2 keeps the offsets within
// half its size (plus a quarter), measured from its centre.
CellList brush_footprint(std::int32_t shape, std::int32_t size, std::int32_t column, std::int32_t row);

// The brush stamped along Bresenham's line from the start cell to the end cell, each cell once, in
// the order first met; at most kMaxLineStamps stamps.
CellList line_cells(std::int32_t shape, std::int32_t size, std::int32_t start_column, std::int32_t start_row,
                    std::int32_t end_column, std::int32_t end_row);

// The cells of the rectangle spanned by two corner cells (given in either order), row by row: all of
// them, or only its border with `outline`. Empty when it would list more than kMaxPaintCells.
CellList rect_cells(std::int32_t column0, std::int32_t row0, std::int32_t column1, std::int32_t row1, bool outline);

// How many cells rect_cells would list, in 64 bits.
std::int64_t rect_cell_count(std::int32_t column0, std::int32_t row0, std::int32_t column1, std::int32_t row1,
                             bool outline);

}  // namespace vr
