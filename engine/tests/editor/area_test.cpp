// The area model: cell kinds, height digits, bounds, normalising and positions.
#include <gtest/gtest.h>

#include <limits>

#include "editor/area.h"

namespace vr {
namespace {

// Checks the area model: a sparse grid of cells plus a list of markers, both placed in the world
// through the area's origin and cell size. The tests build small areas by hand, often at negative
// columns and rows, and follow them through bounds, normalising and position lookups. This helper
// makes a marker with only its id and place set, leaving the other fields at their defaults.
// Normalising has to move cells, markers and origin together, so several tests compare world
// positions before and after.
AreaPoi poi(const std::string& id, std::int32_t x = 0, std::int32_t y = 0) {
    AreaPoi p;
    p.id = id;
    p.x = x;
    p.y = y;
    return p;
}

TEST(Area, KindsAndHeightDigits) {
    for (char k : std::string(" #+./=x~")) EXPECT_TRUE(is_cell_kind(k)) << k;
    EXPECT_FALSE(is_cell_kind('a'));
    EXPECT_STREQ(cell_kind_name(' '), "void");
    EXPECT_STREQ(cell_kind_name('~'), "water");
    EXPECT_STREQ(cell_kind_name('q'), "?");
    struct Digit {
        std::int32_t level;
        char digit;
    };
    // A height is one digit in base 36, so levels outside 0 to 35 are held to the ends: 36 gives z
    // and -4 gives 0.
    for (const Digit d : {Digit{0, '0'}, {9, '9'}, {10, 'a'}, {35, 'z'}, {36, 'z'}, {-4, '0'}})
        EXPECT_EQ(height_digit(d.level), d.digit) << d.level;
    struct Value {
        char digit;
        std::int32_t level;
    };
    // Reading accepts both letter cases, and a character that is no digit counts as level 0.
    for (const Value v : {Value{'Z', 35}, {'z', 35}, {'A', 10}, {'7', 7}, {'.', 0}})
        EXPECT_EQ(height_value(v.digit), v.level) << v.digit;
}

TEST(Area, SetCellBoundsAndMarkers) {
    Area a;
    std::int32_t x0, y0, x1, y1;
    // Without content the limits come back inverted, the minimum at the largest number and the
    // maximum at the smallest, so the result has to be checked before they are used.
    EXPECT_FALSE(a.bounds(x0, y0, x1, y1));
    EXPECT_EQ(x0, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(x1, std::numeric_limits<std::int32_t>::min());
    a.set_cell(3, 4, {' ', 0, ""});
    EXPECT_TRUE(a.cells.empty()) << "erasing void changes nothing";

    // A marker counts towards the bounds even where there is no cell.
    a.pois.push_back(poi("p1", 7, -2));
    ASSERT_TRUE(a.bounds(x0, y0, x1, y1));
    EXPECT_EQ(std::vector<std::int32_t>({x0, y0, x1, y1}), std::vector<std::int32_t>({7, -2, 7, -2}));

    a.set_cell(1, 2, {'#', 3, ""});
    // Setting a cell again replaces its kind, height and theme together.
    a.set_cell(1, 2, {'.', 5, "crypt"});
    ASSERT_NE(a.cell_at(1, 2), nullptr);
    EXPECT_EQ(*a.cell_at(1, 2), (AreaCell{'.', 5, "crypt"}));
    EXPECT_EQ(a.cell_at(2, 1), nullptr) << "column first";
    EXPECT_EQ(a.poi_at(7, -2), 0);
    EXPECT_EQ(a.poi_at(1, 2), -1);

    // The lowest free number is taken, so the gap between p1 and p3 is filled first.
    a.pois = {poi("p1"), poi("p3")};
    EXPECT_EQ(a.new_poi_id(), "p2");
    a.pois.clear();
    EXPECT_EQ(a.new_poi_id(), "p1");
}

TEST(Area, NormalizeKeepsEveryWorldPosition) {
    Area marker_only;
    marker_only.origin = {1000, 1000, 5};
    marker_only.pois.push_back(poi("p1", -2, 5));
    marker_only.normalize();
    EXPECT_EQ(marker_only.pois[0].x, 0);
    EXPECT_EQ(marker_only.pois[0].y, 0);
    // The marker moves to 0, 0 and the origin takes up the difference: x is 1000 - 256 = 744 and y
    // is 1000 + 640 = 1640, while z stays 5.
    EXPECT_EQ(marker_only.origin, (AreaOffset{1000 - 2 * 128, 1000 + 5 * 128, 5}));

    Area a;
    // The lowest column is -1 and the lowest row is -3, so everything shifts by 1 and 3: the wall
    // at 4, 0 ends at 5, 3.
    a.set_cell(-1, -3, {'.', 2, ""});
    a.set_cell(4, 0, {'#', 0, ""});
    const AreaPoint before = a.cell_position(-1, -3);
    a.normalize();
    EXPECT_EQ(a.cell_at(0, 0)->height, 2);
    EXPECT_EQ(a.cell_at(5, 3)->kind, '#');
    EXPECT_EQ(a.cell_position(0, 0), before);

    Area settled;
    // The lowest column and row are already 0, so a marker far out at 90, 90 causes no shift.
    settled.set_cell(0, 0, {'.', 0, ""});
    settled.pois.push_back(poi("p1", 90, 90));
    const Area copy = settled;
    settled.normalize();
    EXPECT_TRUE(settled.same_content(copy));

    // A hand-edited area whose new origin would leave 32 bits stays where it is rather than moving.
    Area far;
    // The new origin would be 2,000,000,000 + 5000 * 1,048,576 = 7,242,880,000, far above the
    // 32-bit limit of 2,147,483,647.
    far.cell = 1 << 20;
    far.origin.x = 2'000'000'000;
    far.set_cell(5000, 0, {'.', 0, ""});
    const Area far_copy = far;
    far.normalize();
    EXPECT_TRUE(far.same_content(far_copy));
}

TEST(Area, PositionsAndCellsOfWorldPointsUse64Bits) {
    Area a;
    a.cell = 128;
    a.origin = {-500, 300, 16};
    a.base_z = 8;
    a.set_cell(2, 1, {'.', 3, ""});
    // x is -500 + 2 * 128 and y is 300 + 1 * 128. Each height level adds 8 units to the base
    // height and the origin's z, giving 48.
    EXPECT_EQ(a.cell_position(2, 1), (AreaPoint{-244, 428, 8 + 16 + 3 * 8}));
    EXPECT_EQ(a.cell_position(0, 0).z, 24) << "void counts height 0";

    std::int32_t column = 0, row = 0;
    // The offset is -1, which plain integer division by 128 would turn into column 0. It has to
    // round down to -1.
    a.world_to_cell(-501, 300, column, row);
    EXPECT_EQ(column, -1) << "one unit left of the origin";
    EXPECT_EQ(row, 0);

    Area big;
    big.cell = 1'000'000;
    big.origin.x = 2'000'000'000;
    EXPECT_EQ(big.cell_position(3000, 0).x, 3'000'000'000LL + 2'000'000'000LL);
}

TEST(Area, SameContentIgnoresTheRevisionOnly) {
    Area a;
    a.id = "crypt";
    a.set_cell(0, 0, {'.', 1, ""});
    a.pois.push_back(poi("p1"));
    a.pois[0].note = "door";
    a.pois[0].tags = {"light"};
    Area b = a;
    // The revision must not count as a difference, while the changes below reach into a marker's
    // tags and a cell's theme.
    b.revision = 7;
    EXPECT_TRUE(a.same_content(b));
    b.pois[0].tags = {"dark"};
    EXPECT_FALSE(a.same_content(b));
    b = a;
    b.set_cell(0, 0, {'.', 1, "moss"});
    EXPECT_FALSE(a.same_content(b));
}

}  // namespace
}  // namespace vr
