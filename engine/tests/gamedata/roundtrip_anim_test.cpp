// Animation data written by the test kit reads back through the engine's reader.
#include <gtest/gtest.h>

#include <random>

#include "gamedata/anim_data.h"
#include "samples/anim_writer.h"

namespace vr {
namespace {

TEST(RoundTripAnim, ActionsAndFramesComeBack) {
    // The fixed seed gives the same data on each run, so a failure can be repeated.
    std::mt19937 rng(4);
    auto byte = [&] { return static_cast<std::uint8_t>(rng()); };
    kit::AnimDataDesc desc;
    // Shapes 0 and 2047 are the two ends of the range read back below.
    for (std::uint32_t shape : {0u, 1u, 700u, 2047u}) {
        auto& actions = desc.shapes[shape].actions;
        // Slot 0 is always filled, and steps of 1 to 9 then leave gaps that must read back as
        // null.
        for (std::size_t a = 0; a < kit::kAnimActionSlots; a += 1 + rng() % 9) {
            kit::AnimActionDesc action;
            // The mask keeps frame_repeat within 0 to 15, and it must come back unchanged.
            action.flags = byte(), action.frame_repeat = byte() & 15, action.byte2_high = byte() & 15;
            action.byte3 = byte();
            // The size is a multiple of the direction count, so the division by 8 in the check
            // below is exact. An action with no frames is still present and must not read back as
            // null.
            action.frames.resize(kit::kAnimDirections * (rng() % 6));  // 0 frames per direction too
            // The frame number is held to 11 bits, 0 to 2047, and frame_flags to bits 5 and 7.
            for (auto& f : action.frames)
                f = {static_cast<std::uint16_t>(rng() & 0x7FF),
                     rng() % 2 == 1,
                     rng() % 2 == 1,
                     rng() % 2 == 1,
                     static_cast<std::int8_t>(byte()),
                     byte(),
                     static_cast<std::int8_t>(byte()),
                     byte(),
                     static_cast<std::uint8_t>(byte() & 0xA0)};
            actions[a] = action;
        }
    }
    // Indexing creates the entry. Its actions must read as null, just like those of a shape that
    // was never added.
    desc.shapes[5];  // an action table with every slot empty

    AnimData anim;
    ASSERT_TRUE(anim.load(kit::anim_bytes(desc)));
    // Going through the whole range, not just the written shapes, also catches records that turn
    // up under a wrong number.
    for (std::uint32_t shape = 0; shape < 2048; ++shape) {
        auto it = desc.shapes.find(shape);
        for (std::uint32_t a = 0; a < 64; ++a) {
            const ActionRecord* got = anim.action(shape, a);
            if (it == desc.shapes.end() || !it->second.actions[a]) {
                EXPECT_EQ(got, nullptr) << shape << "/" << a;
                continue;
            }
            const auto& want = *it->second.actions[a];
            SCOPED_TRACE(testing::Message() << "shape " << shape << " action " << a);
            // A null record has to end the test here, because the next lines read through it.
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(got->frames_per_dir, want.frames.size() / 8);
            EXPECT_EQ(got->flags, want.flags);
            EXPECT_EQ(got->frame_repeat, want.frame_repeat);
            EXPECT_EQ(got->byte3, want.byte3);
            // The sizes must agree before the loop indexes both lists with the same i.
            ASSERT_EQ(got->frames.size(), want.frames.size());
            for (std::size_t i = 0; i < want.frames.size(); ++i) {
                const auto& g = got->frames[i];
                const auto& w = want.frames[i];
                EXPECT_EQ(g.frame, w.frame);
                EXPECT_EQ(g.flag_a, w.flag_a);
                EXPECT_EQ(g.flag_b, w.flag_b);
                EXPECT_EQ(g.flag_c, w.flag_c);
                EXPECT_EQ(g.dz, w.dz);
                EXPECT_EQ(g.sfx, w.sfx);
                EXPECT_EQ(g.distance, w.distance);
                EXPECT_EQ(g.frame_flags, w.frame_flags);
            }
        }
    }
}

}  // namespace
}  // namespace vr
