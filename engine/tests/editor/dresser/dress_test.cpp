// The dressing as a whole: the seed, the header, the options and determinism.
#include <gtest/gtest.h>

#include <set>

#include "editor/dresser/dress.h"
#include "editor/dresser/dresser_fixture.h"

namespace vr {
namespace {

using dresser_test::area_of;

// Rooms, water, lava and a height step over several themes.
DresserArea mixed_area() {
    // The rows are 9 cells wide and 4 high; the fourth has no heights text and stays at height 0.
    // The letters a and b put cells 7 and 8 of the third row at 10 and 11.
    DresserArea area = area_of({"#####  ~~", "#...#. ~.", "#.~.+..x.", "#####=..."},
                               {"000000000", "011100000", "0111000ab"}, "cave", 77);
    // Cells run row by row, so with 9 columns, 8 and 17 are column 8 of the first two rows, a '~'
    // and a '.'. The kit's forest has lava but no water material, so that '~' is filled from the
    // lava.
    area.cells[8].theme = "forest";
    area.cells[17].theme = "forest";
    return area;
}

TEST(DressArea, SeedZeroUsesTheAreasSeed) {
    const TileKit kit = dresser_test::test_kit();
    const DresserArea area = mixed_area();
    const DressResult own = dress_area(area, kit, 0, {});
    // Seed 0 stands for the area's own 77, and the result records the seed used rather than the 0
    // passed in.
    EXPECT_EQ(own.seed, 77u);
    EXPECT_EQ(own, dress_area(area, kit, 77, {}));
    EXPECT_EQ(dress_area(area, kit, 5, {}).seed, 5u);
    EXPECT_EQ(own.width, 9 * 128);
    EXPECT_EQ(own.height, 4 * 128);
}

TEST(DressArea, AnAreaWithoutRowsGivesTheHeaderAlone) {
    const TileKit kit = dresser_test::test_kit();
    const DressResult result = dress_area(area_of({}), kit, 9, {});
    EXPECT_EQ(result.seed, 9u);
    EXPECT_EQ(result.width, 0);
    EXPECT_EQ(result.height, 0);
    EXPECT_TRUE(result.items.empty());
    EXPECT_TRUE(result.warnings.empty());
}

TEST(DressArea, TheSameInputsGiveTheSameResultAndSeedsChangeOnlyTiles) {
    const TileKit kit = dresser_test::test_kit();
    const DresserArea area = mixed_area();
    const DressResult first = dress_area(area, kit, 3, {});
    EXPECT_EQ(first, dress_area(area, kit, 3, {}));
    // Reduces a result to the cells that got ground, so that coverage can be compared between
    // seeds whose tiles differ.
    const auto floored = [](const DressResult& r) {
        std::set<std::pair<std::int32_t, std::int32_t>> cells;
        for (const DressItem& item : r.items)
            if (item.role == "floor" || item.role == "water") cells.insert({item.cell.column, item.cell.row});
        return cells;
    };
    bool tiles_differ = false;
    for (std::uint32_t seed = 4; seed < 40; ++seed) {
        const DressResult other = dress_area(area, kit, seed, {});
        EXPECT_EQ(floored(other), floored(first)) << seed;
        EXPECT_EQ(other.warnings, first.warnings) << seed;
        // One differing seed is enough, since two seeds may well choose the same tiles.
        tiles_differ = tiles_differ || other.items != first.items;
    }
    EXPECT_TRUE(tiles_differ);
    EXPECT_EQ(floored(first).size(), 32u);  // every cell but the three void ones and the chasm
}

TEST(DressArea, OptionsOtherThanOneAreOffAndNothingValidatesYet) {
    const TileKit kit = dresser_test::test_kit();
    const DresserArea area = mixed_area();
    const DressResult off = dress_area(area, kit, 3, {0, 0, 0});
    // An option is on only at exactly 1, so 2 must give the same result as 0.
    EXPECT_EQ(dress_area(area, kit, 3, {2, 2, 2}), off);
    for (const DressItem& item : off.items)
        EXPECT_TRUE(item.role != "light" && item.role != "decor" && item.role != "roof") << item.role;
    EXPECT_EQ(off.validation, DressValidation{});
    EXPECT_FALSE(dress_area(area, kit, 3, {1, 1, 1}).validation.ok);
}

}  // namespace
}  // namespace vr
