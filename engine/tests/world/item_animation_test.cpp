// Items animating by their shapes' animation settings in the world step.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "kit/upkeep_fixture.h"

namespace vr {
namespace {

constexpr std::uint16_t shape = 50;
constexpr std::uint16_t item_id = 600;  // even: with speed 2 it moves on even t
// Where the view rests when there is no Avatar, so that the world step keeps the chunk live.
constexpr std::int32_t at = 8192;

struct Animated : test::UpkeepWorld {
    // An item of the animated shape (kind, param, speed, frame count) at `frame`, in the fast area.
    Item& make(std::uint8_t kind, std::uint8_t param, std::uint8_t speed, std::uint32_t frames,
               std::uint16_t frame, std::uint16_t id = item_id) {
        TypeFlagRecord r;
        r.bytes[4] = static_cast<std::uint8_t>(kind | (param << 4));
        r.bytes[5] = speed;
        data.type_flags.set_record(shape, r);
        if (frames) set_frames(shape, frames);
        Item& item = place_as(id, shape, at, at, 0, frame);
        make_live(at, at);
        return item;
    }
    // Frames after each of `n` animation passes, the kernel frame counter standing at 0.
    std::vector<std::uint16_t> run(const Item& item, int n) {
        std::vector<std::uint16_t> seen;
        for (int i = 0; i < n; ++i) {
            world->upkeep.animate_items();
            seen.push_back(item.frame);
        }
        return seen;
    }
};

struct Case {
    const char* what;
    std::uint8_t kind, param;
    std::uint32_t frames;
    std::uint16_t start;
    std::vector<std::uint16_t> expected;
};

TEST(ItemAnimation, FixedKindsStepTheirFramesAsTheTableSays) {
    const std::vector<Case> cases = {
        {"loop wraps to 0", 1, 0, 4, 2, {3, 0, 1}},
        {"kind 3 loops the same", 3, 0, 3, 1, {2, 0, 1}},
        {"loop from past the last frame", 1, 0, 4, 9, {0, 1}},
        {"loop in groups of 3", 1, 3, 8, 3, {4, 5, 3, 4}},
        {"loop group cut by the shape's end", 1, 3, 8, 6, {7, 6, 7}},
        {"rest-first steps on from a moving frame", 4, 0, 4, 2, {3, 0}},
        {"loop-after rests on frame 0", 6, 0, 4, 0, {0, 0}},
        {"loop-after wraps to frame 1", 6, 0, 4, 2, {3, 1, 2}},
        {"loop-after in groups of 4", 6, 4, 8, 5, {6, 7, 5, 6}},
        {"loop-after group start rests", 6, 4, 8, 4, {4, 4}},
        {"loop-after group cut by the shape's end", 6, 4, 7, 5, {6, 5, 6}},
        {"kind 0 stays", 0, 0, 4, 1, {1, 1}},
        {"kind 7 stays", 7, 0, 4, 1, {1, 1}},
        {"no frames, no animation", 1, 0, 0, 1, {1, 1}},
    };
    for (const Case& c : cases) {
        Animated w;
        Item& item = w.make(c.kind, c.param, 0, c.frames, c.start);
        EXPECT_EQ(w.run(item, static_cast<int>(c.expected.size())), c.expected) << c.what;
    }
}

TEST(ItemAnimation, SpeedPicksTheStepsByObjectId) {
    Animated w;
    Item& item = w.make(1, 0, 3, 16, 0, 514);
    std::vector<std::uint32_t> moved_at;
    for (std::uint32_t t = 0; t < 9; ++t) {
        w.world->kernel.frame = 2 * t + 1;  // t = frame / 2
        const std::uint16_t before = item.frame;
        w.world->upkeep.animate_items();
        if (item.frame != before) moved_at.push_back(t);
    }
    EXPECT_EQ(moved_at, (std::vector<std::uint32_t>{1, 4, 7}));
}

// The random kinds draw from the world's generator, in the order and number the rules give; a
// generator seeded alike predicts every frame.
TEST(ItemAnimation, RandomKindsFollowTheWorldsGenerator) {
    struct Random {
        std::uint8_t kind, param;
        std::uint16_t start;
    };
    for (const Random r : {Random{2, 0, 0}, Random{4, 1, 0}, Random{1, 1, 0}, Random{6, 1, 1}}) {
        Animated w;
        constexpr std::uint32_t n = 5;
        Item& item = w.make(r.kind, r.param, 0, n, r.start);
        std::mt19937 mirror(World::rng_seed);
        std::uint32_t frame = r.start;
        bool changed = false;
        for (int step = 0; step < 40; ++step) {
            switch (r.kind) {
                case 2:
                    if (mirror() & 1) frame = mirror() % n;
                    break;
                case 4:
                    if (frame != 0)
                        frame = (frame + 1) % n;
                    else if (mirror() % (r.param + 2) == 0)
                        frame = 1;
                    break;
                default:  // 1 and 6 with param 1: a coin decides whether the step is skipped
                    if (!(mirror() & 1)) frame = frame + 1 < n ? frame + 1 : (r.kind == 6 ? 1 : 0);
                    break;
            }
            w.world->upkeep.animate_items();
            ASSERT_EQ(item.frame, frame) << "kind " << int(r.kind) << " step " << step;
            changed = changed || frame != r.start;
        }
        EXPECT_TRUE(changed) << "kind " << int(r.kind);
        EXPECT_EQ(w.world->rng(), mirror()) << "kind " << int(r.kind) << " drew a different number of times";
    }
}

TEST(ItemAnimation, ScriptedKindSendsTheAnimateEvent) {
    Animated w;
    w.set_classes({{shape, test::answering_class("FOUNTAIN", {0x02})}});
    w.make(5, 0, 0, 2, 0);
    const std::uint64_t before = w.world->events_spawned;
    w.world->upkeep.animate_items();
    EXPECT_EQ(w.world->events_spawned, before + 1);
}

TEST(ItemAnimation, OnlyItemsOfTheFastAreaAnimateAndNotWhileTheKernelIsPaused) {
    Animated w;
    Item& live = w.make(1, 0, 0, 4, 0);
    Item& far = w.place_as(700, shape, 1000, 1000, 0);
    w.world->upkeep.animate_items();
    EXPECT_EQ(live.frame, 1);
    EXPECT_EQ(far.frame, 0);

    w.steps(1);
    EXPECT_EQ(live.frame, 2);
    // The world step skips the animation while the kernel is paused.
    w.world->kernel.pause_count = 1;
    w.steps(2);
    EXPECT_EQ(live.frame, 2);
}

}  // namespace
}  // namespace vr
