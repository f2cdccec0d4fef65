// Ledges over the real animation tracker: the finders, and the mover taking a ledge from the
// ground, from a hang and in the middle of a jump.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/world_fixture.h"
#include "processes/actor_anim_process.h"
#include "processes/avatar_mover.h"
#include "processes/gravity_process.h"
#include "processes/ledge_finders.h"
#include "samples/anim_writer.h"
#include "world/process_types.h"

namespace vr {
namespace {

constexpr std::uint16_t avatar_shape = 1;  // 32 x 32 x 40, solid
constexpr std::uint16_t floor_shape = 2;   // 128 x 128 x 8, ground
constexpr std::uint16_t block_shape = 3;   // 128 x 128 x 64: its top is a ledge 64 above the floor
constexpr std::uint16_t tall_block = 4;    // 128 x 128 x 80
constexpr std::uint16_t post_shape = 5;    // 32 x 32 x 64: too narrow to climb onto
constexpr std::uint16_t high_block = 6;    // 128 x 128 x 88, standing on nothing
constexpr std::uint16_t pebble_shape = 7;  // 8 x 8 x 8 and passable: clutter
constexpr std::uint16_t step_shape = 8;    // 128 x 128 x 16
constexpr std::uint8_t solid = 0x02;
constexpr std::uint8_t land = 0x08;
constexpr std::uint8_t grounded = 0x02;
constexpr std::uint8_t marks_hanging = 0x80;

kit::AnimFrameDesc frame(std::int8_t dz, std::int8_t distance, bool ground) {
    kit::AnimFrameDesc f;
    f.dz = dz;
    f.distance = distance;
    f.frame_flags = ground ? grounded : 0;
    return f;
}

kit::AnimActionDesc action(const std::vector<kit::AnimFrameDesc>& frames, std::uint8_t flags = 0) {
    return kit::same_in_every_direction(frames, flags);
}

// Climb n: rises 8 x (n - 17) in steps of 8, then moves 32 forward, landing on the last frame.
kit::AnimActionDesc climb(int n) {
    std::vector<kit::AnimFrameDesc> frames(static_cast<std::size_t>(n - 17), frame(8, 0, false));
    frames.push_back(frame(0, 4, false));
    frames.push_back(frame(0, 4, true));
    return action(frames);
}

// The Avatar on a floor reaching from x 384 to 896 and y 384 to 512, facing east, with the
// engine's own animation link and responsive controls, easy ledges on.
struct LedgeFixture : ::testing::Test {
    kit::TestWorld tw;
    World& w = *tw.world;
    Actor* avatar = nullptr;
    AvatarMoverProcess* mover = nullptr;
    std::vector<std::string> toasts;

    void SetUp() override {
        tw.set_shape(avatar_shape, solid, 0, 1, 1, 5, 0, 10);
        tw.set_shape(floor_shape, land | solid, 0, 4, 4, 1);
        tw.set_shape(block_shape, land | solid, 0, 4, 4, 8);
        tw.set_shape(tall_block, land | solid, 0, 4, 4, 10);
        tw.set_shape(post_shape, land | solid, 0, 1, 1, 8);
        tw.set_shape(high_block, land | solid, 0, 4, 4, 11);
        tw.set_shape(pebble_shape, 0, 0, 0, 0, 1);
        tw.set_shape(step_shape, land | solid, 0, 4, 4, 2);
        kit::AnimDataDesc desc;
        auto& actions = desc.shapes[avatar_shape].actions;
        actions[AvatarMoverProcess::stand] = action({frame(0, 0, true)});
        actions[AvatarMoverProcess::jump_up] =
            action({frame(8, 0, false), frame(8, 0, false), frame(8, 0, false), frame(-8, 0, false),
                    frame(-8, 0, false), frame(-8, 0, true)});
        actions[AvatarMoverProcess::forward_jump] =
            action({frame(-4, 0, false), frame(-4, 0, false), frame(-4, 0, false), frame(-4, 0, false)});
        actions[AvatarMoverProcess::hang_action] =
            action({frame(0, 0, false), frame(0, 0, false)}, marks_hanging);
        actions[19] = climb(19);
        actions[22] = climb(22);
        actions[26] = climb(26);
        ASSERT_TRUE(tw.data.anim.load(kit::anim_bytes(desc)));
        for (std::int32_t x = 512; x <= 896; x += 128) tw.place(floor_shape, x, 512, 0);
        avatar = &tw.add_actor(1, avatar_shape, 400, 460, 8);
        avatar->direction = 2;
        avatar->last_anim = AvatarMoverProcess::stand;
        mover = tw.start<AvatarMoverProcess>(w);
        w.controls_responsive = true;
        w.toast_hook = [this](const std::string& text) { toasts.push_back(text); };
    }

    LedgeSearch search(std::int32_t climbs = LedgeSearch::ledge_climb_limit,
                       std::int64_t work = LedgeSearch::ledge_work_limit) {
        return LedgeSearch(w, w, w, w.upkeep, 1, default_animation_link(w, w, w, w).simulate, climbs, work);
    }
    void hold_space(bool held) {
        w.steering.key_jump = held;
        w.steering.jump_held = held;
    }
    bool animating(std::int32_t action) {
        auto* p = process_as<ActorAnimProcess>(w.kernel.find_process(1, process_type::actor_anim));
        return p && p->live() && p->action == action;
    }
};

TEST_F(LedgeFixture, HeldJumpWalksToTheLedgeJumpsUpHangsAndPullsHimselfUp) {
    // A ledge 64 above the floor, 112 units ahead: too high for a climb from the ground (this
    // Avatar has only climbs 22 and 26), so he must jump up, hang and pull himself up.
    tw.place(block_shape, 640, 512, 8);
    hold_space(true);
    tw.steps(2);
    EXPECT_EQ(mover->ledge_state, AvatarMoverProcess::approaching);
    EXPECT_TRUE(mover->ledge_plan.hang);
    EXPECT_EQ(mover->ledge_plan.height, 64);
    EXPECT_GT(w.steering.ledge_marker.frames, 20);
    bool hung = false;
    for (int i = 0; i < 120 && !(avatar->z == 72 && !animating(22) && mover->ledge_state == 0); ++i) {
        tw.steps(1);
        hung = hung || animating(AvatarMoverProcess::hang_action);
    }
    EXPECT_TRUE(hung);
    // On the top, 24 units over its edge, facing the ledge.
    EXPECT_EQ(avatar->z, 72);
    EXPECT_EQ(avatar->x, 536);
    EXPECT_EQ(avatar->y, 460);
    EXPECT_EQ(avatar->direction, 2);
    EXPECT_EQ(mover->ledge_state, 0);
    EXPECT_FALSE(avatar->flags & AvatarMoverProcess::hanging_flag);
}

TEST_F(LedgeFixture, StepSixteenUpIsClimbedWithAction19) {
    tw.place(step_shape, 560, 512, 8);  // from x 432: 32 units ahead of the Avatar
    hold_space(true);
    bool climbed = false;
    for (int i = 0; i < 40 && !climbed; ++i) {
        tw.steps(1);
        climbed = animating(19);
    }
    EXPECT_TRUE(climbed);
    tw.steps(20);
    EXPECT_EQ(avatar->z, 24);
    EXPECT_GT(avatar->x, 432 + 16);
}

TEST_F(LedgeFixture, JumpCatchesALedgeOnTheWayDownAndClimbsIt) {
    // The Avatar comes down beside a block whose top is 48 above him.
    tw.place(high_block, 640, 512, 0);
    w.move_item(1, 512, 460, 40, false);
    hold_space(true);
    mover->ledge_tried = true;  // the held key already took its ledge search: no new jump
    w.start_actor_anim(1, AvatarMoverProcess::forward_jump, 2, 0);
    bool caught = false;
    for (int i = 0; i < 8 && !caught; ++i) {
        tw.steps(1);
        caught = animating(AvatarMoverProcess::hang_action);
    }
    ASSERT_TRUE(caught);
    EXPECT_EQ(avatar->z, 48);  // hanging 40 below the top: climb 22 reaches it
    EXPECT_EQ(avatar->x, 512);
    EXPECT_TRUE(mover->after_hang);
    EXPECT_GT(w.steering.ledge_marker.frames, 20);
    EXPECT_EQ(w.steering.ledge_marker.z, 88);
    tw.steps(20);
    EXPECT_EQ(avatar->z, 88);
    EXPECT_EQ(avatar->x, 544);
}

TEST_F(LedgeFixture, LettingGoOfALedgeDropsHimAndBarsACatchFor600Ms) {
    tw.place(high_block, 640, 512, 0);
    w.move_item(1, 512, 460, 48, false);
    avatar->last_anim = AvatarMoverProcess::hang_action;
    avatar->flags |= AvatarMoverProcess::hanging_flag;
    w.steering.now_ms = 5000;
    w.steering.key_down = true;  // steering away from the ledge
    mover->run();
    EXPECT_FALSE(avatar->flags & AvatarMoverProcess::hanging_flag);
    EXPECT_EQ(avatar->last_anim, AvatarMoverProcess::stand);
    EXPECT_NE(avatar->gravity_pid, 0);
    EXPECT_EQ(w.steering.no_catch_until_ms, 5600u);

    // Falling in a jump beside the same ledge: no catch until the time has passed.
    w.kernel.kill_processes(1, process_type::gravity);
    w.steering.key_down = false;
    hold_space(true);
    mover->ledge_tried = true;
    w.start_actor_anim(1, AvatarMoverProcess::forward_jump, 2, 0);
    w.steering.now_ms = 5599;
    tw.steps(6);
    EXPECT_FALSE(animating(AvatarMoverProcess::hang_action));
}

TEST_F(LedgeFixture, FallingAvatarSteeredAtALedgeHangsInsteadOfLanding) {
    // Beside a block whose top is 88: from where he falls (climb 22 reaches the top from 48 to
    // 56), from the hang point the catch finder gives, or a little higher.
    struct Case {
        const char* name;
        bool responsive, space, up;
        std::int32_t z, hang_z;
        bool marker;
    };
    const Case cases[] = {
        {"from where he is", false, false, true, 52, 52, false},
        {"the catch finder's point", true, true, false, 60, 52, true},
        {"lifted a little", true, false, true, 44, 48, false},
        {"not steered", true, false, false, 52, -1, false},
    };
    tw.place(high_block, 640, 512, 0);
    for (const Case& c : cases) {
        w.kernel.kill_processes(1, process_type::actor_anim);
        avatar->actor_flags &= ~actor_flag::animating;
        w.move_item(1, 512, 460, c.z, false);
        w.controls_responsive = c.responsive;
        hold_space(c.space);
        w.steering.key_up = c.up;
        w.steering.ledge_marker.frames = 0;
        mover->ledge_tried = true;
        ASSERT_NE(w.hurl_item(1, 0, 0, -4, 1), 0);
        tw.steps(1);
        if (c.hang_z < 0) {
            EXPECT_NE(avatar->gravity_pid, 0) << c.name;
            w.kernel.kill_processes(1, process_type::gravity);
            continue;
        }
        EXPECT_TRUE(animating(AvatarMoverProcess::hang_action)) << c.name;
        EXPECT_EQ(avatar->gravity_pid, 0) << c.name;
        EXPECT_EQ(avatar->z, c.hang_z) << c.name;
        EXPECT_EQ(avatar->x, 512) << c.name;
        EXPECT_EQ(w.steering.ledge_marker.frames > 0, c.marker) << c.name;
    }
}

TEST_F(LedgeFixture, StandingSearchTakesTheFirstOfTwoEqualLedges) {
    // Facing north, the same ledge lies 32 units east and 32 units west. The nearest way onto
    // either is diagonal: north-west (-1) alone, but with both, north-east (+1) is searched first
    // and keeps the tie.
    w.move_item(1, 640, 460, 8, false);
    avatar->direction = 0;
    tw.place(block_shape, 576, 512, 8);
    LedgePlan alone;
    {
        LedgeSearch s = search();
        ASSERT_TRUE(ledge_finder(s, 0, true, false, alone));
        EXPECT_EQ(alone.direction, 7);
    }
    tw.place(block_shape, 800, 512, 8);
    LedgeSearch s = search();
    LedgePlan plan;
    ASSERT_TRUE(ledge_finder(s, 0, true, false, plan));
    EXPECT_EQ(plan.direction, 1);
    EXPECT_EQ(plan.distance, alone.distance);
}

TEST_F(LedgeFixture, TopEightyAboveIsTakenOnlyByASteeredClimb26) {
    tw.place(tall_block, 640, 512, 8);
    LedgeSearch s = search();
    LedgePlan plan;
    ASSERT_TRUE(ledge_finder(s, 2, false, true, plan));
    EXPECT_FALSE(plan.hang);
    EXPECT_EQ(plan.height, 80);
    EXPECT_EQ(plan.climb.action, 26);
    ASSERT_TRUE(plan.climb.has_landing);
    EXPECT_EQ(plan.climb.landing.z, 88);
}

TEST_F(LedgeFixture, NarrowPostOffersNoLedge) {
    tw.place(post_shape, 480, 476, 8);
    LedgeSearch s = search();
    LedgePlan plan;
    EXPECT_FALSE(ledge_finder(s, 2, true, false, plan));
}

TEST_F(LedgeFixture, SuitableSurfaces) {
    struct Case {
        std::uint8_t byte0, byte1, fx, fy, fz;
        bool suitable;
    };
    const Case cases[] = {
        {land | solid, 0, 4, 4, 8, true},   // broad
        {solid, 0, 1, 1, 3, true},          // thin: 24 high
        {solid, 0, 1, 4, 4, false},         // one side 32: narrow and 32 high
        {solid | 0x04, 0, 4, 4, 1, false},  // water
        {land | 0x04, 0, 4, 4, 1, true},    // wet ground is ground
        {land | 0x40, 0, 4, 4, 1, false},   // damaging
        {land, 0x04, 4, 4, 1, false},       // a roof
    };
    std::uint16_t shape = 100;
    for (const Case& c : cases) {
        tw.set_shape(shape, c.byte0, c.byte1, c.fx, c.fy, c.fz);
        const std::uint16_t id = tw.place(shape, 2000, 2000, 0);
        EXPECT_EQ(suitable_surface(w, id), c.suitable) << shape;
        ++shape;
    }
    EXPECT_FALSE(suitable_surface(w, 9999));
}

TEST_F(LedgeFixture, NoLedgeMessageOncePerHoldAndNotAgainWithin20Seconds) {
    const auto hold_for = [&](std::uint32_t from_ms, std::uint32_t to_ms) {
        hold_space(true);
        for (std::uint32_t t = from_ms; t <= to_ms; t += 33) {
            w.steering.now_ms = t;
            mover->run();
            w.kernel.kill_processes(1, process_type::actor_anim);
            avatar->actor_flags &= ~actor_flag::animating;
            avatar->last_anim = AvatarMoverProcess::stand;
        }
        hold_space(false);
        w.steering.now_ms = to_ms + 33;
        mover->run();
    };
    hold_for(1000, 1350);
    EXPECT_TRUE(toasts.empty());  // not before 400 ms
    hold_for(2000, 3000);
    EXPECT_EQ(toasts, std::vector<std::string>{"No ledge in reach"});
    hold_for(10000, 11000);  // within 20 seconds of the last
    EXPECT_EQ(toasts.size(), 1u);
    hold_for(23000, 24000);
    EXPECT_EQ(toasts.size(), 2u);
}

TEST_F(LedgeFixture, CrowdedChunkEndsTheSearchWithinItsBudget) {
    // Twenty thousand pebbles in the Avatar's chunk: every probe has to look at all of them.
    for (int i = 0; i < 20000; ++i) tw.place(pebble_shape, 384 + i % 128, 384 + (i / 128) % 128, 8);
    tw.place(block_shape, 640, 512, 8);
    LedgeSearch s = search();
    LedgePlan plan;
    ledge_finder(s, 2, true, false, plan);
    EXPECT_TRUE(s.spent());
    // It stops at the first probe past the budget: at most one probe's worth over.
    EXPECT_LT(s.work, LedgeSearch::ledge_work_limit + 9 * 20100 * 16);
    EXPECT_LT(s.probes, 100);

    LedgeSearch c(w, w, w, w.upkeep, 1, default_animation_link(w, w, w, w).simulate,
                  LedgeSearch::catch_climb_limit, LedgeSearch::catch_work_limit);
    LedgeCatch grab;
    w.move_item(1, 400, 460, 40, false);
    catch_finder(c, 4, grab);
    EXPECT_LT(c.probes, 60);
}

}  // namespace
}  // namespace vr
