// The animation tracker's frame sequences and steps, and the actor animation process over them.
#include "processes/anim_tracker.h"

#include <gtest/gtest.h>

#include <vector>

#include "alloc_count.h"
#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "kit/world_fixture.h"
#include "processes/actor_anim_process.h"
#include "samples/anim_writer.h"

namespace vr {
namespace {

constexpr std::uint16_t walker = 5;  // 32 x 32 x 40
constexpr std::uint16_t wall = 6;    // solid, 64 x 64 x 32
constexpr std::uint8_t solid = 0x02;
constexpr std::uint8_t grounded = 0x02;

// Action 0: 8 frames walking 2 units a frame on the ground; action 1: the same as two looping
// halves; action 2: one frame, looping two halves.
kit::AnimActionDesc walk(std::uint8_t flags, std::size_t n) {
    kit::AnimActionDesc a;
    a.flags = flags;
    for (std::size_t i = 0; i < 8 * n; ++i) {
        kit::AnimFrameDesc f;
        f.frame = static_cast<std::uint16_t>(i % n);
        f.distance = 2;
        f.frame_flags = grounded;
        a.frames.push_back(f);
    }
    return a;
}

// The processes tests place their actors near the view centre, (8192, 8192) without an Avatar, so that
// they stay in the fast area.
struct Anim : ::testing::Test {
    kit::TestWorld t;
    World& w = *t.world;
    void SetUp() override {
        t.set_shape(walker, solid, 0, 1, 1, 5);
        t.set_shape(wall, solid, 0, 2, 2, 4);
        kit::AnimDataDesc desc;
        desc.shapes[walker].actions[0] = walk(0, 8);
        desc.shapes[walker].actions[1] = walk(0x05, 8);
        desc.shapes[walker].actions[2] = walk(0x05, 1);
        desc.shapes[walker].actions[3] = walk(0x08, 8);
        const auto bytes = kit::anim_bytes(desc);
        ASSERT_TRUE(t.data.anim.load(bytes));
    }
    // A walker two steps into a walk: its process, whose record `out` receives.
    ActorAnimProcess* saved_walk(SaveWriter& out) {
        t.add_actor(2, walker, 8000, 8000, 0);
        const std::uint16_t pid = w.start_actor_anim(2, 0, 2, 0);
        t.steps(2);
        auto* anim = process_as<ActorAnimProcess>(w.kernel.get_process(pid));
        if (anim) anim->save(out);
        return anim;
    }
};

TEST_F(Anim, FrameSequences) {
    t.add_actor(2, walker, 1000, 1000, 0);
    struct Case {
        std::uint32_t action, dir;
        AnimState state;
        std::uint32_t max;
        std::vector<std::uint32_t> want;
    };
    AnimState repeat;
    repeat.last_action = 0;
    repeat.last_direction = 2;
    AnimState first_step;
    first_step.first_step = 1;
    AnimState other_half;
    const Case cases[] = {
        {0, 2, repeat, 0, {1, 2, 3, 4, 5, 6, 7}},     // a repeated walk skips frame 0
        {0, 3, repeat, 0, {0, 1, 2, 3, 4, 5, 6, 7}},  // a new direction does not
        {0, 3, repeat, 3, {0, 1, 2}},
        {1, 2, first_step, 0, {7, 1, 2, 3}},
        {1, 2, other_half, 0, {4, 5, 6}},
        {2, 2, first_step, 0, {0}},  // one frame never wraps past itself
    };
    for (const Case& c : cases) {
        AnimTracker tr(w.collision, w.party);
        ASSERT_TRUE(tr.init(2, c.action, c.dir, &c.state, c.max));
        EXPECT_EQ(tr.sequence, c.want) << c.action << " " << c.dir;
    }
    AnimTracker tr(w.collision, w.party);
    EXPECT_FALSE(tr.init(2, 9, 0, nullptr, 0));
    EXPECT_FALSE(tr.step());
    EXPECT_EQ(tr.run_to_end(true), AnimTracker::end_blocked);
}

TEST_F(Anim, WalksFreelyAndStopsAtAWall) {
    t.add_actor(2, walker, 1000, 1000, 0);
    AnimTracker tr(w.collision, w.party);
    ASSERT_TRUE(tr.init(2, 0, 2, nullptr, 0));
    EXPECT_EQ(tr.run_to_end(true), AnimTracker::end_safe);
    EXPECT_EQ(tr.x, 1000 + 8 * 8);
    t.place(wall, 1100, 1000, 0);
    ASSERT_TRUE(tr.init(2, 0, 2, nullptr, 0));
    EXPECT_EQ(tr.run_to_end(true), AnimTracker::end_blocked);
    EXPECT_TRUE(tr.blocked);
    EXPECT_LE(tr.x, 1100 - 64);
    // An action that keeps going when blocked plays every frame.
    ASSERT_TRUE(tr.init(2, 3, 2, nullptr, 0));
    int frames = 0;
    while (tr.step()) ++frames;
    EXPECT_EQ(frames, 8);
}

TEST_F(Anim, ProcessMovesTheActorAndHoldsTheLock) {
    Actor& a = t.add_actor(2, walker, 8000, 8000, 0);
    const std::uint16_t pid = w.start_actor_anim(2, 0, 2, 0);
    ASSERT_NE(pid, 0);
    t.steps(1);
    EXPECT_TRUE(a.actor_flags & actor_flag::animating);
    EXPECT_EQ(a.x, 8008);
    // A second animation meanwhile ends at once and leaves the first alone.
    const std::uint16_t second = w.start_actor_anim(2, 0, 2, 0);
    t.steps(1);
    EXPECT_EQ(w.kernel.get_process(second), nullptr);
    ASSERT_NE(w.kernel.get_process(pid), nullptr);
    t.steps(20);
    EXPECT_EQ(w.kernel.get_process(pid), nullptr);
    EXPECT_EQ(a.x, 8000 + 64);
    EXPECT_FALSE(a.actor_flags & actor_flag::animating);
    EXPECT_EQ(a.last_anim, 0);
    EXPECT_EQ(a.direction, 2);
}

// A character plays one action after another all through a game (the Avatar's idle fidgets, every
// walker's steps): once the first few have ended, the next ones reuse their storage.
TEST_F(Anim, ActionsAfterTheFirstAskTheHeapForNothing) {
    Actor& a = t.add_actor(2, walker, 8000, 8000, 0);
    const auto walk_there_and_back = [&] {
        for (std::int32_t dir : {2, 6}) {
            ASSERT_NE(w.start_actor_anim(2, 0, dir, 0), 0);
            t.steps(20);
        }
    };
    walk_there_and_back();
    const std::size_t before = heap_allocations();
    for (int i = 0; i < 3; ++i) walk_there_and_back();
    EXPECT_EQ(heap_allocations() - before, 0u);
    EXPECT_EQ(a.x, 8000) << "each walk ended where it began";
    EXPECT_EQ(w.kernel.process_count(), 0u);
}

// A list kept from a short action holds a longer one: a character that only fidgeted so far walks
// without its list growing.
TEST_F(Anim, ALongerActionThanTheLastGrowsNoList) {
    t.add_actor(2, walker, 8000, 8000, 0);
    for (std::int32_t dir : {2, 6, 2}) {
        ASSERT_NE(w.start_actor_anim(2, 2, dir, 0), 0);
        t.steps(5);
    }
    const std::size_t before = heap_allocations();
    ASSERT_NE(w.start_actor_anim(2, 0, 6, 0), 0);
    t.steps(20);
    EXPECT_EQ(heap_allocations() - before, 0u);
}

// A game that loads one save after another loads trackers as often as it starts them: a loaded
// tracker takes an ended one's frame list too, so that the ended ones' lists never pile up.
TEST_F(Anim, ALoadedTrackerTakesTheListOfAnEndedOne) {
    SaveWriter out;
    ASSERT_NE(saved_walk(out), nullptr);
    const auto blocks = [&](bool load) {
        const std::size_t before = heap_allocations();
        {
            ActorAnimProcess back(w, w, w, w, w, 2, 0, 0, 0);
            SaveReader in(out.bytes());
            if (load) back.load(in);
            EXPECT_EQ(back.tracker->sequence.empty(), !load);
        }
        return heap_allocations() - before;
    };
    blocks(true);
    EXPECT_EQ(blocks(true), blocks(false));
}

TEST_F(Anim, TwoHalvesFlipTheFirstStepFlag) {
    Actor& a = t.add_actor(2, walker, 8000, 8000, 0);
    w.start_actor_anim(2, 1, 2, 0);
    t.steps(10);
    EXPECT_TRUE(a.actor_flags & 0x0400);
    EXPECT_EQ(a.x, 8000 + 3 * 8);
}

TEST_F(Anim, SaveRoundTripKeepsTheTracker) {
    SaveWriter out;
    const ActorAnimProcess* anim = saved_walk(out);
    ASSERT_NE(anim, nullptr);
    ActorAnimProcess back(w, w, w, w, w, 2, 0, 0, 0);
    SaveReader in(out.bytes());
    back.load(in);
    EXPECT_FALSE(in.bad());
    EXPECT_EQ(in.remaining(), 0u);
    EXPECT_EQ(back.tracker->sequence, anim->tracker->sequence);
    EXPECT_EQ(back.tracker->position, anim->tracker->position);
    EXPECT_EQ(back.tracker->frame, anim->tracker->frame);
    EXPECT_EQ(back.tracker->x, anim->tracker->x);
    // A cursor past the list is bad data.
    std::vector<std::uint8_t> bytes = out.bytes();
    const std::size_t cursor_at =
        12 + 4 + 4 + 1 + 12 + 1 + 2 + 4 + 4 + 4 + 4 + 2 * anim->tracker->sequence.size();
    bytes[cursor_at] = 99;
    SaveReader bad(bytes);
    ActorAnimProcess broken(w, w, w, w, w, 2, 0, 0, 0);
    broken.load(bad);
    EXPECT_TRUE(bad.bad());
}

}  // namespace
}  // namespace vr
