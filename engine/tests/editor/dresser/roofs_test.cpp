// Roofs: one flat roof per region of rooms and the walls around them.
#include <gtest/gtest.h>

#include <set>

#include "editor/dresser/dress.h"
#include "editor/dresser/dresser_fixture.h"

namespace vr {
namespace {

using dresser_test::with_roles;

// Checks which cells get a roof tile, at what height, in what order and with which frames. The
// tests build small maps from text rows, dress them through dress_area and look at the items whose
// role is "roof". The seed is an input, so a run repeats exactly, while a loop over seeds shows
// the range of choices. These options ask for roofs and leave the other two settings at 0.
constexpr DressOptions kRoofsOnly{1, 0, 0};

std::vector<DressItem> roofs(const DresserArea& area, const TileKit& kit, DressOptions options = kRoofsOnly,
                             std::uint32_t seed = 1) {
    return with_roles(dress_area(area, kit, seed, options), {"roof"});
}

TEST(PlaceRoofs, RoomsAndTheirWallsAreRoofedAtTheTopOfTheWalls) {
    const TileKit kit = dresser_test::test_kit("phases_kit.json");
    // The height is the base plus 40 for the walls plus 8 per step: three steps give 40 + 24 = 64,
    // and a base of 220 gives 260, past the limit. In the last map the water, the stairs and the
    // cells around them fill 4 columns by 3 rows; less the chasm that is 11.
    const struct {
        const char* name;
        std::vector<std::string> rows;
        std::vector<std::string> heights;
        std::int32_t base_z;
        std::size_t count;
        std::int32_t z;
    } cases[] = {
        {"a 2 x 2 room in a ring: all sixteen cells", {"####", "#..#", "#..#", "####"}, {}, 0, 16, 40},
        {"one room cell three steps up raises the whole roof",
         {"####", "#..#", "#..#", "####"},
         {"", "0300"},
         0,
         16,
         64},
        {"a roof at 256 or above is left out", {"####", "#..#", "#..#", "####"}, {}, 220, 0, 0},
        {"two rooms sharing a wall: one region", {"#####", "#.#.#", "#####"}, {}, 0, 15, 40},
        {"a room open through a passage has no roof", {"####", "#..#", "#../", "####"}, {}, 0, 0, 0},
        {"water and stairs in a room are roofed; chasm and void are not",
         {"######", "#~=x #", "######"},
         {},
         0,
         11,
         40},
    };
    for (const auto& c : cases) {
        DresserArea area = dresser_test::area_of(c.rows, c.heights, "hall");
        area.base_z = c.base_z;
        const std::vector<DressItem> items = roofs(area, kit);
        EXPECT_EQ(items.size(), c.count) << c.name;
        std::set<std::pair<std::uint16_t, std::uint16_t>> tiles;
        for (const DressItem& item : items) {
            EXPECT_EQ(item.z, c.z) << c.name;
            // An item's x is its last unit, so a tile 128 wide in column 0 ends at 127.
            EXPECT_EQ(item.x, 128 * item.cell.column + 127) << c.name;
            tiles.insert({item.shape, item.frame});
        }
        EXPECT_LE(tiles.size(), 1u) << c.name;
        // Strictly rising by row and then column, which also rules out two tiles for one cell.
        for (std::size_t n = 1; n < items.size(); ++n)
            EXPECT_TRUE(items[n - 1].cell.row < items[n].cell.row ||
                        (items[n - 1].cell.row == items[n].cell.row &&
                         items[n - 1].cell.column < items[n].cell.column))
                << c.name;
    }
}

TEST(PlaceRoofs, OnlyTheFirstFourTilesAndOnlyWhenAsked) {
    const TileKit kit = dresser_test::test_kit("phases_kit.json");
    const DresserArea area = dresser_test::area_of({"###", "#.#", "###"}, {}, "hall");
    std::set<std::uint16_t> frames;
    // A seed lays one tile over the whole roof, so it takes many seeds to see all four frames.
    for (std::uint32_t seed = 1; seed <= 60; ++seed)
        for (const DressItem& item : roofs(area, kit, kRoofsOnly, seed)) frames.insert(item.frame);
    // Tiles 4 and 5 weigh a thousand times more, but only the first four are ever laid.
    EXPECT_EQ(frames, (std::set<std::uint16_t>{0, 1, 2, 3}));
    // The first option must be 1: neither 0 nor 2 gives roofs, even with the other two set.
    EXPECT_TRUE(roofs(area, kit, {0, 1, 1}).empty());
    EXPECT_TRUE(roofs(area, kit, {2, 1, 1}).empty());
}

TEST(PlaceRoofs, ThemesWithoutARoofOrRoofsOfOtherTileSizesLeaveTheRoomOpen) {
    TileKit kit = dresser_test::test_kit("phases_kit.json");
    const DresserArea area = dresser_test::area_of({"###", "#.#", "###"}, {}, "barehall");
    EXPECT_TRUE(roofs(area, kit).empty());
    // The hall is roofed from the unchanged kit in the tests above, so the new footprint alone
    // empties the result. The index relies on the order of floors in the kit file.
    kit.floors[2].footprint = 64;
    EXPECT_TRUE(roofs(dresser_test::area_of({"###", "#.#", "###"}, {}, "hall"), kit).empty());
}

}  // namespace
}  // namespace vr
