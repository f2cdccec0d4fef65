/*
 * Works out which cells a painting tool covers and puts paint on them. The brush functions compute
 * the brush's offsets once and stamp them at one cell or along a line, with a set keeping repeats
 * out. Rectangles are listed directly, and a flood fill searches outward from its start. The
 * resulting list is what Area::apply_cells changes, cell by cell, returning how many really
 * differ; flood_fill calls it itself, while the other lists are left to the caller to pass on.
 */
#include "editor/area_paint.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <limits>
#include <set>

#include "editor/area.h"

namespace vr {

namespace {

constexpr std::int64_t kMinI32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMaxI32 = std::numeric_limits<std::int32_t>::max();
// apply_cells cuts higher levels to this one.
constexpr std::int32_t kMaxLevel = 35;

bool fits(std::int64_t v) {
    return v >= kMinI32 && v <= kMaxI32;
}

// The brush's offsets from its centre, in listing order.
CellList brush_offsets(std::int32_t shape, std::int32_t size) {
    const std::int32_t n = std::clamp(size, 1, kMaxBrushSize);
    const bool round = shape == kBrushRound && n > 2;
    // An even brush has its centre between two cells: size 4 spans -1..2, centred on 0.5, while
    // size 3 spans -1..1, centred on 0.
    const double c = n % 2 == 0 ? 0.5 : 0.0;
    // A squared distance, like the sum it is compared with. For size 4 it is 2 * 2 + 0.25 = 4.25:
    // a corner at 1.5² + 1.5² = 4.5 drops out and 12 of 16 cells remain. For size 3 it is 2.5, so
    // the corners at 2 stay and the round brush equals the square one.
    const double reach = (n / 2.0) * (n / 2.0) + 0.25;
    CellList offsets;
    for (std::int32_t i = -((n - 1) / 2); i <= n / 2; ++i)
        for (std::int32_t j = -((n - 1) / 2); j <= n / 2; ++j)
            if (!round || (i - c) * (i - c) + (j - c) * (j - c) <= reach) offsets.emplace_back(j, i);
    return offsets;
}

// Appends the stamp at (column, row) to the list, skipping cells it holds already or that lie
// beyond 32 bits.
void stamp(const CellList& offsets, std::int64_t column, std::int64_t row, CellList& out,
           std::set<std::pair<std::int32_t, std::int32_t>>& seen) {
    for (const auto& [dj, di] : offsets) {
        // Added in 64 bits, so a brush at the edge of the 32-bit range loses its outer cells and
        // doesn't wrap to the far side.
        const std::int64_t c = column + dj, r = row + di;
        if (!fits(c) || !fits(r)) continue;
        const std::pair<std::int32_t, std::int32_t> cell{static_cast<std::int32_t>(c), static_cast<std::int32_t>(r)};
        if (seen.insert(cell).second) out.push_back(cell);
    }
}

}  // namespace

CellList brush_footprint(std::int32_t shape, std::int32_t size, std::int32_t column, std::int32_t row) {
    CellList out;
    std::set<std::pair<std::int32_t, std::int32_t>> seen;
    stamp(brush_offsets(shape, size), column, row, out, seen);
    return out;
}

// One `seen` set serves the whole line, so overlapping stamps add only their new cells: a square
// brush of size 3 from (0, 0) to (1, 0) lists 9 cells and then 3 more.
CellList line_cells(std::int32_t shape, std::int32_t size, std::int32_t start_column, std::int32_t start_row,
                    std::int32_t end_column, std::int32_t end_row) {
    const CellList offsets = brush_offsets(shape, size);
    CellList out;
    std::set<std::pair<std::int32_t, std::int32_t>> seen;
    walk_line(start_column, start_row, end_column, end_row, kMaxLineStamps,
              [&](std::int64_t x, std::int64_t y) { stamp(offsets, x, y, out, seen); });
    return out;
}

std::int64_t rect_cell_count(std::int32_t column0, std::int32_t row0, std::int32_t column1, std::int32_t row1,
                             bool outline) {
    const std::int64_t w = std::llabs(std::int64_t{column1} - column0) + 1;
    const std::int64_t h = std::llabs(std::int64_t{row1} - row0) + 1;
    // With two or fewer columns or rows there is no inside, so the outline is the full rectangle.
    // Otherwise 5 by 4 gives 2 * 5 + 2 * 2 = 14.
    if (!outline || w <= 2 || h <= 2) return w * h;
    return 2 * w + 2 * (h - 2);
}

CellList rect_cells(std::int32_t column0, std::int32_t row0, std::int32_t column1, std::int32_t row1, bool outline) {
    CellList out;
    // Counted first, so that an oversized rectangle costs no memory.
    if (rect_cell_count(column0, row0, column1, row1, outline) > kMaxPaintCells) return out;
    const std::int32_t c0 = std::min(column0, column1), c1 = std::max(column0, column1);
    const std::int32_t r0 = std::min(row0, row1), r1 = std::max(row0, row1);
    // Both counters are 64 bits wide so that they can step past a corner at the 32-bit maximum.
    for (std::int64_t r = r0; r <= r1; ++r) {
        const bool edge_row = r == r0 || r == r1;
        for (std::int64_t c = c0; c <= c1; ++c) {
            // Inside rows of an outline hold only their two ends.
            if (outline && !edge_row && c != c0 && c != c1) {
                // The loop's ++c then lands on c1. In columns 0..4 this goes 0, 1, then straight
                // to 4, so a wide outline doesn't visit its inside.
                c = c1 - 1;
                continue;
            }
            out.emplace_back(static_cast<std::int32_t>(c), static_cast<std::int32_t>(r));
        }
    }
    return out;
}

// Returns the number of cells that really changed; 0 means the area is as it was.
std::int32_t Area::apply_cells(const CellList& list, const CellPaint& paint) {
    std::int32_t changed = 0;
    for (const auto& [column, row] : list) {
        const AreaCell* stored = cell_at(column, row);
        if (paint.kind == ' ') {
            // Erasing skips places without a cell, so a marker standing on one stays, while a
            // marker on an erased cell goes with it.
            if (!stored) continue;
            set_cell(column, row, {' ', 0, ""});
            if (const std::int32_t marker = poi_at(column, row); marker >= 0)
                pois.erase(pois.begin() + marker);
            ++changed;
            continue;
        }
        // Paint that carries only a height or theme changes existing cells and creates none.
        if (!stored && paint.kind == 0) continue;
        AreaCell next = stored ? *stored : AreaCell{'.', 0, ""};
        if (paint.kind != 0) next.kind = paint.kind;
        if (paint.height >= 0) next.height = static_cast<std::uint8_t>(std::min(paint.height, kMaxLevel));
        // The area's own theme is stored as an empty one, the form for "no theme of its own".
        if (paint.set_theme) next.theme = paint.theme == theme ? std::string() : paint.theme;
        if (stored && *stored == next) continue;
        set_cell(column, row, next);
        ++changed;
    }
    return changed;
}

// Fills the region joined to the start by sides, not corners, whose cells share its kind and
// height; themes don't matter. Empty ground can be filled too, so the search is held to a box
// around the painted cells.
std::int32_t Area::flood_fill(std::int32_t column, std::int32_t row, const CellPaint& paint, std::int32_t margin) {
    std::int32_t min_c = 0, min_r = 0, max_c = 0, max_r = 0;
    if (!bounds(min_c, min_r, max_c, max_r)) min_c = max_c = column, min_r = max_r = row;
    // The painted bounds widened by the margin, then stretched to take in the start. Cells in
    // columns 2..5 with margin 3 and a start at column 12 give -1..12, a width of 14.
    const std::int64_t c0 = std::min<std::int64_t>(std::int64_t{min_c} - margin, column);
    const std::int64_t c1 = std::max<std::int64_t>(std::int64_t{max_c} + margin, column);
    const std::int64_t r0 = std::min<std::int64_t>(std::int64_t{min_r} - margin, row);
    const std::int64_t r1 = std::max<std::int64_t>(std::int64_t{max_r} + margin, row);
    const std::int64_t w = c1 - c0 + 1, h = r1 - r0 + 1;
    // Each side is tested before the product, which therefore can't overflow.
    if (w > kMaxPaintCells || h > kMaxPaintCells || w * h > kMaxPaintCells) return 0;
    const auto target_of = [this](std::int64_t c, std::int64_t r) {
        const AreaCell* cell = cell_at(static_cast<std::int32_t>(c), static_cast<std::int32_t>(r));
        // A place without a cell compares as kind ' ' at height 0, so empty places match one
        // another.
        return cell ? std::pair<char, std::int32_t>{cell->kind, cell->height} : std::pair<char, std::int32_t>{' ', 0};
    };
    const auto target = target_of(column, row);
    std::vector<bool> visited(static_cast<std::size_t>(w * h));
    const auto index = [&](std::int64_t c, std::int64_t r) { return static_cast<std::size_t>((r - r0) * w + (c - c0)); };
    std::deque<std::pair<std::int64_t, std::int64_t>> queue{{column, row}};
    visited[index(column, row)] = true;
    CellList fill;
    constexpr std::int64_t steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    while (!queue.empty()) {
        const auto [c, r] = queue.front();
        queue.pop_front();
        fill.emplace_back(static_cast<std::int32_t>(c), static_cast<std::int32_t>(r));
        for (const auto& step : steps) {
            const std::int64_t nc = c + step[0], nr = r + step[1];
            if (nc < c0 || nc > c1 || nr < r0 || nr > r1 || visited[index(nc, nr)]) continue;
            // Marked when first looked at, not when taken from the queue; otherwise two neighbours
            // could queue the same cell twice.
            visited[index(nc, nr)] = true;
            if (target_of(nc, nr) == target) queue.emplace_back(nc, nr);
        }
    }
    return apply_cells(fill, paint);
}

}  // namespace vr
