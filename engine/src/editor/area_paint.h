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

// Visits the points of Bresenham's line from the first point to the second, both included, at most
// `max_points` of them.
template <typename Visit>
void walk_line(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, std::int32_t max_points,
               Visit visit) {
    const std::int64_t dx = x1 > x0 ? x1 - x0 : x0 - x1;
    const std::int64_t dy = -(y1 > y0 ? y1 - y0 : y0 - y1);
    const std::int64_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    std::int64_t error = dx + dy;
    for (std::int32_t n = 0; n < max_points; ++n) {
        visit(x0, y0);
        if (x0 == x1 && y0 == y1) break;
        const std::int64_t e2 = 2 * error;
        if (e2 >= dy) {
            error += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            error += dx;
            y0 += sy;
        }
    }
}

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
