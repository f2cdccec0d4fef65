#include <gtest/gtest.h>

#include "kit/world_fixture.h"

namespace vr {
namespace {

constexpr std::uint16_t floor_shape = 10;
constexpr std::uint16_t water_shape = 11;
constexpr std::uint16_t lava_shape = 12;
constexpr std::uint16_t walker_shape = 1;

struct Probes : testing::Test {
    kit::TestWorld t;
    static void SetUpShapes(kit::TestWorld& w) {
        w.set_shape(floor_shape, 0x08, 0, 4, 4, 1);  // land, 128 x 128, 8 high
        w.set_shape(water_shape, 0x04, 0, 4, 4, 0);
        w.set_shape(lava_shape, 0x48, 0, 4, 4, 0);
        w.set_shape(walker_shape, 0, 0, 2, 2, 5);  // 64 x 64
    }
    void SetUp() override {
        SetUpShapes(t);
        t.add_actor(3, walker_shape, 0, 0, 0);
    }
};

TEST_F(Probes, UnsafeDrop) {
    t.place(floor_shape, 1128, 1128, 0);  // covers 1000..1128, top 8
    t.place(water_shape, 2128, 1128, 0);
    t.place(lava_shape, 3128, 1128, 0);
    struct Case {
        std::int32_t x, y, z;
        bool unsafe;
    };
    // The centre of the walker's footprint is 32 units in from its anchor.
    for (const Case c :
         {Case{1100, 1100, 8, false}, Case{1100, 1100, 80, false}, Case{1100, 1100, 81, true},
          Case{2100, 2100, 72, false}, Case{2100, 2100, 73, true}, Case{2100, 1100, 0, true},
          Case{3100, 1100, 0, true}, Case{1031, 1100, 80, true}, Case{1033, 1100, 80, false}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.z);
        EXPECT_EQ(t.world->collision.is_unsafe_drop(3, c.x, c.y, c.z), c.unsafe);
    }
    EXPECT_FALSE(t.world->collision.is_unsafe_drop(99, 0, 0, 500));
}

TEST_F(Probes, SupportPrefersTheHighestTopThenGround) {
    const std::uint16_t low = t.place(floor_shape, 1128, 1128, 0);
    const std::uint16_t high = t.place(floor_shape, 1128, 1128, 24);
    EXPECT_EQ(t.world->collision.support_below(1100, 1100, 40, 0).item, high);
    EXPECT_EQ(t.world->collision.support_below(1100, 1100, 40, 0).top, 32);
    // A top more than 8 above the point is out of reach.
    EXPECT_EQ(t.world->collision.support_below(1100, 1100, 20, 0).item, low);
    EXPECT_EQ(t.world->collision.support_below(1100, 1100, 40, high).item, low);
    const std::uint16_t pool = t.place(water_shape, 1128, 1128, 32);
    EXPECT_EQ(t.world->collision.support_below(1100, 1100, 40, 0).item, high);  // same top: ground wins
    (void)pool;
    EXPECT_FALSE(t.world->collision.support_below(5000, 5000, 40, 0).found);
}

TEST_F(Probes, CornersDecideStandingAndHazards) {
    struct Case {
        std::uint16_t side;
        std::int32_t side_top;
        bool stands, hazard;
    } cases[] = {
        {floor_shape, 15, false, false},  // 9 below a corner: no stand, but no hazard either
        {floor_shape, 16, true, false},
        {lava_shape, 16, false, true},
        {lava_shape, 15, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.side << " top " << c.side_top);
        kit::TestWorld fresh;
        SetUpShapes(fresh);
        fresh.add_actor(3, walker_shape, 0, 0, 0);
        fresh.place(floor_shape, 1128, 1128, 16);  // x 1000..1128, top 24
        fresh.place(c.side, 1256, 1128, c.side == floor_shape ? c.side_top - 8 : c.side_top);
        // Anchored at x 1150 the walker's near corners (x 1138) stand over the side item.
        EXPECT_EQ(fresh.world->collision.can_stand_at(3, 1150, 1100, 24), c.stands);
        EXPECT_EQ(fresh.world->collision.standing_hazard(3, 1150, 1100, 24), c.hazard);
        EXPECT_TRUE(fresh.world->collision.can_stand_at(3, 1100, 1100, 24));
        EXPECT_FALSE(fresh.world->collision.standing_hazard(3, 1100, 1100, 24));
    }
}

TEST_F(Probes, JumpLandingSearchesAroundTheNaturalDistance) {
    t.place(floor_shape, 1128, 1128, 0);  // x 1000..1128, top 8: where the walker stands
    t.world->move_item(3, 1100, 1100, 8, false);
    WorldPoint out;
    // A natural landing that is a place to stand is kept, even on the same item.
    ASSERT_TRUE(t.world->collision.jump_landing(3, 2, 100, 1090, 1100, 8, out));
    EXPECT_EQ(out, (WorldPoint{1090, 1100, 8}));
    // Distance 0 searches only 32 units out, which is still the walker's own floor.
    EXPECT_FALSE(t.world->collision.jump_landing(3, 2, 0, 1500, 1100, 8, out));
    EXPECT_FALSE(t.world->collision.jump_landing(3, 2, 100, 1500, 1100, 8, out));
    t.place(floor_shape, 1256, 1128, 0);  // x 1128..1256
    EXPECT_TRUE(t.world->collision.can_stand_at(3, 1200, 1100, 8));
    EXPECT_FALSE(t.world->collision.is_unsafe_drop(3, 1200, 1100, 8));
    ASSERT_TRUE(t.world->collision.jump_landing(3, 2, 100, 1500, 1100, 8, out));
    EXPECT_EQ(out, (WorldPoint{1200, 1100, 8}));
}

}  // namespace
}  // namespace vr
