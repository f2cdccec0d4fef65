// The placement grid and its overlap test.
#include <gtest/gtest.h>

#include "editor/dresser/generator.h"
#include "editor/dresser/piece_grid.h"

namespace vr {
namespace {

constexpr std::uint16_t kSolid = 1, kFlat = 2, kWide = 3, kOther = 4, kSolidToo = 5, kUnknown = 99;

class PieceGridTest : public testing::Test {
protected:
    PieceGridTest() {
        shape(kSolid, {32, 32, 16}, 0x02);
        shape(kFlat, {32, 32, 0}, 0x02);
        shape(kWide, {96, 32, 16}, 0x02);
        shape(kOther, {32, 32, 16}, 0x08);
        shape(kSolidToo, {32, 32, 16}, 0x40);
    }

    void shape(std::uint16_t number, KitTriple fp, std::uint16_t tflags) {
        KitShape& s = kit.shapes[number];
        s.shape = number;
        s.fp = fp;
        s.tflags = tflags;
    }

    bool place(std::uint16_t shape, std::int32_t x, std::int32_t y, std::int32_t z, std::uint16_t flags = 0) {
        DressItem item = DressItem::make(shape, 0, x, y, z, "decor", 0, 0);
        item.flags = flags;
        return dresser::try_place(context, item);
    }

    TileKit kit;
    DresserArea area;
    DressContext context{area, kit, 1, {}};
};

TEST_F(PieceGridTest, SolidnessComesFromTheKit) {
    EXPECT_TRUE(kit_solid(kit, kSolid));
    EXPECT_TRUE(kit_solid(kit, kSolidToo));
    EXPECT_FALSE(kit_solid(kit, kOther));
    EXPECT_FALSE(kit_solid(kit, kUnknown));
}

TEST_F(PieceGridTest, BoxesThatMeetDoNotOverlapAndSharedUnitsDo) {
    const struct {
        std::uint16_t shape;
        std::int32_t x, y, z;
        bool placed;
    } cases[] = {
        {kSolid, 31, 31, 0, true},                                 // x 0..31
        {kSolid, 63, 31, 0, true},                                 // x 32..63: edge to edge
        {kSolid, 94, 31, 0, false},                                // x 63..94 shares x 63 with the second
        {kSolid, 31, 31, 16, true},                                // standing on top of the first is free
        {kSolid, 40, 40, 8, false},                                // overlaps the first two in x, y and z
        {kSolidToo, 40, 40, 8, false}, {kOther, 40, 40, 8, true},  // not solid: always placed
        {kUnknown, 40, 40, 8, true},  // the kit lacks it: always placed, never blocks
        {kFlat, 20, 20, 4, true},     // solid of height 0
        {kSolid, 200, 200, 0, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(place(c.shape, c.x, c.y, c.z), c.placed) << c.x << "," << c.y << "," << c.z;
    // Nothing of height 0 or unknown to the kit blocks a later piece.
    EXPECT_TRUE(place(kSolid, 150, 150, 0));
    EXPECT_TRUE(place(kFlat, 150, 150, 2));
    EXPECT_TRUE(place(kUnknown, 300, 300, 0));
    EXPECT_TRUE(place(kSolid, 300, 300, 0));
}

TEST_F(PieceGridTest, FlippedPiecesTurnTheirFootprint) {
    ASSERT_TRUE(place(kWide, 400, 400, 0, 0x20));  // x 369..400, y 305..400
    EXPECT_FALSE(place(kSolid, 380, 320, 0));
    EXPECT_TRUE(place(kSolid, 368, 320, 0));
    EXPECT_TRUE(place(kSolid, 400, 304, 0));
}

TEST_F(PieceGridTest, ItemsAreListedUnderEveryCellTheyTouch) {
    ASSERT_TRUE(place(kOther, 127, 10, 0));
    ASSERT_TRUE(place(kOther, 128, 10, 0));
    EXPECT_EQ(context.pieces.at(0, 0), (std::vector<std::uint64_t>{0, 1}));
    EXPECT_EQ(context.pieces.at(1, 0), (std::vector<std::uint64_t>{1}));
    EXPECT_EQ(context.result.items.size(), 2u);
    EXPECT_EQ(PieceGrid::key(-1000, -1000), 0u);
    EXPECT_EQ(PieceGrid::key(1, 2), (std::uint64_t{1001} << 32) | 1002);
}

TEST_F(PieceGridTest, AHugeFootprintIsHeldToTheKeyRange) {
    // A hand-edited footprint of a thousand million units reaches 7.8 million cells west; in both
    // directions it would make 10^13 and loop for hours.
    kit.shapes[kSolid].fp = {1000000000, 32, 16};
    ASSERT_TRUE(place(kSolid, 127, 127, 0));
    EXPECT_EQ(context.pieces.at(-1000, 0), (std::vector<std::uint64_t>{0}));
    EXPECT_EQ(context.pieces.at(0, 0), (std::vector<std::uint64_t>{0}));
    EXPECT_TRUE(context.pieces.at(-1001, 0).empty());
    EXPECT_FALSE(place(kSolid, 0, 100, 0));
    EXPECT_FALSE(context.pieces.overlaps_solid({-999999000, 100, 20, -999998000, 120, 30}));
    EXPECT_TRUE(context.pieces.overlaps_solid({-999999000, 100, 0, -999998000, 120, 30}));
    // A footprint far enough below 0 has no extent in cells and is listed nowhere.
    kit.shapes[kOther].fp = {-200, 32, 16};
    ASSERT_TRUE(place(kOther, 500, 500, 0));
    EXPECT_TRUE(context.pieces.at(3, 3).empty());
}

TEST_F(PieceGridTest, ANegativeOrEmptyHeightQueryOverlapsNothing) {
    ASSERT_TRUE(place(kSolid, 31, 31, 0));
    EXPECT_FALSE(context.pieces.overlaps_solid({0, 0, 5, 31, 31, 5}));
    EXPECT_TRUE(context.pieces.overlaps_solid({0, 0, 5, 31, 31, 6}));
}

}  // namespace
}  // namespace vr
