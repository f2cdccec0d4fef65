// Falls, throws, bounces and landings of the gravity process over a small placed map.
#include <gtest/gtest.h>

#include "kit/world_fixture.h"
#include "processes/game_processes.h"
#include "processes/gravity_process.h"
#include "world/process_types.h"

namespace vr {
namespace {

// Throws or drops single items and characters onto a few simple shapes and follows the gravity
// process run by run. hurl_item starts the flight and ties it to the item through gravity_pid; the
// tests then call run themselves and compare position, speed and the terminated flag. The kernel
// is not stepped here, so a finished process can still be read, and animations started by a
// landing stay in place to be counted. An item's x and y are its far corner: it reaches back from
// there by its own size.
constexpr std::uint8_t solid = 0x02;
constexpr std::uint8_t land_bit = 0x08;
constexpr std::uint8_t roof_bit = 0x04;  // byte 1
// A bit of the placed item's flags, unlike the three above, which describe a shape.
constexpr std::uint16_t bouncing = 0x0400;

constexpr std::uint16_t wall = 40;    // solid, 64 x 64 x 64
constexpr std::uint16_t slab = 41;    // solid roof, not land, 256 x 256 x 8
constexpr std::uint16_t floor_ = 42;  // solid land, 256 x 256 x 8
constexpr std::uint16_t ball = 43;    // solid, 32 x 32 x 8, weighs 1
constexpr std::uint16_t person = 44;  // 64 x 64 x 40

struct Gravity : ::testing::Test {
    kit::TestWorld t;
    World& w = *t.world;

    void SetUp() override {
        // The sizes count 32 units in x and y but 8 in z, so 2, 2, 8 makes the wall 64 x 64 x 64.
        t.set_shape(wall, solid, 0, 2, 2, 8);
        t.set_shape(slab, solid, roof_bit, 8, 8, 1);
        t.set_shape(floor_, solid | land_bit, 0, 8, 8, 1);
        t.set_shape(ball, solid, 0, 1, 1, 1, 0, 1);
        t.set_shape(person, solid, 0, 2, 2, 5);
    }
    Item& item(std::uint16_t id) { return *w.objects.find(id); }
    GravityProcess* flight(std::uint16_t id) {
        return process_as<GravityProcess>(w.kernel.get_process(item(id).gravity_pid));
    }
    // Runs the one process by hand, so every run can be watched.
    GravityProcess& hurl(std::uint16_t id, std::int32_t vx, std::int32_t vy, std::int32_t vz,
                         std::int32_t g) {
        // A pid of 0 would mean that no flight was started; the lookup below relies on a real one.
        const std::uint16_t pid = w.hurl_item(id, vx, vy, vz, g);
        EXPECT_NE(pid, 0);
        return *process_as<GravityProcess>(w.kernel.get_process(pid));
    }
};

TEST_F(Gravity, StillItemOnTheGroundLandsAtOnce) {
    const std::uint16_t id = t.place(ball, 2000, 2000, 0);
    GravityProcess& g = hurl(id, 0, 0, 0, 4);
    g.run();
    EXPECT_TRUE(g.terminated);
    // Landing also clears the item's link to its flight, not just the process.
    EXPECT_EQ(item(id).gravity_pid, 0);
    EXPECT_EQ(item(id).x, 2000);
    EXPECT_EQ(item(id).z, 0);
}

TEST_F(Gravity, FreeFlightPullsDownAndLandsOnTheGround) {
    const std::uint16_t id = t.place(ball, 2000, 2000, 20);
    GravityProcess& g = hurl(id, 4, 0, 0, 4);
    g.run();
    EXPECT_EQ(item(id).x, 2004);
    EXPECT_EQ(g.velocity_z, -4);
    // The limit keeps a flight that never lands from hanging the test. Falls of 4, 8 and 12
    // already add up to 24, more than the height of 20, so ten runs are plenty.
    for (int i = 0; i < 10 && !g.terminated; ++i) g.run();
    EXPECT_TRUE(g.terminated);
    EXPECT_EQ(item(id).z, 0);
}

TEST_F(Gravity, WallReversesAndHalvesTheSidewaysSpeed) {
    t.place(wall, 2100, 2100, 0);  // covers x 2036..2100
    const std::uint16_t id = t.place(ball, 2020, 2090, 16);
    GravityProcess& g = hurl(id, 30, 0, 0, 0);
    // A free move would take x from 2020 to 2050, but the wall begins at 2036 and the ball stops
    // touching it. The speed of 30 turns into -15, so the next run ends at 2036 - 15 = 2021.
    // Gravity is 0, which leaves the sideways motion as the only one.
    g.run();
    EXPECT_FALSE(g.terminated);
    EXPECT_EQ(g.velocity_x, -15);
    EXPECT_EQ(item(id).x, 2036);
    EXPECT_TRUE(item(id).flags & bouncing);
    g.run();
    EXPECT_EQ(item(id).x, 2021);
}

TEST_F(Gravity, FallsOntoAnItemBounceOrLand) {
    struct Case {
        std::uint16_t under;
        std::int32_t vz;
        bool person;
        bool lands;
    } cases[] = {
        {slab, -3, false, false},   {slab, -2, false, true},   {slab, -30, true, true},
        {floor_, -9, false, false}, {floor_, -8, false, true},  // damped: lands at vz >= -2 x gravity
    };
    // Gravity is 4 in each case, so on land the limit is -8: a ball at -8 stays and one at -9
    // bounces. The slab, which is not land, already throws a ball back at -3 and keeps it at -2. A
    // character lands on the slab even at -30.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.under << " " << c.vz << " " << c.person);
        kit::TestWorld fresh;
        fresh.set_shape(slab, solid, roof_bit, 8, 8, 1);
        fresh.set_shape(floor_, solid | land_bit, 0, 8, 8, 1);
        fresh.set_shape(ball, solid, 0, 1, 1, 1, 0, 1);
        fresh.set_shape(person, solid, 0, 2, 2, 5);
        // The item starts at 9, one unit above this top, so even the slowest case, -2, hits it on
        // the first run.
        fresh.place(c.under, 2256, 2256, 0);  // top at 8
        const std::uint16_t id =
            c.person ? fresh.add_actor(5, person, 2150, 2150, 9).objid : fresh.place(ball, 2150, 2150, 9);
        auto* g = process_as<GravityProcess>(
            fresh.world->kernel.get_process(fresh.world->hurl_item(id, 0, 0, c.vz, 4)));
        ASSERT_NE(g, nullptr);
        g->run();
        EXPECT_EQ(fresh.world->objects.find(id)->z, 8);
        EXPECT_EQ(g->terminated, c.lands);
        // A bounce also ends the run at height 8, so what tells it from a landing is the upward
        // speed and a flight that goes on.
        if (!c.lands) {
            EXPECT_GT(g->velocity_z, 0);
        }
    }
}

TEST_F(Gravity, AnItemOverAnEdgeSlidesOff) {
    t.place(slab, 2256, 2256, 0);  // x and y 2000..2256, top 8
    // The ball's centre is 8 units inside the slab's far x edge and mid-way in y.
    const std::uint16_t id = t.place(ball, 2280, 2130, 9);
    // The ball covers x 2248 to 2280 and the slab ends at 2256, so only 8 of its 32 units are over
    // the slab. Instead of landing it comes to rest in z and gets a push of 16 towards the open
    // side, with the flight kept alive to carry it off.
    GravityProcess& g = hurl(id, 0, 0, -4, 4);
    g.run();
    EXPECT_FALSE(g.terminated);
    EXPECT_EQ(item(id).z, 8);
    EXPECT_EQ(g.velocity_z, 0);
    EXPECT_EQ(g.velocity_x, 16);
}

TEST_F(Gravity, EndlessDropEndsAfterItsRuns) {
    const std::uint16_t id = t.place(ball, 2000, 2000, 100);
    // Without speed or gravity the ball hangs at 100, so nothing but the limit on runs can end
    // this flight. It may use all max_runs of them; the one after that terminates it.
    GravityProcess& g = hurl(id, 0, 0, 0, 0);
    for (int i = 0; i < GravityProcess::max_runs && !g.terminated; ++i) g.run();
    EXPECT_FALSE(g.terminated);
    g.run();
    EXPECT_TRUE(g.terminated);
    EXPECT_EQ(item(id).gravity_pid, 0);
}

TEST_F(Gravity, LeavingTheMapEndsTheFlight) {
    const std::uint16_t id = t.place(ball, 2000, 2000, 100);
    GravityProcess& g = hurl(id, 0, 0, 0, 4);
    // Set after the throw, so that a flight exists to be ended. The ball is at 100 and could not
    // reach the ground in one run, which leaves this flag as the cause.
    item(id).flags |= item_flag::ethereal;
    g.run();
    EXPECT_TRUE(g.terminated);
}

TEST_F(Gravity, CharacterLandingPlaysItsLanding) {
    struct Case {
        std::uint16_t last_anim;
        std::uint32_t flags;
        bool lands;
        bool stance;
    } cases[] = {
        {0, 0, true, false},
        {0, actor_flag::in_combat, true, true},
        {14, 0, false, false},
        {0, 0x200000, false, false},
    };
    // All four characters must reach the ground and lose their flight; the cases differ only in
    // the animations that follow. A plain landing starts action 16, and combat mode adds 15 after
    // it. A last_anim of 14 or the flag 0x200000 starts neither.
    for (const Case& c : cases) {
        kit::TestWorld fresh;
        fresh.set_shape(person, solid, 0, 2, 2, 5);
        Actor& a = fresh.add_actor(5, person, 2000, 2000, 30);
        a.last_anim = c.last_anim;
        a.actor_flags = c.flags;
        a.direction = 2;
        World& fw = *fresh.world;
        auto* g = process_as<GravityProcess>(fw.kernel.get_process(fw.hurl_item(5, 0, 0, -10, 4)));
        ASSERT_NE(g, nullptr);
        for (int i = 0; i < 10 && !g->terminated; ++i) g->run();
        EXPECT_EQ(a.z, 0);
        EXPECT_EQ(a.gravity_pid, 0);
        std::vector<std::int32_t> actions;
        // The started animations have not run yet, so they can be found by trying the pids in
        // turn. The list follows pid order, and the comparison below expects 16 ahead of 15.
        for (std::uint16_t pid = Kernel::first_pid; pid < 200; ++pid)
            if (auto* p = process_as<ActorAnimProcess>(fw.kernel.get_process(pid)); p && p->item == 5)
                actions.push_back(p->action);
        std::vector<std::int32_t> want;
        if (c.lands) want.push_back(16);
        if (c.stance) want.push_back(15);
        EXPECT_EQ(actions, want) << c.last_anim << " " << c.flags;
    }
}

TEST(FallDamage, GrowsWithTheDropAndKillsPastTheLimit) {
    struct Case {
        std::int32_t drop, hit_points, damage;
    } cases[] = {{79, 30, 0}, {80, 30, 2}, {103, 30, 7}, {104, 30, 30}, {300, 12, 12}};
    // The pairs sit on the two limits: a drop of 79 costs nothing and 80 costs 2, while 103 costs
    // 7 and 104 takes all 30 hit points. Past the upper limit the damage equals the hit points
    // passed in, as with 12 for a drop of 300.
    for (const Case& c : cases)
        EXPECT_EQ(GravityProcess::fall_damage(c.drop, c.hit_points), c.damage) << c.drop;
}

}  // namespace
}  // namespace vr
