// The mover's animation side over the real tracker and animation processes.
#include "processes/avatar_animation_link.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "kit/world_fixture.h"
#include "processes/actor_anim_process.h"
#include "processes/avatar_mover.h"
#include "samples/anim_writer.h"
#include "world/process_types.h"

namespace vr {
namespace {

constexpr std::uint16_t avatar_shape = 1;  // 32 x 32 x 40, solid
constexpr std::uint16_t floor_shape = 2;   // 128 x 128 x 8, ground
constexpr std::uint16_t wall_shape = 3;    // 64 x 64 x 32, solid
constexpr std::uint8_t solid = 0x02;

kit::AnimActionDesc action(std::size_t n, std::int8_t distance) {
    return kit::ground_walk(n, distance);
}

// The Avatar standing on a floor of four tiles, steered by a mover with the engine's own link.
struct LinkFixture : ::testing::Test {
    kit::TestWorld tw;
    World& w = *tw.world;
    Actor* avatar = nullptr;
    AvatarMoverProcess* mover = nullptr;

    void SetUp() override {
        tw.set_shape(avatar_shape, solid, 0, 1, 1, 5);
        tw.set_shape(floor_shape, 0x08 | solid, 0, 4, 4, 1);
        tw.set_shape(wall_shape, solid, 0, 2, 2, 4);
        kit::AnimDataDesc desc;
        auto& actions = desc.shapes[avatar_shape].actions;
        actions[AvatarMoverProcess::walk] = action(8, 2);
        actions[AvatarMoverProcess::stand] = action(1, 0);
        actions[AvatarMoverProcess::careful] = action(4, 1);
        // Actions 32 and 33 are the single turning steps that TurnStepsRoundTheShorterWay expects,
        // 32 towards lower directions and 33 towards higher ones.
        actions[32] = action(1, 0);
        actions[33] = action(1, 0);
        ASSERT_TRUE(tw.data.anim.load(kit::anim_bytes(desc)));
        // An item's position is its far corner, so these tiles cover x 384 to 896 and y 384 to
        // 512. Their tops are at z 8, where the Avatar stands.
        for (std::int32_t x = 512; x <= 896; x += 128) tw.place(floor_shape, x, 512, 0);
        avatar = &tw.add_actor(1, avatar_shape, 400, 460, 8);
        avatar->direction = 2;
        avatar->last_anim = AvatarMoverProcess::stand;
        mover = tw.start<AvatarMoverProcess>(w);
        w.controls_responsive = true;
    }

    // The actions and directions of the Avatar's live animation processes, oldest first.
    std::vector<std::pair<int, int>> anims() {
        std::vector<std::pair<int, int>> out;
        // Oldest first relies on process ids being handed out in rising order and staying below
        // 400. Processes that have ended but are still in the kernel are left out by live().
        for (std::uint16_t pid = 1; pid < 400; ++pid) {
            auto* p = process_as<ActorAnimProcess>(w.kernel.get_process(pid));
            if (p && p->live()) out.push_back({p->action, p->direction});
        }
        return out;
    }
};

TEST_F(LinkFixture, AvatarWalksWhenToldAndIsStoppedByAWall) {
    const std::int32_t start_x = avatar->x;
    EXPECT_EQ(mover->try_action(AvatarMoverProcess::walk, 2, false), AnimTracker::end_safe);
    w.steering.key_up = true;
    tw.steps(40);
    EXPECT_GT(avatar->x, start_x + 64);
    EXPECT_EQ(avatar->y, 460);

    // A wall across the floor ahead: the trial is blocked and the Avatar never passes into it, nor
    // finds a way round.
    const std::int32_t wall_x = avatar->x + 96;
    tw.place(wall_shape, wall_x, 448, 8);
    tw.place(wall_shape, wall_x, 512, 8);
    tw.steps(120);
    EXPECT_LE(avatar->x, wall_x - 64);
    EXPECT_GE(avatar->x, wall_x - 64 - 32);
    EXPECT_EQ(mover->try_action(AvatarMoverProcess::walk, 2, false), AnimTracker::end_blocked);
}

TEST_F(LinkFixture, TrialFromAnotherPointAndMissingAction) {
    const AvatarAnimationLink link = default_animation_link(w, w, w, w);
    // A TrialStart replaces both the place and the last action the trial begins from; a null one
    // begins at the Avatar himself. Action 40 is not in the animation data, so that trial never
    // starts, reports a block and ends where he stands.
    const TrialStart from{{600, 460, 8}, AvatarMoverProcess::stand};
    const ActionTrial moved = link.simulate(1, AvatarMoverProcess::walk, 2, &from, true);
    EXPECT_TRUE(moved.started);
    EXPECT_EQ(moved.result, AnimTracker::end_safe);
    EXPECT_GT(moved.end.x, 600);
    const ActionTrial none = link.simulate(1, 40, 2, nullptr, true);
    EXPECT_FALSE(none.started);
    EXPECT_EQ(none.result, AnimTracker::end_blocked);
    EXPECT_EQ(none.end.x, avatar->x);
}

TEST_F(LinkFixture, TurnStepsRoundTheShorterWay) {
    struct Case {
        int from, to;
        std::vector<std::pair<int, int>> want;
    };
    // One step is queued for each direction left behind, the starting one included, and action 2
    // then ends the turn facing the goal. From 7 to 1 the way leads through 0 in two steps, not
    // down through six directions.
    const Case cases[] = {
        {2, 2, {}},
        {0, 3, {{33, 0}, {33, 1}, {33, 2}, {2, 3}}},
        {2, 0, {{32, 2}, {32, 1}, {2, 0}}},
        {7, 1, {{33, 7}, {33, 0}, {2, 1}}},
    };
    for (const Case& c : cases) {
        // Drops the steps queued by the case before, which would otherwise be listed again, and
        // the flag that marks the Avatar as busy.
        w.kernel.kill_processes(1, process_type::actor_anim);
        avatar->actor_flags &= ~actor_flag::animating;
        avatar->direction = static_cast<std::uint8_t>(c.from);
        const std::uint16_t last = turn_actor_to(w, w, 1, c.to);
        EXPECT_EQ(anims(), c.want) << c.from << " to " << c.to;
        EXPECT_EQ(last != 0, !c.want.empty());
    }
    // A direction of -1 and an actor id nobody has both queue nothing and return 0, the same
    // answer as for a turn that is not needed.
    EXPECT_EQ(turn_actor_to(w, w, 1, -1), 0);
    EXPECT_EQ(turn_actor_to(w, w, 77, 3), 0);
}

TEST_F(LinkFixture, HandsSkipAndAimToTheProcessAndCountsItsFrames) {
    const AvatarAnimationLink link = default_animation_link(w, w, w, w);
    const std::uint16_t pid = w.start_actor_anim(1, AvatarMoverProcess::walk, 2, 0);
    auto* p = process_as<ActorAnimProcess>(w.kernel.get_process(pid));
    ASSERT_NE(p, nullptr);
    const WorldPoint aim{700, 470, 8};
    // Configured before the process has run, so no frame has been played yet. Passing an aim also
    // sets the process's aim flag, which tells a real target from unset coordinates.
    link.configure(*p, 3, &aim);
    EXPECT_EQ(p->skip, 3);
    EXPECT_EQ(p->aim, 1);
    EXPECT_EQ(p->aim_x, 700);
    EXPECT_EQ(link.frames_played(*p), 0);
    tw.steps(2);
    EXPECT_GT(link.frames_played(*p), 0);
}

}  // namespace
}  // namespace vr
