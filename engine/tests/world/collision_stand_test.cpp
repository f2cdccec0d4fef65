// What carries a point and where a character may stand, over a scene without a world.
#include <gtest/gtest.h>

#include "kit/collision_scene.h"

namespace vr {
namespace {

// Checks which item carries a point, whether a character may stand at a place, whether that place
// is a hazard and whether going there is an unsafe drop. Scene registers the shapes and one actor.
// The tests lay floors and liquids around chosen coordinates and pass the position to each query,
// so the actor itself stays at the origin. The tables probe two limits from both sides: 8 units
// down to a corner's support, and 72 units for a drop.
constexpr std::uint16_t walker = 1;       // 64 x 64 x 40
constexpr std::uint16_t floor_tile = 10;  // land, 128 x 128 x 8
constexpr std::uint16_t water = 11;       // 128 x 128, flat
constexpr std::uint16_t lava = 12;        // land and damaging, 128 x 128, flat
constexpr std::uint16_t grate = 409;      // bad to stand on whatever its flags: land, 128 x 128, flat

struct Scene : kit::CollisionScene {
    static constexpr std::uint16_t actor = 3;
    Scene() {
        set_shape(walker, 0, 0, 2, 2, 5);
        set_shape(floor_tile, 0x08, 0, 4, 4, 1);
        set_shape(water, 0x04, 0, 4, 4, 0);
        set_shape(lava, 0x48, 0, 4, 4, 0);
        set_shape(grate, 0x08, 0, 4, 4, 0);
        add_actor(actor, walker, 0, 0, 0);
    }
};

TEST(CollisionSupport, TheHighestTopWithinReachThenGround) {
    Scene s;
    const std::uint16_t low = s.place(floor_tile, 1128, 1128, 0);    // x 1000..1128, top 8
    const std::uint16_t high = s.place(floor_tile, 1128, 1128, 24);  // top 32
    const std::uint16_t pool = s.place(water, 2128, 1128, 8);        // top 8
    const std::uint16_t bank = s.place(floor_tile, 2128, 1128, 0);   // top 8 as well
    const struct {
        const char* what;
        // Tops up to a little above z still count: from z 20 the top at 32 is 12 above and is
        // skipped, which leaves the lower tile's 8. The far edge belongs to the footprint, so x
        // 1128 is carried and 1129 is not.
        std::int32_t x, y, z;
        std::uint16_t ignore;
        bool found;
        // -1000, together with item 0, is the answer when nothing carries the point.
        std::int32_t top;
        std::uint16_t item;
    } cases[] = {
        {"the higher of two", 1100, 1100, 40, 0, true, 32, high},
        {"a top more than 8 above is out of reach", 1100, 1100, 20, 0, true, 8, low},
        {"the ignored item is passed by", 1100, 1100, 40, high, true, 8, low},
        {"of equal tops, ground wins over water", 2100, 1100, 40, 0, true, 8, bank},
        {"on the footprint's far edge", 1128, 1128, 40, 0, true, 32, high},
        {"just past it", 1129, 1100, 40, 0, false, -1000, 0},
        {"nothing there", 5000, 5000, 40, 0, false, -1000, 0},
    };
    (void)pool;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SupportInfo got = s.collision.support_below(c.x, c.y, c.z, c.ignore);
        EXPECT_EQ(got.found, c.found);
        EXPECT_EQ(got.top, c.top);
        EXPECT_EQ(got.item, c.item);
    }
}

// The walker anchored at x 1150 over a floor (x 1000..1128, top 24) with its near corners (x 1138)
// over a second item beside it.
TEST(CollisionStand, CornersDecideStandingAndHazards) {
    const struct {
        const char* what;
        std::uint16_t side;
        // Measured against the walker's z of 24: a top at 16 is 8 below, near enough to stand on
        // or to be a hazard; one at 15 is 9 below and counts for neither.
        std::int32_t side_top;
        // False in every row: the floor's top is at the walker's own z, and a hazard under the
        // corners alone does not make a drop.
        bool stands, hazard, unsafe_drop;
    } cases[] = {
        {"9 below a corner: no stand, no hazard", floor_tile, 15, false, false, false},
        {"8 below a corner", floor_tile, 16, true, false, false},
        {"lava under a corner", lava, 16, false, true, false},
        {"lava too far below to matter", lava, 15, false, false, false},
        {"water under a corner", water, 16, false, true, false},
        {"a hazard shape: it carries, but is bad to stand on", grate, 24, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        s.place(floor_tile, 1128, 1128, 16);
        // The floor tile is 8 high, so it is placed 8 lower to bring its top to side_top; lava,
        // water and grate are flat and lie at side_top itself.
        s.place(c.side, 1256, 1128, c.side == floor_tile ? c.side_top - 8 : c.side_top);
        EXPECT_EQ(s.collision.can_stand_at(Scene::actor, 1150, 1100, 24), c.stands);
        EXPECT_EQ(s.collision.standing_hazard(Scene::actor, 1150, 1100, 24), c.hazard);
        EXPECT_EQ(s.collision.is_unsafe_drop(Scene::actor, 1150, 1100, 24), c.unsafe_drop);
        // Wholly over the floor every answer is good.
        EXPECT_TRUE(s.collision.can_stand_at(Scene::actor, 1100, 1100, 24));
        EXPECT_FALSE(s.collision.standing_hazard(Scene::actor, 1100, 1100, 24));
    }
}

TEST(CollisionStand, DropsAndNoObject) {
    Scene s;
    s.place(floor_tile, 1128, 1128, 0);  // top 8
    s.place(water, 2128, 1128, 0);
    const struct {
        const char* what;
        std::int32_t x, y, z;
        // The drop is measured to the top below, or to z 0 where no item lies, and not to the
        // -1000 that support_below reports: 72 over bare ground is still fine. Water is unsafe
        // even with no fall at all.
        bool unsafe;
    } cases[] = {
        {"on the floor", 1100, 1100, 8, false},
        {"72 above it", 1100, 1100, 80, false},
        {"73 above it", 1100, 1100, 81, true},
        {"72 above the ground, nothing under", 3100, 3100, 72, false},
        {"73 above the ground", 3100, 3100, 73, true},
        {"into water", 2100, 1100, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(s.collision.is_unsafe_drop(Scene::actor, c.x, c.y, c.z), c.unsafe);
    }
    constexpr std::uint16_t nobody = 99;
    // From z 500 over bare ground an actor would be far past the limit of 72, so false comes from
    // the missing object.
    EXPECT_FALSE(s.collision.is_unsafe_drop(nobody, 0, 0, 500));
    EXPECT_FALSE(s.collision.can_stand_at(nobody, 1100, 1100, 8));
    WorldPoint out;
    EXPECT_FALSE(s.collision.jump_landing(nobody, 2, 100, 1100, 1100, 8, out));
    // An unknown id gives a box without extent, and below it flags of 0, so callers get values
    // that match nothing.
    EXPECT_EQ(s.collision.item_box(nobody).dx, 0);
    EXPECT_EQ(s.collision.shape_flags(nobody), 0);
}

}  // namespace
}  // namespace vr
