// The void rescue: the safe spot it remembers, the 15 steps it waits, the jumps that make it forget,
// and the ground search around the safe spot.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "gamedata/fix_switches.h"
#include "kit/upkeep_fixture.h"
#include "processes/gravity_process.h"
#include "world/actor.h"
#include "world/process_types.h"

namespace vr {
namespace {

constexpr std::uint16_t person = 1;        // 32 x 32 x 40, solid
constexpr std::uint16_t floor_shape = 61;  // 128 x 128 x 8, land

// A floor from 1000 to 1128 in x and y (top 8) with the Avatar standing on it at (1100, 1100, 8).
struct VoidWorld : test::UpkeepWorld {
    ScopedFixSwitches keep_switches;
    std::uint16_t floor = 0;
    Actor* avatar = nullptr;

    VoidWorld() {
        fix_switches().bug_fixes = true;
        set_shape(person, 0x02, 0, 1, 1, 5);
        set_shape(floor_shape, 0x08, 0, 4, 4, 1);
        floor = place(floor_shape, 1128, 1128, 0);
        avatar = &add_actor(1, person, 1100, 1100, 8);
    }
    WorldPoint at() const { return {avatar->x, avatar->y, avatar->z}; }
    void avatar_to(std::int32_t x, std::int32_t y, std::int32_t z) { world->move_item(1, x, y, z, false); }
    // Rescue passes with the log kept; the log.
    std::string rescue_passes(int n) {
        testing::internal::CaptureStderr();
        for (int i = 0; i < n; ++i) world->upkeep.void_rescue();
        return testing::internal::GetCapturedStderr();
    }
};

TEST(VoidRescue, OutOfTheWorldMeansOffTheGridOrNothingUnderneathAtTheBottom) {
    VoidWorld w;
    EXPECT_FALSE(w.world->upkeep.fell_out_of_world(1)) << "on the floor";
    w.avatar_to(1160, 1100, 0);
    EXPECT_TRUE(w.world->upkeep.fell_out_of_world(1)) << "at the bottom beside the floor";
    w.avatar_to(1160, 1100, 1);
    EXPECT_FALSE(w.world->upkeep.fell_out_of_world(1)) << "above the bottom";
    w.avatar_to(1100, 1100, 0);
    EXPECT_TRUE(w.world->upkeep.fell_out_of_world(1)) << "sunk into the floor: nothing under its bottom";
    w.avatar_to(40000, 1100, 50);
    EXPECT_TRUE(w.world->upkeep.fell_out_of_world(1)) << "off the grid";
    w.world->push_ethereal(1);
    EXPECT_FALSE(w.world->upkeep.fell_out_of_world(1)) << "ethereal";
    EXPECT_FALSE(w.world->upkeep.fell_out_of_world(999)) << "no object";
}

TEST(VoidRescue, TheRescueComesOnThe15thStepOutOfTheWorld) {
    VoidWorld w;
    w.rescue_passes(1);
    ASSERT_TRUE(w.world->upkeep.rescue.rescue_valid);
    EXPECT_EQ(w.world->upkeep.rescue.rescue_x, 1100);
    EXPECT_EQ(w.world->upkeep.rescue.rescue_z, 8);

    w.avatar_to(1160, 1100, 0);
    w.rescue_passes(14);
    EXPECT_EQ(w.at(), (WorldPoint{1160, 1100, 0})) << "not before the 15th step";
    EXPECT_EQ(w.world->upkeep.rescue.void_ticks, 14);
    const std::string log = w.rescue_passes(1);
    EXPECT_EQ(w.at(), (WorldPoint{1100, 1100, 8}));
    EXPECT_EQ(w.world->upkeep.rescue.rescues, 1u);
    EXPECT_EQ(w.world->upkeep.rescue.void_ticks, 0);
    EXPECT_NE(
        log.find("void rescue: the Avatar fell out of the world at 1160,1100,0 (map 0); back to 1100,1100,8"),
        std::string::npos)
        << log;
}

TEST(VoidRescue, TheWorldStepRescuesAndEndsTheFall) {
    VoidWorld w;
    w.steps(1);
    w.avatar_to(1160, 1100, 0);
    w.avatar->actor_flags |= actor_flag::animating;
    testing::internal::CaptureStderr();
    w.steps(15);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(w.at(), (WorldPoint{1100, 1100, 8}));
    EXPECT_FALSE(w.avatar->actor_flags & actor_flag::animating);
}

TEST(VoidRescue, NoRescueWhenTheRulesSayNot) {
    struct Case {
        const char* what;
        std::function<void(VoidWorld&)> arrange;
    };
    const Case cases[] = {
        {"bug fixes off", [](VoidWorld&) { fix_switches().bug_fixes = false; }},
        {"Avatar dead", [](VoidWorld& w) { w.avatar->actor_flags |= actor_flag::dead; }},
        {"Avatar in stasis", [](VoidWorld& w) { w.world->talk.avatar_stasis = true; }},
        {"kernel paused", [](VoidWorld& w) { w.world->kernel.pause_count = 1; }},
        // A teleport (a jump of more than 128) forgets the safe spot.
        {"jumped in x", [](VoidWorld& w) { w.avatar_to(1100 + 129, 1100, 0); }},
        {"jumped in y", [](VoidWorld& w) { w.avatar_to(1160, 1100 + 129, 0); }},
        {"safe spot out of reach",
         [](VoidWorld& w) {
             // Walked away in small steps: the safe spot stays, but more than 1024 away.
             for (std::int32_t x = 1160; x <= 1100 + 1100; x += 100) {
                 w.avatar_to(x, 1100, 0);
                 w.world->upkeep.void_rescue();
             }
         }},
    };
    for (const Case& c : cases) {
        VoidWorld w;
        w.rescue_passes(1);
        ASSERT_TRUE(w.world->upkeep.rescue.rescue_valid);
        w.avatar_to(1160, 1100, 0);
        c.arrange(w);
        const WorldPoint before = w.at();
        w.rescue_passes(40);
        EXPECT_EQ(w.at(), before) << c.what;
        EXPECT_EQ(w.world->upkeep.rescue.rescues, 0u) << c.what;
    }
}

TEST(VoidRescue, FallingHoldsTheCountAndANewSafeSpotIsNeededAfterAJump) {
    VoidWorld w;
    w.rescue_passes(1);
    w.avatar_to(1160, 1100, 0);
    w.rescue_passes(10);
    // A fall in progress starts the count again.
    std::unique_ptr<Process> fall = std::make_unique<GravityProcess>(*w.world, 1, 0, 0, 0, 4);
    w.world->kernel.add_process(fall);
    w.rescue_passes(1);
    EXPECT_EQ(w.world->upkeep.rescue.void_ticks, 0);
    w.world->kernel.kill_processes(1, process_type::gravity);
    w.rescue_passes(14);
    EXPECT_EQ(w.at(), (WorldPoint{1160, 1100, 0}));
    w.rescue_passes(1);
    EXPECT_EQ(w.at(), (WorldPoint{1100, 1100, 8}));

    // After a jump the old safe spot is gone; standing firmly again records a new one.
    w.avatar_to(1100, 1100 + 200, 0);
    w.rescue_passes(30);
    EXPECT_EQ(w.world->upkeep.rescue.rescues, 1u);
    w.avatar_to(1100, 1100, 8);
    w.rescue_passes(1);
    EXPECT_TRUE(w.world->upkeep.rescue.rescue_valid);
}

TEST(VoidRescue, NoGroundNearTheSafeSpotIsLoggedAndTriedAgain15StepsLater) {
    VoidWorld w;
    w.rescue_passes(1);
    w.avatar_to(1160, 1100, 0);
    w.world->destroy_item(w.floor);
    const std::string first = w.rescue_passes(15);
    EXPECT_NE(first.find("void rescue: the Avatar is in the void at 1160,1100,0 (map 0), no ground found"),
              std::string::npos)
        << first;
    EXPECT_EQ(w.rescue_passes(14), "");
    EXPECT_NE(w.rescue_passes(1), "");
}

TEST(VoidRescue, GroundSearchTriesHeightsUpAndDownThenRingsOutward) {
    struct Case {
        const char* what;
        std::int32_t floor_z;  // the floor's top is 8 above
        std::int32_t x, y, z;  // the point searched around
        std::optional<WorldPoint> expected;
    };
    const Case cases[] = {
        {"the point itself", 0, 1100, 1100, 8, WorldPoint{1100, 1100, 8}},
        {"8 up and down first, then 16 up", 16, 1100, 1100, 8, WorldPoint{1100, 1100, 24}},
        {"a floor below", 0, 1100, 1100, 40, WorldPoint{1100, 1100, 8}},
        // At (1160, 1100) the floor is not under the box's centre; the first point of the ring at 16,
        // (-16, -16), brings the centre over it.
        {"the first ring that reaches the floor", 0, 1160, 1100, 8, WorldPoint{1144, 1084, 8}},
        {"nothing within 128", 0, 1400, 1100, 8, std::nullopt},
        {"too far below", 0, 1100, 1100, 8 + 264, std::nullopt},
    };
    for (const Case& c : cases) {
        VoidWorld w;
        w.world->move_item(w.floor, 1128, 1128, c.floor_z, false);
        w.avatar_to(5000, 5000, 0);
        EXPECT_EQ(w.world->upkeep.find_ground_near(1, c.x, c.y, c.z), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace vr
