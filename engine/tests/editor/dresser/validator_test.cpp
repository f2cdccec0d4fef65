// The validator: overlaps, support, floor coverage, wall joints, and the walk from the entrances.
#include <gtest/gtest.h>

#include <algorithm>

#include "editor/dresser/dresser_fixture.h"
#include "editor/dresser/validator.h"

namespace vr {
namespace {

// Feeds hand-built dressing results to dresser::validate and checks its counts, flags and problem
// texts. The Checked class holds the area, a kit of a few shapes and the item list; a test adds
// items, adjusts fields where needed and then calls check, which judges the state at that moment.
// The Validate tests cover overlaps, support, floor cover and wall joints, and the Walk tests
// cover the flood over standing positions and the reach to points of interest. One shape number
// here is left without a record in the kit on purpose.
constexpr std::uint16_t kFloor = 1, kBlock = 2, kFlat = 3, kWall = 4, kRoofTile = 5, kUnknown = 99;

// A finished result built by hand over a kit of five shapes.
class Checked {
public:
    // Starts with an empty item list. A footprint is given as width, depth and height, so the
    // floor, the flat piece and the roof tile have no height.
    explicit Checked(const std::vector<std::string>& rows, const std::vector<std::string>& heights = {})
        : area(dresser_test::area_of(rows, heights)) {
        shape(kFloor, {128, 128, 0}, 0x08);
        shape(kBlock, {32, 32, 16}, 0x02);
        shape(kFlat, {32, 32, 0}, 0x02);
        shape(kWall, {128, 32, 40}, 0x02);
        shape(kRoofTile, {128, 128, 0}, 0x400);
    }

    // Writes over an existing record, so a test can give one of the standard shapes another size
    // before it calls check.
    void shape(std::uint16_t number, KitTriple fp, std::uint16_t tflags) {
        kit.shapes[number].shape = number;
        kit.shapes[number].fp = fp;
        kit.shapes[number].tflags = tflags;
    }

    // Returns a reference into the item list so that a test can set one more field. Use it at
    // once: the next add may move the list and leave the reference dangling.
    DressItem& add(std::uint16_t shape, std::int32_t x, std::int32_t y, std::int32_t z,
                   const std::string& role, CellPos cell = {}) {
        result.items.push_back(DressItem::make(shape, 0, x, y, z, role, cell.column, cell.row));
        return result.items.back();
    }

    // A floor tile in every cell at its height.
    void floors() {
        for (std::int32_t r = 0; r < area.rows; ++r)
            for (std::int32_t c = 0; c < area.columns; ++c)
                add(kFloor, 128 * c + 127, 128 * r + 127, area.level_z * area.cell(c, r).height, "floor",
                    {c, r});
    }

    // Validates afresh on every call, so a test may change an item and check again.
    DressValidation check() const { return dresser::validate(result, area, kit); }

    TileKit kit;
    DresserArea area;
    DressResult result;
};

TEST(Validate, AnEmptyItemListCoversNothingAndClosesNothing) {
    // Wall, entrance and floor cells need a floor tile and the water cell does not, hence three.
    // The one joint is between the wall and the entrance beside it.
    Checked c({"#+", ".~"});
    const DressValidation v = c.check();
    EXPECT_EQ(v.overlaps, 0);
    EXPECT_EQ(v.unsupported, 0);
    EXPECT_EQ(v.floor_cells, 3);
    EXPECT_EQ(v.uncovered_cells, 3);
    EXPECT_EQ(v.wall_links, 1);
    EXPECT_EQ(v.wall_gaps, 1);
    EXPECT_EQ(v.reachable, 0);
    EXPECT_FALSE(v.ok);
    EXPECT_EQ(v.problems, (std::vector<std::string>{
                              "floor: cell 0,0 not covered at z 0", "floor: cell 1,0 not covered at z 0",
                              "floor: cell 0,1 not covered at z 0", "wall: gap between 0,0 and 1,0"}));
}

TEST(Validate, SolidPiecesOverlapWhenTheirBoxesShareAUnit) {
    const struct {
        const char* name;
        std::uint16_t second_shape;
        // The first block ends at 63 and covers x 32 to 63. A second one ending at 95 covers 64 to
        // 95 and just clears it; ending at 94 it starts at 63 and shares that unit. Upwards the
        // first fills 0 to 15, so 16 is free.
        std::int32_t second_x, second_z;
        const char* first_poi;
        const char* second_poi;
        std::int32_t overlaps;
    } cases[] = {
        {"one stands on the other", kBlock, 63, 16, "", "", 0},
        {"side by side", kBlock, 95, 0, "", "", 0},
        {"sharing one column of units", kBlock, 94, 0, "", "", 1},
        {"parts of one point of interest", kBlock, 63, 0, "p", "p", 0},
        {"parts of two points of interest", kBlock, 63, 0, "p", "q", 1},
        {"one part of a point of interest", kBlock, 63, 0, "p", "", 1},
        {"a piece of no height", kFlat, 63, 0, "", "", 0},
    };
    for (const auto& k : cases) {
        Checked c({"."});
        // Two parts may overlap when both name the same point of interest. An empty name does not
        // count as one, since two plain blocks still collide.
        c.add(kBlock, 63, 63, 0, "decor").poi = k.first_poi;
        c.add(k.second_shape, k.second_x, 63, k.second_z, "poi").poi = k.second_poi;
        const DressValidation v = c.check();
        EXPECT_EQ(v.overlaps, k.overlaps) << k.name;
        if (k.overlaps) {
            // The text gives the role and shape of both pieces, with the cell of the first.
            EXPECT_EQ(v.problems.at(0), "overlap: decor 2 at 0,0 and poi 2") << k.name;
        }
    }
}

TEST(Validate, RaisedPiecesNeedATopLevelWithTheirFoot) {
    const struct {
        const char* name;
        std::int32_t z;
        std::uint16_t under;
        std::int32_t unsupported;
    } cases[] = {
        {"on a top of 16", 16, kBlock, 0},
        {"one unit above it", 17, kBlock, 1},
        {"on the ground", 0, kUnknown, 0},
        {"on a roof", 16, kRoofTile, 1},
    };
    for (const auto& k : cases) {
        Checked c({"."});
        // The roof tile is laid at 16 so that it is level with the light's foot and still does not
        // hold it up. The expected count of 1 is the light alone: the raised roof needs no support
        // itself.
        c.add(k.under, 63, 63, k.under == kRoofTile ? 16 : 0, k.under == kRoofTile ? "roof" : "decor");
        c.add(kUnknown, 63, 63, k.z, "light");
        EXPECT_EQ(c.check().unsupported, k.unsupported) << k.name;
    }

    Checked five({"."});
    // The heights run from 10 to 14 and no piece has its top there, so all five hang in the air.
    for (std::int32_t n = 0; n < 5; ++n) five.add(kUnknown, 31 + 16 * n, 31, 10 + n, "decor");
    const DressValidation v = five.check();
    // The count goes on past the four texts that are listed, so read the number and not the length
    // of the list.
    EXPECT_EQ(v.unsupported, 5);
    ASSERT_EQ(v.problems.size(), 5u);  // four support texts, then the uncovered floor cell
    EXPECT_EQ(v.problems[3], "unsupported: decor 99 at 0,0");
    EXPECT_EQ(v.problems[4], "floor: cell 0,0 not covered at z 0");
}

TEST(Validate, StairsAreFloorWaterIsNotAndPassagesMakeNoJoint) {
    Checked c({"=~#/", "##+."});
    // Covers every cell, so the gaps counted below come from the lack of wall pieces; floor tiles
    // close no joint.
    c.floors();
    const DressValidation v = c.check();
    EXPECT_EQ(v.floor_cells, 7);
    EXPECT_TRUE(v.floor_covered);
    // 2,0 and 3,0 meet at a passage; 2,0 over 2,1, 0,1 beside 1,1 and 1,1 beside 2,1 are probed.
    EXPECT_EQ(v.wall_links, 3);
    EXPECT_EQ(v.wall_gaps, 3);
}

TEST(Validate, AWallPieceAcrossTheJointClosesIt) {
    Checked c({"##"});
    c.floors();
    c.add(kWall, 191, 63, 0, "wall");  // x 64 .. 191 along the centre line
    // The wall piece starts at 64, one unit past the centre of cell 0,0 at 63. The post fills that
    // end.
    c.add(kBlock, 63, 63, 0, "post");  // x 32 .. 63
    EXPECT_EQ(c.check().wall_gaps, 0);
    // The last item is the post. Its shape and place stay the same, so it is the role that decides
    // whether a piece closes a joint.
    c.result.items.back().role = "floor";
    EXPECT_EQ(c.check().wall_gaps, 1);
}

TEST(Validate, APassingAreaWithNothingToWalkToIsNotOk) {
    Checked c({" "});
    const DressValidation v = c.check();
    // With no floor cells and no joints both checks hold by default; it is the walk, with no
    // position to reach, that makes the result fail.
    EXPECT_TRUE(v.floor_covered);
    EXPECT_TRUE(v.walls_closed);
    EXPECT_FALSE(v.walkable);
    EXPECT_FALSE(v.ok);
}

TEST(Walk, StepsOfEightAreTakenAndStepsOfNineAreNot) {
    // The flood starts from the west border cell, whose seeds reach no further than the step.
    for (const char* height : {"0088", "0099"}) {
        Checked c({"...."}, {height});
        // One unit per step makes the digits in the rows plain heights, so the rise in the middle
        // is 8 or 9.
        c.area.level_z = 1;
        c.floors();
        const DressValidation v = c.check();
        // Centres lie 32 apart from 31 to 479 along x, which is 15, and 3 along y: 15 x 3 = 45.
        // With a rise of 9 the flood keeps to 7 columns, from 31 to 223, and 7 x 3 = 21.
        EXPECT_EQ(v.positions, 45) << height;
        EXPECT_EQ(v.reachable, height[3] == '8' ? 45 : 21) << height;
    }
}

TEST(Walk, SolidPiecesBlockUnlessHighAboveOrADoor) {
    const struct {
        const char* name;
        std::int32_t z;
        const char* role;
        // A free cell has 3 x 3 = 9 positions. The crate covers 32 to 63 on both axes and takes
        // the four with centres at 31 or 63 on each; the five with a 95 stay.
        std::int32_t positions;
    } cases[] = {
        {"a crate 30 high on the floor", 0, "decor", 5},
        {"a piece 40 above the floor", 40, "decor", 9},
        {"a door", 0, "door", 9},
    };
    for (const auto& k : cases) {
        Checked c({"."});
        // Makes the block 30 high in place of 16; the other tests keep their own kit.
        c.shape(kBlock, {32, 32, 30}, 0x02);
        c.floors();
        c.add(kBlock, 63, 63, k.z, k.role).flags = 0x1000;
        EXPECT_EQ(c.check().positions, k.positions) << k.name;
    }
}

TEST(Walk, PointsOfInterestWithin96UnitsOfAReachedCentreAreReached) {
    const struct {
        const char* name;
        std::int32_t x0;
        bool placed;
        bool unreachable;
    } cases[] = {
        {"96 units east of the last centre", 95 + 96, true, false},
        {"97 units", 95 + 97, true, true},
        {"not placed", 95 + 97, false, false},
        {"at the end of the range", 2147483647, true, true},
    };
    for (const auto& k : cases) {
        Checked c({"."});
        c.floors();
        PlacedPoi poi;
        poi.id = "p";
        poi.placed = k.placed;
        // The box runs from x0, y0 to x1, y1. The last reached centre is at 95, so a box starting
        // at 191 is 96 away and within reach, and 192 is not. At the end of the range, adding the
        // reach to the edge must not wrap round.
        poi.box[0] = k.x0;
        poi.box[1] = 0;
        poi.box[2] = 2147483647;
        poi.box[3] = 95;
        c.result.pois = {poi};
        const DressValidation v = c.check();
        EXPECT_EQ(v.reachable, 9) << k.name;
        // A point of interest that was not placed is passed over, not reported.
        EXPECT_EQ(v.unreachable_pois,
                  k.unreachable ? std::vector<std::string>{"p"} : std::vector<std::string>{})
            << k.name;
        // All nine positions are reached in each case, yet one point out of reach makes the area
        // not walkable.
        EXPECT_EQ(v.walkable, !k.unreachable) << k.name;
    }
}

// The reached centres of a one-cell area lie at 31, 63 and 95 on each axis; the reach is looked for
// only around the point of interest, so every side and both signs of coordinate must still find it.
TEST(Walk, PointsOfInterestAreReachedFromEverySide) {
    const struct {
        const char* name;
        // Distance is measured in a straight line: 67 on both axes gives 8978, under 96 x 96 =
        // 9216, while 68 gives 9248. The lowest number is written as -2147483647 - 1 because
        // 2147483648 does not fit an int.
        std::int32_t box[4];
        bool unreachable;
    } cases[] = {
        {"96 units west of the first centre", {-200, 0, 31 - 96, 95}, false},
        {"97 units west", {-200, 0, 31 - 97, 95}, true},
        {"96 units north", {0, -200, 95, 31 - 96}, false},
        {"97 units north", {0, -200, 95, 31 - 97}, true},
        {"96 units south", {0, 95 + 96, 95, 400}, false},
        {"diagonal within reach", {31 - 67, 31 - 67, 31 - 67, 31 - 67}, false},
        {"diagonal out of reach", {31 - 68, 31 - 68, 31 - 68, 31 - 68}, true},
        {"far off at the start of the range", {-2147483647 - 1, -2147483647 - 1, -2147483000, -2147483000},
         true},
        {"over the whole area", {-2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647}, false},
    };
    for (const auto& k : cases) {
        Checked c({"."});
        c.floors();
        PlacedPoi poi;
        poi.id = "p";
        poi.placed = true;
        // The table's array has the same order as the box of the placed point, so it is copied as
        // it stands.
        std::copy(std::begin(k.box), std::end(k.box), poi.box);
        c.result.pois = {poi};
        const DressValidation v = c.check();
        EXPECT_EQ(v.unreachable_pois,
                  k.unreachable ? std::vector<std::string>{"p"} : std::vector<std::string>{})
            << k.name;
    }
}

TEST(Walk, TheFloodStartsFromEveryEntranceElseFromTheFirstFloorCell) {
    // A block as tall as a wall fills the middle cell and parts the area in two.
    const auto parted = [](std::vector<CellPos> entrances) {
        Checked c({".....", ".....", "....."});
        c.shape(kWall, {128, 384, 40}, 0x02);
        c.floors();
        // The piece ends at x 383 and y 383 and is 128 by 384, so it fills column 2 through all
        // three rows and leaves no way round.
        c.add(kWall, 2 * 128 + 127, 3 * 128 - 1, 0, "wall").cell = {2, 0};
        // Set straight on the result, since the flood takes its starts from there and not from the
        // map's letters.
        c.result.entrances = std::move(entrances);
        return c.check();
    };
    const DressValidation both = parted({{0, 1}, {4, 1}});
    const DressValidation west = parted({{0, 1}});
    // With an entrance on each side both halves are flooded, so every position is reached.
    EXPECT_EQ(both.reachable, both.positions);
    EXPECT_LT(west.reachable, both.reachable);
    EXPECT_GT(west.reachable, 0);
    // Entrances that seed nothing: the first border floor cell does.
    EXPECT_EQ(parted({{40, 40}}).reachable, west.reachable);

    // No floor cell on the border: the first floor cell anywhere.
    Checked inner({"===", "=.=", "==="});
    inner.floors();
    const DressValidation v = inner.check();
    // The stairs around the floor cell do not start the flood, but it crosses them once it has
    // begun.
    EXPECT_EQ(v.reachable, v.positions);
    EXPECT_GT(v.reachable, 0);
}

TEST(Walk, WithoutEntrancesOrFloorNothingIsReached) {
    Checked c({"="});
    c.floors();
    const DressValidation v = c.check();
    // Stairs alone can be stood on, so there are nine positions, but with no floor cell the flood
    // has nowhere to start.
    EXPECT_EQ(v.positions, 9);
    EXPECT_EQ(v.reachable, 0);
    EXPECT_FALSE(v.walkable);
}

}  // namespace
}  // namespace vr
