// The stitched world's crossing built over a small world's parts: which teleport eggs lead across a
// seam, and where the Avatar stands in world coordinates.
#include <gtest/gtest.h>

#include <memory>

#include "kit/world_fixture.h"
#include "stitched_fixture.h"
#include "world/stitched_world.h"
#include "world/world_stitch.h"

namespace vr {
namespace {

namespace seam = test::seam;

constexpr std::uint32_t lonely = 5;  // a map of no group

// A crossing of its own over the world's parts, stitched from the side-by-side layout or not.
struct CrossingWorld : kit::TestWorld {
    WorldStitch crossing{*world, *world, *world, *world, *world, *world, world->talk};

    explicit CrossingWorld(bool stitched, std::uint32_t map) {
        if (stitched) {
            crossing.stitched = std::make_unique<StitchedWorld>(data);
            EXPECT_TRUE(crossing.stitched->build_groups(test::side_by_side_layout()));
        }
        world->map.map_number = map;
    }
};

TEST(Crossing, WhichTeleportEggsLeadAcrossASeam) {
    struct Case {
        bool stitched;
        std::uint32_t from;
        std::uint8_t to;
        bool across;
    } cases[] = {
        {true, seam::west, seam::east, true},    // the seam joins the two maps
        {true, seam::east, seam::west, true},    // whichever side the egg stands on
        {true, seam::west, seam::west, false},   // an egg within its own map
        {true, seam::west, lonely, false},       // no seam to that map
        {true, lonely, seam::west, false},       // nor from it
        {false, seam::west, seam::east, false},  // the original maps have no seams
    };
    for (const Case& c : cases) {
        CrossingWorld w(c.stitched, c.from);
        Item egg;
        egg.mapnum = c.to;
        EXPECT_EQ(w.crossing.is_seam_teleport(egg), c.across) << c.stitched << ' ' << c.from << ' ' << +c.to;
        // The world's own crossing is another one and stays on the original maps.
        EXPECT_FALSE(w.world->stitch.is_seam_teleport(egg));
    }
}

TEST(Crossing, TheAvatarsWorldPositionAddsItsMapsPlace) {
    struct Case {
        bool stitched;
        std::uint32_t map;
        bool avatar;
        WorldPoint at;
    } cases[] = {
        {true, seam::east, true, {100 + seam::east_dx, 1500, 8}},  // the eastern map lies 4096 further in x
        {true, seam::west, true, {100, 1500, 8}},                  // the western map at the origin
        {true, lonely, true, {100, 1500, 8}},                      // a map of no group stays as it is
        {false, seam::east, true, {100, 1500, 8}},                 // the original maps
        {true, seam::east, false, {0, 0, 0}},                      // no Avatar
    };
    for (const Case& c : cases) {
        CrossingWorld w(c.stitched, c.map);
        if (c.avatar) w.add_actor(1, 1, 100, 1500, 8);
        EXPECT_EQ(w.crossing.avatar_world_position(), c.at) << c.stitched << ' ' << c.map << ' ' << c.avatar;
    }
}

}  // namespace
}  // namespace vr
