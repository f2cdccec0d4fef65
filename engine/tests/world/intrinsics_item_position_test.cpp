/*
 * Calls the item position intrinsics by number on a few placed boxes and compares coordinates,
 * overlaps, ranges and directions with values worked out by hand. An item's point is the high x,
 * high y, low z corner of its box, so footprints extend toward lower x and y while height goes up.
 * Arguments travel as packed bytes, and intrinsics that return several values write them through
 * pointers into the caller's stack, where the tests read them back. Contained items bring in a
 * second position, the outermost holder's, and much of the checking is about which of the two is
 * used.
 */
#include <gtest/gtest.h>

#include "kit/item_intrinsic_fixture.h"
#include "world/item.h"
#include "world/world.h"

namespace vr::test {
namespace {

constexpr std::uint16_t wide = 20;   // 64 x 32 x 8
constexpr std::uint16_t block = 21;  // 32 x 32 x 8
constexpr std::uint16_t box = 22;    // a container, 32 x 32 x 8
constexpr std::uint16_t tall = 23;   // 32 x 64 x 16

// Shape sizes are given in steps of 32 in x and y and 8 in z, so tall's 1, 2, 2 comes to 32 x 64 x
// 16.
struct Geometry : IntrinsicWorld {
    Geometry() {
        set_shape(wide, 0, 0, 2, 1, 1);
        set_shape(block, 0, 0, 1, 1, 1);
        set_shape(box, 0, 6 << 4, 1, 1, 1);
        set_shape(tall, 0, 0, 1, 2, 2);
    }
};

TEST(ItemPositionIntrinsics, ContainedItemsReportTheirOutermostHolderExceptForBoxTests) {
    Geometry g;
    // The cup's stored point is then set far from its holder's, so each answer reveals which one
    // was read.
    const std::uint16_t cup = g.nest(box, wide, 2000, 3000, 16).item;
    g.item(cup).x = 500;
    g.item(cup).y = 600;
    g.item(cup).z = 0;

    EXPECT_EQ(g.call_on(0x03, cup), 2000);
    EXPECT_EQ(g.call_on(0x04, cup), 3000);
    EXPECT_EQ(g.call_on(0x05, cup), 16);
    // Half of the cup's 64 x 32 x 8 box is taken from the holder's x and y and added to its z:
    // 1968, 2984 and 20.
    EXPECT_EQ(g.call_on(0x06, cup), 2000 - 32) << "the item's own footprint, at the holder's point";
    EXPECT_EQ(g.call_on(0x07, cup), 3000 - 16);
    EXPECT_EQ(g.call_on(0x08, cup), 16 + 4);

    g.call(0x0C, ArgBytes{}.item(cup).pointer(g.pid(), IntrinsicWorld::scratch));
    EXPECT_EQ(g.stack_u16(IntrinsicWorld::scratch), 2000);
    EXPECT_EQ(g.stack_u16(IntrinsicWorld::scratch + 2), 3000);
    // The point takes five bytes: x and y as words, then z as a single byte at offset 4.
    EXPECT_EQ(g.caller->stack[IntrinsicWorld::scratch + 4], 16);

    // The box tests use the stored position: a block at the cup's own spot overlaps it.
    const std::uint16_t here = g.place(block, 500, 600, 0);
    // The stored boxes share x 468..500, y 568..600 and z 0..8; from the holder's point they would
    // be far apart.
    EXPECT_EQ(g.call_on(0x25, cup, here), 1);
    // Range and direction use the root point: the block lies far to the -x, -y side of the holder.
    EXPECT_EQ(g.call_on(0x56, cup, here), 3000 - 600 - 32);
    // The vector from the holder is (-1500, -2400). North is 0 and points to -y, west is 6 and
    // points to -x, so the answer lies between them at 7.
    EXPECT_EQ(g.call_on(0x5A, cup, here), 7);
}

TEST(ItemPositionIntrinsics, CentresHalveTheFootprintAndWrapTo16Bits) {
    Geometry g;
    const std::uint16_t a = g.place(wide, 1000, 500, 40);
    EXPECT_EQ(g.call_on(0x06, a), 968);
    EXPECT_EQ(g.call_on(0x07, a), 484);
    EXPECT_EQ(g.call_on(0x08, a), 44);
    // The centre becomes 10 - 32 = -22, which the 16-bit result returns as 65514.
    g.item(a).x = 10;
    EXPECT_EQ(g.call_on(0x06, a), 65536 - 22);
    EXPECT_EQ(g.call_on(0x03, a), 10);
}

TEST(ItemPositionIntrinsics, OverlapsNeedStrictOverlapAndIsOnTheExactHeight) {
    Geometry g;
    const std::uint16_t base = g.place(tall, 1000, 1000, 0);  // x 968..1000, y 936..1000, z 0..16
    const std::uint16_t top = g.place(block, 1010, 1000, 16);
    struct Case {
        std::int32_t x, y, z;
        std::uint16_t overlaps, overlaps_xy, is_on;
    };
    // At x 1032 the block covers 1000..1032 and shares just the face at 1000 with the base; at
    // 1031 it reaches one unit in. Being on something takes both a footprint overlap and a z equal
    // to the base's top, 16.
    const Case cases[] = {
        {1010, 1000, 16, 0, 1, 1},                           // resting on the top face
        {1010, 1000, 17, 0, 1, 0},                           // one unit higher
        {1010, 1000, 15, 1, 1, 0},                           // one unit lower: sunk into it
        {1032, 1000, 16, 0, 0, 0},                           // x faces only touch
        {1031, 1000, 8, 1, 1, 0},  {990, 936, 16, 0, 0, 0},  // y faces only touch
    };
    for (const Case& c : cases) {
        // The fields can be written directly because these tests compare the stored positions of
        // the two items.
        g.item(top).x = c.x;
        g.item(top).y = c.y;
        g.item(top).z = c.z;
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.z);
        EXPECT_EQ(g.call_on(0x25, top, base), c.overlaps);
        EXPECT_EQ(g.call_on(0x26, top, base), c.overlaps_xy);
        EXPECT_EQ(g.call_on(0x27, top, base), c.is_on);
    }
}

TEST(ItemPositionIntrinsics, RangeIsTheLargestGapAlongXOrY) {
    Geometry g;
    const std::uint16_t a = g.place(block, 1000, 1000, 0);
    const std::uint16_t b = g.place(block, 1010, 990, 50);
    EXPECT_EQ(g.call_on(0x56, a, b), 0) << "overlapping footprints";
    // b's footprint starts 100 beyond a along x and 50 along y; z plays no part.
    g.item(b).x = 1000 + 100 + 32;
    g.item(b).y = 1000 + 50 + 32;
    EXPECT_EQ(g.call_on(0x56, a, b), 100);
    EXPECT_EQ(g.call_on(0x56, b, a), 100);
}

TEST(ItemPositionIntrinsics, DirectionsAreCompassPointsBetweenRootPositions) {
    Geometry g;
    const std::uint16_t a = g.place(block, 1000, 1000, 0);
    const std::uint16_t east = g.place(block, 1200, 1000, 0);
    EXPECT_EQ(g.call_on(0x5A, a, a), 1) << "no vector";
    // The "from" form is the "to" direction turned by half a circle, four of eight steps: 1
    // becomes 5, 2 becomes 6 and 0 becomes 4.
    EXPECT_EQ(g.call_on(0x5B, a, a), 5);
    EXPECT_EQ(g.call_on(0x5A, a, east), 2);
    EXPECT_EQ(g.call_on(0x5B, a, east), 6);
    EXPECT_EQ(g.call(0x58, ArgBytes{}.item(a).u16(1000).u16(900)), 0);
    EXPECT_EQ(g.call(0x59, ArgBytes{}.item(a).u16(1000).u16(900)), 4);
    EXPECT_EQ(g.call(0x58, ArgBytes{}.item(a)), g.call(0x58, ArgBytes{}.item(a).u16(0).u16(0)))
        << "missing coordinates read as the point (0, 0)";
    // From (1000, 1000) to (0, 0) both parts are equally negative, which is exactly the diagonal
    // 7.
    EXPECT_EQ(g.call(0x58, ArgBytes{}.item(a)), 7);
}

TEST(ItemPositionIntrinsics, FootpadWritesTheNibblesExchangedWhenFlipped) {
    Geometry g;
    const std::uint16_t a = g.place(tall, 1000, 1000, 0);
    auto footpad = [&] {
        // Three pointers two bytes apart receive x, y and z as separate words.
        g.call(0x23, ArgBytes{}
                         .item(a)
                         .pointer(g.pid(), IntrinsicWorld::scratch)
                         .pointer(g.pid(), IntrinsicWorld::scratch + 2)
                         .pointer(g.pid(), IntrinsicWorld::scratch + 4));
        return std::vector<std::uint16_t>{g.stack_u16(IntrinsicWorld::scratch),
                                          g.stack_u16(IntrinsicWorld::scratch + 2),
                                          g.stack_u16(IntrinsicWorld::scratch + 4)};
    };
    EXPECT_EQ(footpad(), (std::vector<std::uint16_t>{1, 2, 2}));
    // Flipping exchanges x and y alone; the height stays 2.
    g.item(a).flags |= item_flag::flipped;
    EXPECT_EQ(footpad(), (std::vector<std::uint16_t>{2, 1, 2}));
}

TEST(ItemPositionIntrinsics, MissingObjectsAndUnwritablePointersChangeNothing) {
    Geometry g;
    const std::uint16_t a = g.place(block, 1000, 1000, 8);
    // A marker byte: if a refused call wrote through its pointer, 0xAB would be gone.
    g.caller->stack[IntrinsicWorld::scratch] = 0xAB;
    for (std::uint16_t n : {0x03, 0x06, 0x08, 0x56, 0x58, 0x5A, 0x5B}) EXPECT_EQ(g.call_on(n, 999), 0) << n;
    for (std::uint16_t n : {0x25, 0x26, 0x27, 0x55, 0x56, 0x5A, 0x5B})
        EXPECT_EQ(g.call_on(n, a, 999), 0) << "missing other, " << n;
    EXPECT_EQ(g.call(0x0C, ArgBytes{}.item(999).pointer(g.pid(), IntrinsicWorld::scratch)), 0);
    // The item exists this time, but the pointer names 0x8000 in place of the caller's pid, so the
    // point has nowhere to go.
    EXPECT_EQ(g.call(0x0C, ArgBytes{}.item(a).pointer(0x8000, IntrinsicWorld::scratch)), 0);
    EXPECT_EQ(g.caller->stack[IntrinsicWorld::scratch], 0xAB);
    EXPECT_EQ(g.call(0x02, ArgBytes{}), 0);
}

TEST(ItemPositionIntrinsics, CanReachAsksTheWorld) {
    Geometry g;
    const std::uint16_t a = g.place(block, 1000, 1000, 0);
    const std::uint16_t near = g.place(block, 1040, 1000, 0);
    EXPECT_EQ(g.call(0x55, ArgBytes{}.item(a).u16(near).u16(64)), g.world->can_reach(a, near, 64) ? 1 : 0);
    // Pins the answer itself, since the comparison above would also hold if both sides said no.
    // The gap between the boxes is 1040 - 32 - 1000 = 8.
    EXPECT_EQ(g.call(0x55, ArgBytes{}.item(a).u16(near).u16(64)), 1);
}

}  // namespace
}  // namespace vr::test
