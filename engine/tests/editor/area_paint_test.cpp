// The painting geometry: brush stamps, brush lines, rectangles, the paint itself and the flood fill.
#include <gtest/gtest.h>

#include <set>

#include "editor/area.h"
#include "editor/area_paint.h"

namespace vr {
namespace {

using Cell = std::pair<std::int32_t, std::int32_t>;

bool no_repeats(const CellList& list) {
    return std::set<Cell>(list.begin(), list.end()).size() == list.size();
}

TEST(AreaPaint, BrushFootprints) {
    // Round brushes of sizes 1 to 8.
    const std::size_t round_counts[] = {1, 4, 9, 12, 21, 32, 37, 52};
    for (std::int32_t size = 1; size <= 8; ++size)
        EXPECT_EQ(brush_footprint(kBrushRound, size, 0, 0).size(), round_counts[size - 1]) << size;
    EXPECT_EQ(brush_footprint(0, 0, 5, 7), (CellList{{5, 7}}));
    EXPECT_EQ(brush_footprint(0, 1, 5, 7), (CellList{{5, 7}}));
    EXPECT_EQ(brush_footprint(0, 100, 0, 0).size(), 64u * 64u);
    // An even brush reaches right and down; listed row by row.
    EXPECT_EQ(brush_footprint(kBrushRound, 2, 3, 3), (CellList{{3, 3}, {4, 3}, {3, 4}, {4, 4}}));
    EXPECT_EQ(brush_footprint(0, 3, 0, 0).front(), (Cell{-1, -1}));
    EXPECT_EQ(brush_footprint(kBrushRound, 3, 0, 0), brush_footprint(0, 3, 0, 0));
}

TEST(AreaPaint, LinesAndRectangles) {
    EXPECT_EQ(line_cells(kBrushRound, 3, 2, 2, 2, 2), brush_footprint(kBrushRound, 3, 2, 2));
    const CellList wide = line_cells(kBrushRound, 3, 0, 0, 4, 0);
    EXPECT_EQ(wide.size(), 21u);
    EXPECT_TRUE(no_repeats(wide));
    EXPECT_EQ(line_cells(0, 1, 0, 0, 3, 2), (CellList{{0, 0}, {1, 1}, {2, 1}, {3, 2}}));
    // A line far longer than the stamp limit stops there.
    EXPECT_EQ(line_cells(0, 1, 0, 0, 200000, 0).size(), static_cast<std::size_t>(kMaxLineStamps));

    EXPECT_EQ(rect_cells(3, 2, 0, 0, false), rect_cells(0, 0, 3, 2, false));
    EXPECT_EQ(rect_cells(0, 0, 2, 2, false).size(), 9u);
    EXPECT_EQ(rect_cells(0, 0, 2, 2, true).size(), 8u);
    EXPECT_EQ(rect_cells(0, 0, 2, 2, true)[4], (Cell{2, 1}));
    EXPECT_EQ(rect_cells(0, 5, 4, 5, true), (CellList{{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}}));
    // A rectangle beyond the cap lists nothing, and says how many cells it would have been.
    EXPECT_TRUE(rect_cells(0, 0, 1000, 1000, false).empty());
    EXPECT_EQ(rect_cell_count(0, 0, 1000, 1000, false), 1001 * 1001);
    EXPECT_EQ(rect_cells(0, 0, 1000, 1000, true).size(), 4000u);
}

TEST(AreaPaint, ApplyingPaint) {
    Area a;
    const CellPaint floor{'.', 0, "cave", true};
    EXPECT_EQ(a.apply_cells({{0, 0}, {1, 0}}, floor), 2);
    EXPECT_EQ(a.cell_at(0, 0)->theme, "");  // the area's own theme is stored as none
    EXPECT_EQ(a.apply_cells({{0, 0}}, floor), 0);
    EXPECT_EQ(a.apply_cells({{5, 5}}, CellPaint{0, 4, "", false}), 0);  // heights never create cells
    EXPECT_EQ(a.cell_at(5, 5), nullptr);
    EXPECT_EQ(a.apply_cells({{1, 0}}, CellPaint{0, 40, "", false}), 1);
    EXPECT_EQ(a.cell_at(1, 0)->kind, '.');
    EXPECT_EQ(a.cell_at(1, 0)->height, 35);
    a.apply_cells({{0, 0}}, CellPaint{'#', -1, "", false});
    a.pois.push_back({"p1", 0, 0, "", {}, "", 2});
    a.pois.push_back({"p2", 7, 7, "", {}, "", 2});
    const CellPaint erase{' ', -1, "", false};
    EXPECT_EQ(a.apply_cells({{0, 0}, {7, 7}}, erase), 1);  // the void place keeps its marker
    EXPECT_EQ(a.cell_at(0, 0), nullptr);
    ASSERT_EQ(a.pois.size(), 1u);
    EXPECT_EQ(a.pois[0].id, "p2");
}

TEST(AreaPaint, FloodFill) {
    const CellPaint floor{'.', 0, "", false};
    Area empty;
    EXPECT_EQ(empty.flood_fill(4, 4, floor, 1), 9);
    EXPECT_NE(empty.cell_at(3, 3), nullptr);
    EXPECT_NE(empty.cell_at(5, 5), nullptr);

    // A ring of walls: filling inside fills the inside only; filling the outside stays within the
    // bounds widened by the margin.
    Area ring;
    ring.apply_cells(rect_cells(0, 0, 4, 4, true), {'#', 0, "", false});
    EXPECT_EQ(ring.flood_fill(2, 2, {'~', 0, "", false}, 1), 9);
    EXPECT_EQ(ring.cell_at(2, 2)->kind, '~');
    EXPECT_EQ(ring.flood_fill(-1, -1, floor, 1), 7 * 7 - 25);
    EXPECT_EQ(ring.cell_at(-2, -2), nullptr);
    // Far from the area the search box would pass the cap: nothing is filled.
    EXPECT_EQ(ring.flood_fill(5000, 5000, floor, 1), 0);
    EXPECT_EQ(ring.cell_at(5000, 5000), nullptr);
}

}  // namespace
}  // namespace vr
