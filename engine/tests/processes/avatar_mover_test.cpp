/*
 * Checks which animation the Avatar's mover picks for a given steering state. The fixture swaps
 * the mover's animation link for small functions, so each test decides which trial moves succeed,
 * while the animation processes that get started are real ones in the kernel. A test sets the
 * keys, calls run() itself and reads the outcome from the live processes. The world is never
 * stepped, so a started animation stays live until the mover or clear_anims() ends it, and tests
 * clear between runs to start from an idle Avatar. Further tests send the mover's fields through a
 * save, and a derived fixture covers the sideways assist.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "kit/world_fixture.h"
#include "processes/avatar_mover.h"
#include "processes/game_processes.h"
#include "world/process_types.h"

namespace vr {
namespace {

struct Started {
    std::int32_t action;
    std::int32_t direction;
    std::int32_t skip;
};

// A mover over a small world whose animation side is a table: each (action, direction) gives a
// trial result; every step moves 8 units.
struct MoverFixture : ::testing::Test {
    kit::TestWorld tw;
    Actor* avatar = nullptr;
    AvatarMoverProcess* mover = nullptr;
    std::map<std::pair<int, int>, int> results;  // missing: completes
    std::vector<Started> started;

    void SetUp() override {
        tw.set_shape(1, 0, 0, 1, 1, 5);
        tw.set_shape(2, 0x08, 0, 4, 4, 1);  // ground
        // The tile reaches back from its position, covering 384 to 512 on both axes with its top
        // at z 8. Tests that need an edge count from x 512.
        tw.place(2, 512, 512, 0);
        avatar = &tw.add_actor(1, 1, 400, 400, 8);
        avatar->last_anim = AvatarMoverProcess::stand;
        mover = tw.start<AvatarMoverProcess>(*tw.world);
        mover->animation.simulate = [this](std::uint16_t, std::int32_t action, std::int32_t dir,
                                           const TrialStart* from, bool) {
            ActionTrial t;
            // A trial without a start point begins at the Avatar's present position, read at the
            // time of the call, so moving him in a test moves his trials too.
            WorldPoint p = from ? from->point : WorldPoint{avatar->x, avatar->y, avatar->z};
            auto it = results.find({action, dir});
            // 2 stands for a trial that completes and 0 for one that is blocked. The end point
            // lies 8 units on in either case, so only the result tells them apart.
            t.result = it == results.end() ? 2 : it->second;
            t.end = {p.x + step_x(dir) * 8, p.y + step_y(dir) * 8, p.z};
            return t;
        };
        // A fixed count, so that a walk cut short has a known number of frames to hand on; the
        // responsive test looks for this 3.
        mover->animation.frames_played = [](const Process&) { return 3; };
        mover->animation.configure = [this](Process& p, std::int32_t skip, const WorldPoint*) {
            started_skip[p.pid] = skip;
        };
        tw.world->controls_responsive = true;
    }

    // Keyed by process id and therefore sorted by it, which makes the last entry the newest
    // process.
    std::map<std::uint16_t, std::int32_t> started_skip;

    // The actions of the Avatar's live animation processes, oldest first.
    std::vector<std::pair<int, int>> anims() {
        std::vector<std::pair<int, int>> out;
        for (std::uint16_t pid = 1; pid < 200; ++pid) {
            auto* p = process_as<ActorAnimProcess>(tw.world->kernel.get_process(pid));
            if (p && p->live()) out.push_back({p->action, p->direction});
        }
        return out;
    }
    void clear_anims() {
        tw.world->kernel.kill_processes(1, process_type::actor_anim);
        // The flag has to go along with the processes, or the next run() would still find the
        // Avatar in the middle of an action.
        avatar->actor_flags &= ~actor_flag::animating;
    }
};

TEST_F(MoverFixture, WalksRunsAndStepsCarefullyByTheKeys) {
    SteeringState& s = tw.world->steering;
    avatar->direction = 2;
    s.key_up = true;
    mover->run();
    EXPECT_EQ(anims(), (std::vector<std::pair<int, int>>{{0, 2}}));
    EXPECT_TRUE(mover->walking);
    clear_anims();
    s.run_held = true;
    mover->run();
    EXPECT_EQ(anims(), (std::vector<std::pair<int, int>>{{1, 2}}));
    clear_anims();
    // Run is let go before careful is held, so each key is tested alone and nothing here says
    // which wins when both are down.
    s.run_held = false;
    s.careful_held = true;
    mover->run();
    EXPECT_EQ(anims(), (std::vector<std::pair<int, int>>{{12, 2}}));
}

TEST_F(MoverFixture, BlockedWalkTriesNeighboursThenSlowsDown) {
    SteeringState& s = tw.world->steering;
    // With the assist off, the mover can only try other directions and not a sideways shift.
    tw.world->movement_assist = false;
    avatar->direction = 2;
    s.key_up = true;
    results[{0, 2}] = 0;
    // Direction 1 is not in the table yet, so it would succeed as well: the expected walk towards
    // 3 also pins that 3 is tried before 1. Once 1, 2 and 3 are all blocked, the careful step
    // (action 12) keeps the original heading 2.
    results[{0, 3}] = 2;
    mover->run();
    EXPECT_EQ(anims(), (std::vector<std::pair<int, int>>{{0, 3}}));
    clear_anims();
    results[{0, 3}] = 0;
    results[{0, 1}] = 0;
    mover->run();
    EXPECT_EQ(anims(), (std::vector<std::pair<int, int>>{{12, 2}}));
}

TEST_F(MoverFixture, DownArrowTurnsRoundOnceAndKeepsTheHeading) {
    SteeringState& s = tw.world->steering;
    avatar->direction = 0;
    s.key_down = true;
    mover->run();
    // Only the last process counts, as turning steps may come before it. Facing 0, the reverse is
    // 4.
    EXPECT_EQ(anims().back().second, 4);
    clear_anims();
    // While the key stays down the heading found at the first press is kept. Without that, facing
    // 4 would give 0 and the Avatar would swing back and forth on every run.
    avatar->direction = 4;  // the walk turned him
    mover->run();
    EXPECT_EQ(anims().back().second, 4);
    clear_anims();
    // A run with the key up releases the kept heading. The next press then reverses from the
    // present direction, 4, and gives 0.
    s.key_down = false;
    mover->run();
    clear_anims();
    s.key_down = true;
    mover->run();
    EXPECT_EQ(anims().back().second, 0);
}

TEST_F(MoverFixture, NotSteeredWhenDeadFallingOrBusy) {
    SteeringState& s = tw.world->steering;
    s.key_up = true;
    avatar->actor_flags |= actor_flag::dead;
    mover->run();
    EXPECT_TRUE(anims().empty());
    avatar->actor_flags &= ~actor_flag::dead;
    tw.world->controls_responsive = false;
    // The one process counted below is this one: the mover must add none of its own, and being
    // busy also sets the idle count back from 5 to 0.
    tw.world->start_actor_anim(1, 0, 0, 0);  // busy under classic controls
    mover->idle_frames = 5;
    mover->run();
    EXPECT_EQ(anims().size(), 1u);
    EXPECT_EQ(mover->idle_frames, 0);
}

TEST_F(MoverFixture, ResponsiveCutsAWalkOnANewDirectionAndCarriesItsFrames) {
    SteeringState& s = tw.world->steering;
    avatar->direction = 2;
    s.key_up = true;
    mover->run();
    ASSERT_EQ(anims().size(), 1u);
    // Responsive controls may cut a walk, but only for a change of heading; otherwise every run
    // would restart it.
    mover->run();  // the same heading keeps the walk
    EXPECT_EQ(anims().size(), 1u);
    s.key_up = false;
    s.stick_active = true;
    s.stick_dir = 4;
    mover->run();
    ASSERT_EQ(anims(), (std::vector<std::pair<int, int>>{{0, 4}}));
    ASSERT_FALSE(started_skip.empty());
    // The new walk skips as many frames as the old one had played, so the stride carries on. The
    // old process is no longer live, which is why a single entry is expected above.
    EXPECT_EQ(started_skip.rbegin()->second, 3);
}

TEST_F(MoverFixture, FidgetsNoEarlierThanThe151stIdleRun) {
    // Each run without input adds one to idle_frames. The test ends on the last run that must not
    // bring a fidget, at a count of 150.
    for (int i = 0; i < 150; ++i) mover->run();
    EXPECT_TRUE(anims().empty());
    EXPECT_EQ(mover->idle_frames, 150);
}

TEST_F(MoverFixture, ArmedActionReadiesTheWeaponFirst) {
    avatar->last_anim = AvatarMoverProcess::stand;
    // The last animation decides what comes first. Attacking (action 7) from a plain stand starts
    // action 5 instead, walking out of the stance starts 6, and after down_a the attack starts
    // directly.
    mover->start_avatar_action(AvatarMoverProcess::attack, 2, 0);
    EXPECT_EQ(anims(), (std::vector<std::pair<int, int>>{{5, 2}}));
    clear_anims();
    avatar->last_anim = AvatarMoverProcess::stance;
    mover->start_avatar_action(AvatarMoverProcess::walk, 2, 0);
    EXPECT_EQ(anims(), (std::vector<std::pair<int, int>>{{6, 2}}));
    clear_anims();
    avatar->last_anim = AvatarMoverProcess::down_a;
    mover->start_avatar_action(AvatarMoverProcess::attack, 2, 0);
    EXPECT_EQ(anims(), (std::vector<std::pair<int, int>>{{7, 2}}));
}

TEST_F(MoverFixture, SavesItsFieldsInOrder) {
    // 70000 does not fit into 16 bits, so a field saved too narrow would come back as another
    // number.
    mover->idle_frames = 70000;
    mover->idle_action = 32;
    mover->reverse_latch = true;
    mover->reverse_direction = 5;
    mover->walking = true;
    SaveWriter out;
    mover->save(out);
    AvatarMoverProcess copy(*tw.world);
    SaveReader in(out.bytes());
    copy.load(in);
    EXPECT_EQ(copy.idle_frames, 70000);
    EXPECT_EQ(copy.idle_action, 32);
    EXPECT_TRUE(copy.reverse_latch);
    EXPECT_EQ(copy.reverse_direction, 5);
    EXPECT_TRUE(copy.walking);
}

TEST_F(MoverFixture, LoadedIdleActionIsOneOfTheLooks) {
    // Loading must not take over an action that is no idle look; it falls back to look_b, so a
    // strange value in a save cannot make the Avatar attack while idle.
    mover->idle_action = 7;  // the attack: no fidget
    SaveWriter out;
    mover->save(out);
    AvatarMoverProcess copy(*tw.world);
    SaveReader in(out.bytes());
    copy.load(in);
    EXPECT_EQ(copy.idle_action, AvatarMoverProcess::look_b);
}

TEST_F(MoverFixture, UnsafeJumpLandingMovesToASafeSpotOnlyWithTheAssist) {
    // The floor ends 72 units ahead; another tile lies ahead and to the north.
    tw.place(2, 640, 400, 0);
    // A jump carries 96 units, from x 440 to 536, which is past the floor's edge at 512.
    tw.world->move_item(1, 440, 440, 8, false);
    avatar->direction = 2;
    // These actions are made to fail so that the jump, action 3, is what the mover settles on.
    for (int n = 19; n <= 26; ++n) results[{n, 2}] = 0;  // nothing to climb
    std::vector<WorldPoint> aims;
    // Replaces the fixture's recorder and refers to the local list, so the mover must not run
    // again after this test's body ends.
    mover->animation.configure = [&](Process&, std::int32_t, const WorldPoint* aim) {
        if (aim) aims.push_back(*aim);
    };
    WorldPoint safe;
    // Makes sure beforehand that a safe spot exists and differs from the plain landing. If they
    // were equal, both rounds below would expect the same aim and the assist would go untested.
    ASSERT_TRUE(tw.world->collision.jump_landing(1, 2, 96, 536, 440, 8, safe));
    ASSERT_NE(safe, (WorldPoint{536, 440, 8}));
    for (bool assist : {true, false}) {
        clear_anims();
        tw.world->movement_assist = assist;
        // Set anew in each round, so that both begin from the same fresh press, 10 ms old.
        tw.world->steering.now_ms = 1000;
        tw.world->steering.jump_pressed_ms = 990;
        mover->run();
        EXPECT_EQ(anims(), (std::vector<std::pair<int, int>>{{3, 2}})) << assist;
        ASSERT_EQ(aims.size(), 1u) << assist;
        EXPECT_EQ(aims.back(), assist ? safe : (WorldPoint{536, 440, 8})) << assist;
        aims.clear();
    }
}

TEST_F(MoverFixture, HazardStepIsRefusedAndTheAvatarTeeters) {
    // Ground ends at x 512: a step east from the edge ends over a deep drop.
    avatar->direction = 2;
    tw.world->move_item(1, 504, 400, 8, false);
    mover->animation.simulate = [](std::uint16_t, std::int32_t, std::int32_t dir, const TrialStart* from,
                                   bool) {
        // The trial reports success but ends 96 units on at z 100, far from the floor's top at 8.
        // The refusal must therefore come from the mover's look at the end point and not from the
        // trial's result.
        ActionTrial t{2, {}};
        WorldPoint p = from ? from->point : WorldPoint{504, 400, 8};
        t.end = {p.x + step_x(dir) * 96, p.y + step_y(dir) * 96, 100};
        return t;
    };
    tw.world->steering.key_up = true;
    mover->run();
    EXPECT_TRUE(mover->hazard_stop);
    EXPECT_EQ(anims(), (std::vector<std::pair<int, int>>{{42, 2}}));
}

// The sideways assist beside an obstacle: the trial walk succeeds only from one line, `free_y`.
struct AssistFixture : MoverFixture {
    // At -1 no line is free, and every trial from the Avatar's surroundings fails.
    std::int32_t free_y = -1;
    void SetUp() override {
        MoverFixture::SetUp();
        tw.world->move_item(1, 440, 440, 8, false);
        avatar->direction = 2;
        tw.world->steering.key_up = true;
        mover->animation.simulate = [this](std::uint16_t, std::int32_t, std::int32_t dir,
                                           const TrialStart* from, bool) {
            const WorldPoint p = from ? from->point : WorldPoint{avatar->x, avatar->y, avatar->z};
            ActionTrial t;
            t.started = true;
            t.result = p.y == free_y ? 2 : 0;
            // Halving the result gives 1 for a completed trial and 0 for a blocked one, so a free
            // line moves 32 units and a blocked one ends where it began.
            t.end = {p.x + step_x(dir) * 32 * (t.result / 2), p.y + step_y(dir) * 32 * (t.result / 2), p.z};
            return t;
        };
    }
};

TEST_F(AssistFixture, NearLineEightToTheSideIsTakenAtOnce) {
    // The Avatar is at y 440, so the shift of 8 and the start of the walk both fit into one run.
    // The first probe fails and the third is the chosen line.
    free_y = 448;  // 8 units clockwise of east
    mover->run();
    EXPECT_EQ(avatar->y, 448);
    EXPECT_EQ(anims(), (std::vector<std::pair<int, int>>{{0, 2}}));
    ASSERT_EQ(assist_probes().size(), 3u);
    EXPECT_EQ(assist_probes()[0].kind, AssistProbe::trial_failed);
    EXPECT_EQ(assist_probes()[2].kind, AssistProbe::chosen);
    EXPECT_FALSE(mover->assist.active);
}

TEST_F(AssistFixture, FarLineIsWalkedToTwelveUnitsARunThenTheWalkStarts) {
    // The distance from 440 is covered 12 units a run: 452, then 464. No walk starts while he is
    // still shifting, not even in the run that reaches the line; the third run starts it and ends
    // the assist.
    free_y = 464;  // 24 units to the side
    mover->run();
    EXPECT_TRUE(mover->assist.active);
    EXPECT_EQ(avatar->y, 452);
    EXPECT_TRUE(anims().empty());
    mover->run();
    EXPECT_EQ(avatar->y, 464);
    EXPECT_TRUE(anims().empty());
    mover->run();
    EXPECT_FALSE(mover->assist.active);
    EXPECT_EQ(anims(), (std::vector<std::pair<int, int>>{{0, 2}}));
}

TEST_F(AssistFixture, DebugLogTellsWhenNoLineIsFree) {
    // The line is searched for within the captured output, so other messages around it do no harm,
    // but its wording and its probe count are pinned.
    tw.world->debug_assist = true;
    ::testing::internal::CaptureStderr();
    mover->run();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("assist: dir 2 action 0: no spot within 56 (28 probes)"), std::string::npos) << log;
}

}  // namespace
}  // namespace vr
