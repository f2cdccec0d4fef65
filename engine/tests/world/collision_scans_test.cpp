// The fit-and-support scan, the box sweep and the rules they ask of others, over a scene without a
// world: a few items on a stand-alone map.
#include <gtest/gtest.h>

#include <vector>

#include "kit/collision_scene.h"
#include "world/frozen_scans.h"

namespace vr {
namespace {

// Checks the collision queries on a hand-built map: whether a box fits and what carries it, what a
// moving box meets and when, and how doors and party members let a mover through. The Scene
// constructor fills the shape table; each test then places items and runs its rows against
// s.collision. Items are anchored at their largest x and y and their lowest z, so the expected
// numbers follow from the placed position and the shape's size. Questions put to s.rules are
// counted, and a count is read before further queries can raise it.
constexpr std::uint8_t solid = 0x02;
constexpr std::uint8_t land = 0x08;
constexpr std::uint8_t roof_bit = 0x04;  // byte 1

constexpr std::uint16_t floor_tile = 41;  // solid land, 128 x 128 x 8
constexpr std::uint16_t crate = 42;       // solid, 32 x 32 x 16
constexpr std::uint16_t roof = 43;        // roof, 128 x 128 x 8
constexpr std::uint16_t wall = 44;        // solid, 64 x 64 x 32
constexpr std::uint16_t walker = 45;      // solid, 32 x 32 x 8
constexpr std::uint16_t door = 46;        // solid, 64 x 32 x 32

// The last three arguments of set_shape are the footprint in steps of 32 and the height in steps
// of 8: the crate's 1, 1, 2 makes 32 x 32 x 16. The two flag bytes come before them, which is why
// the roof passes 0 first and its bit second.
struct Scene : kit::CollisionScene {
    Scene() {
        set_shape(floor_tile, solid | land, 0, 4, 4, 1);
        set_shape(crate, solid, 0, 1, 1, 2);
        set_shape(roof, 0, roof_bit, 4, 4, 1);
        set_shape(wall, solid, 0, 2, 2, 4);
        set_shape(walker, solid, 0, 1, 1, 1);
        set_shape(door, solid, 0, 2, 1, 4);
    }
};

TEST(CollisionScan, BlockersAndSupportAroundTheBox) {
    Scene s;
    const std::uint16_t ground = s.place(floor_tile, 2128, 2128, 0);  // 2000..2128, top 8
    const std::uint16_t box = s.place(crate, 2090, 2090, 16);         // bottom 16
    const std::uint16_t high = s.place(roof, 4128, 4128, 40);         // top 48
    const std::uint16_t effect = s.place(wall, 6064, 6064, 0);
    // The shape is solid, so without this mark the last row would be blocked; an item marked as a
    // sprite neither blocks nor carries.
    s.objects.find(effect)->ext_flags |= item_ext_flag::sprite;
    // Covers z 12 to 20 and so overlaps the crate's 16 to 32 before the move. An item the mover is
    // already inside does not block it, or it could not get out again.
    const ItemBox inside{2090, 2090, 12, 32, 32, 8};
    // clang-format off
    const struct {
        const char* what;
        std::int32_t x, y, z;
        std::uint16_t flags, skip;
        const ItemBox* current;
        // top is -1000 when no item lies below; at z 0 the box still counts as supported, with
        // support 0. Over an item, supported needs z to equal the top: at z 10 over a top of 8 it
        // is false, although support names the floor.
        SurfaceInfo want;
    } cases[] = {
        {"nothing under z 0", 5000, 5000, 0, solid, 0, nullptr, {true, true, -1000, 0, 0}},
        {"on the floor's top", 2080, 2080, 8, solid, 0, nullptr, {true, true, 8, 0, ground}},
        {"into the crate", 2090, 2090, 10, solid, 0, nullptr, {false, false, 8, box, ground}},
        {"the crate itself moving", 2090, 2090, 10, solid, box, nullptr, {true, false, 8, 0, ground}},
        {"a mover that is not solid", 2090, 2090, 10, 0, 0, nullptr, {true, false, 8, 0, ground}},
        {"already in the crate", 2090, 2090, 10, solid, 0, &inside, {true, false, 8, 0, ground}},
        {"on a roof", 4080, 4080, 48, solid, 0, nullptr, {true, true, 48, 0, high}},
        {"in a sprite effect", 6050, 6050, 0, solid, 0, nullptr, {true, true, -1000, 0, 0}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SurfaceInfo got = s.collision.surface_scan(c.x, c.y, c.z, 32, 32, 8, c.flags, c.skip, c.current);
        EXPECT_EQ(got.free, c.want.free);
        EXPECT_EQ(got.supported, c.want.supported);
        EXPECT_EQ(got.top, c.want.top);
        EXPECT_EQ(got.blocker, c.want.blocker);
        EXPECT_EQ(got.support, c.want.support);
        // A frozen copy of the items round the mover answers as the items themselves do.
        const FrozenScans frozen(s.collision, c.skip, chunk_window(c.x - 600, c.x + 600, c.y - 600, c.y + 600));
        // The same call as before, but frozen is alive now, so the scan is answered from its copy.
        // The window reaches 600 units each way, well past the 32-unit box.
        const SurfaceInfo again = s.collision.surface_scan(c.x, c.y, c.z, 32, 32, 8, c.flags, c.skip, c.current);
        EXPECT_EQ(again.free, got.free);
        EXPECT_EQ(again.top, got.top);
        EXPECT_EQ(again.blocker, got.blocker);
        EXPECT_EQ(again.support, got.support);
    }
    // Each frozen copy dies at the end of its loop pass and has to detach itself, or the next scan
    // would read a destroyed object.
    EXPECT_EQ(s.collision.scan_snapshot, nullptr);
}

TEST(CollisionSweep, ContactsInTimeOrderAndWhereTheMoverStops) {
    Scene s;
    const std::uint16_t near_wall = s.place(wall, 1114, 1016, 0);  // x 1050..1114
    const std::uint16_t far_wall = s.place(wall, 1364, 1016, 0);   // x 1300..1364
    const std::uint16_t ground = s.place(floor_tile, 2128, 2128, 0);
    struct Want {
        std::uint16_t id;
        // hit_time counts the move in parts of 1/16384. From x 1000 to 1100 the wall at 1050 is
        // met halfway, at 8192; from 1200 the box's low edge, 1168, has 54 of 100 units to go, and
        // 54 / 100 x 16384 is 8847. dirs is 1 for contact along x and 4 along z.
        std::int32_t hit_time, dirs;
    };
    // clang-format off
    const struct {
        const char* what;
        ItemBox start;
        WorldPoint end;
        // Empty for the corner row: the box reaches the wall's x range at 0.50 of the move but has
        // left its y range at (1016 - 968) / 100 = 0.48, so it overlaps on one axis at a time.
        std::vector<Want> want;
        WorldPoint stop;  // at the first hit
    } cases[] = {
        {"into the near wall", {1000, 1000, 0, 32, 32, 8}, {1100, 1000, 0}, {{near_wall, 8192, 1}}, {1050, 1000, 0}},
        {"into it from the other side", {1200, 1000, 0, 32, 32, 8}, {1100, 1000, 0}, {{near_wall, 8847, 1}}, {1146, 1000, 0}},
        {"through both walls", {1000, 1000, 0, 32, 32, 8}, {1400, 1000, 0}, {{near_wall, 2048, 1}, {far_wall, 12288, 1}}, {1050, 1000, 0}},
        {"past the corner", {1000, 1000, 0, 32, 32, 8}, {1100, 1100, 0}, {}, {}},
        {"down onto the floor", {2050, 2050, 20, 32, 32, 8}, {2050, 2050, 8}, {{ground, 16384, 4}}, {2050, 2050, 8}},
    };
    // clang-format on
    std::vector<SweepHit> hits;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        s.collision.sweep_box(c.start, c.end.x, c.end.y, c.end.z, solid, 0, true, hits);
        // Fatal on a mismatch, since the loop below uses the positions in hits to index c.want.
        ASSERT_EQ(hits.size(), c.want.size());
        for (std::size_t i = 0; i < hits.size(); ++i) {
            EXPECT_EQ(hits[i].objid, c.want[i].id);
            EXPECT_EQ(hits[i].hit_time, c.want[i].hit_time);
            EXPECT_EQ(hits[i].dirs, c.want[i].dirs);
        }
        if (!hits.empty()) {
            // The list is in time order, so hits[0] is the contact that stops the mover.
            EXPECT_EQ(s.collision.sweep_point(c.start, c.end.x, c.end.y, c.end.z, hits[0]), c.stop);
        }
    }
}

// A door is asked about only when it carries the held-open mark while the assisted movement is on,
// and the party only about characters; what they answer lets the mover through.
TEST(CollisionRules, DoorsAndPartyAreAskedOnlyWhereTheyDecide) {
    // clang-format off
    const struct {
        const char* what;
        std::uint16_t quality;
        bool responsive, assist, is_door;
        bool passes;
        // Questions asked during one surface_scan. 0 means that the mark or a setting had already
        // settled the matter.
        std::int32_t door_asks;
    } doors[] = {
        {"a held-open door", 0x100, true, true, true, true, 1},
        {"a door not held open", 0, true, true, true, false, 0},
        {"assisted movement off", 0x100, true, false, true, false, 0},
        {"controls not responsive", 0x100, false, true, true, false, 0},
        {"marked, but no door", 0x100, true, true, false, false, 1},
    };
    // clang-format on
    for (const auto& c : doors) {
        SCOPED_TRACE(c.what);
        Scene s;
        const std::uint16_t id = s.place(door, 1064, 1032, 0);
        s.objects.find(id)->quality = c.quality;
        s.settings.controls_responsive = c.responsive;
        s.settings.movement_assist = c.assist;
        // Doors are registered by shape, while the held-open mark sits in the quality of the
        // single item.
        if (c.is_door) s.rules.doors.insert(door);
        EXPECT_EQ(s.collision.surface_scan(1040, 1020, 0, 32, 32, 8, solid, 0).free, c.passes);
        // Read before the sweep and the support query, which may ask again.
        EXPECT_EQ(s.rules.door_asks, c.door_asks);
        std::vector<SweepHit> hits;
        s.collision.sweep_box({900, 1020, 0, 32, 32, 8}, 1100, 1020, 0, solid, 0, true, hits);
        EXPECT_EQ(hits.empty(), c.passes);
        // A door that lets movers through carries nothing either: its top at 32 is within reach of
        // the point at 40, yet nothing is found.
        EXPECT_EQ(s.collision.support_below(1040, 1020, 40, 0).found, !c.passes);
    }

    // clang-format off
    const struct {
        const char* what;
        bool character, lets_pass;
        bool passes;
        std::int32_t pass_asks;
    } party[] = {
        {"a member the party lets through", true, true, true, 1},
        {"a stranger", true, false, false, 1},
        {"an item, whatever the party says", false, true, false, 0},
    };
    // clang-format on
    for (const auto& c : party) {
        SCOPED_TRACE(c.what);
        Scene s;
        constexpr std::uint16_t avatar = 1;
        s.add_actor(avatar, walker, 3000, 3000, 0);
        // Both kinds cover x 3008 to 3040, so the scan meets the same box whether it is a
        // character or an item.
        const std::uint16_t other =
            c.character ? s.add_actor(5, crate, 3040, 3000, 0).objid : s.place(crate, 3040, 3000, 0);
        // The pair is the mover first, then the one it may pass through.
        if (c.lets_pass) s.rules.passes.insert({avatar, other});
        EXPECT_EQ(s.collision.surface_scan(3040, 3000, 0, 32, 32, 8, solid, avatar).free, c.passes);
        EXPECT_EQ(s.rules.pass_asks, c.pass_asks);
        // collider gives null for an item that does not stop this mover, and has to agree with the
        // scan.
        EXPECT_EQ(s.collision.collider(other, avatar) == nullptr, c.passes);
    }
}

}  // namespace
}  // namespace vr
