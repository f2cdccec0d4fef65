#include "gamedata/anim_data.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "samples/byte_writer.h"

namespace vr {
namespace {

constexpr std::uint32_t offsets_size = 2048 * 4;  // the per-shape offsets at the start of the file
constexpr std::uint32_t table_size = 64 * 4;      // one shape's action offsets

// An action: 4 header bytes, then 8 directions × n frame records of 6 bytes. Frame f of direction d
// shows frame number 16 × d + f and moves d steps; the rest of each record is zero.
std::vector<std::uint8_t> action_bytes(std::uint8_t per_dir, std::uint8_t flags, std::uint8_t byte2) {
    kit::ByteWriter w;
    w.u8(per_dir).u8(flags).u8(byte2).u8(0x77);
    for (std::uint32_t d = 0; d < 8; ++d) {
        for (std::uint32_t f = 0; f < per_dir; ++f) w.u8(16 * d + f).u8(0).u8(0).u8(0).u8(d).u8(0);
    }
    return w.take();
}

// A file whose shape `shape` has one action table at 8192 with `actions` placed after it in order and
// entered in the slots `slots`.
std::vector<std::uint8_t> one_shape_file(std::uint32_t shape, const std::vector<std::uint32_t>& slots,
                                         const std::vector<std::vector<std::uint8_t>>& actions) {
    kit::ByteWriter w;
    w.fill(offsets_size);
    w.put_u32(4 * shape, offsets_size);
    const std::size_t table_at = w.size();
    w.fill(table_size);
    for (std::size_t i = 0; i < actions.size(); ++i) {
        w.put_u32(table_at + 4 * slots[i], static_cast<std::uint32_t>(w.size()));
        w.bytes(actions[i]);
    }
    return w.take();
}

TEST(AnimData, AFileOfOnlyOffsetsLoadsWithNoActions) {
    AnimData anim;
    EXPECT_FALSE(anim.load(std::vector<std::uint8_t>(8191, 0)));
    EXPECT_EQ(anim.size(), 0u);
    ASSERT_TRUE(anim.load(std::vector<std::uint8_t>(8192, 0)));
    EXPECT_EQ(anim.size(), 2048u);
    EXPECT_EQ(anim.action(0, 0), nullptr);
    EXPECT_EQ(anim.action(2047, 63), nullptr);
}

TEST(AnimData, DecodesHeaderAndFramesDirectionMajor) {
    auto walk = action_bytes(2, 0x1D, 0xF3);  // two-step, looping (bits 2, 4), unstoppable; repeat 3
    // Direction 0, frame 0, by hand: frame 0x34 + 0x700, flags a, b and c, dz -2, sfx 9, distance -128,
    // frame flags 0x3E.
    const std::vector<std::uint8_t> odd = {0x34, 0xFF, 0xFE, 0x09, 0x80, 0x3E};
    std::copy(odd.begin(), odd.end(), walk.begin() + 4);
    auto still = action_bytes(0, 0x02, 0x00);  // no frames at all

    AnimData anim;
    ASSERT_TRUE(anim.load(one_shape_file(5, {3, 0}, {walk, still})));

    const ActionRecord* a = anim.action(5, 3);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->frames_per_dir, 2u);
    EXPECT_EQ(a->flags, 0x1D);
    EXPECT_EQ(a->frame_repeat, 3u);  // the high nibble of byte 2 is not part of it
    EXPECT_EQ(a->byte3, 0x77);
    EXPECT_TRUE(a->two_step());
    EXPECT_TRUE(a->looping());
    EXPECT_TRUE(a->unstoppable());
    EXPECT_FALSE(a->attack());
    ASSERT_EQ(a->frames.size(), 16u);

    const ActionFrame& f = a->frames[0];
    EXPECT_EQ(f.frame, 0x734);
    EXPECT_EQ(f.flag_a, 1);
    EXPECT_EQ(f.flag_b, 1);
    EXPECT_EQ(f.flag_c, 1);
    EXPECT_EQ(f.dz, -2);
    EXPECT_EQ(f.sfx, 9);
    EXPECT_EQ(f.distance, -128);
    EXPECT_EQ(f.frame_flags, 0x3E);
    EXPECT_TRUE(f.ground());
    EXPECT_EQ(f.attack_reach(), 0x1C * 8);
    EXPECT_TRUE(f.flipped());

    for (std::uint32_t d = 0; d < 8; ++d) {
        const ActionFrame* last = a->frame_at(d, 1);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->frame, 16 * d + 1);
        EXPECT_EQ(last->distance, static_cast<std::int8_t>(d));
        EXPECT_EQ(last->flag_a + last->flag_b + last->flag_c, 0);
    }
    EXPECT_EQ(a->frame_at(8, 0), nullptr);
    EXPECT_EQ(a->frame_at(0, 2), nullptr);

    const ActionRecord* s = anim.action(5, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->attack());
    EXPECT_TRUE(s->frames.empty());

    EXPECT_EQ(anim.action(5, 1), nullptr);     // empty slot
    EXPECT_EQ(anim.action(5, 64), nullptr);    // past the slots
    EXPECT_EQ(anim.action(4, 0), nullptr);     // shape without actions
    EXPECT_EQ(anim.action(2048, 0), nullptr);  // past the table
}

TEST(AnimData, AnythingThatDoesNotFitFailsTheWholeLoad) {
    struct Case {
        const char* what;
        std::uint32_t table_at;   // shape 0's table offset; the table itself is written at 8192
        std::uint32_t action_at;  // its action 0's offset; one action of 1 frame per direction follows
        std::size_t trim;         // bytes cut from the end of the file
        bool loads;
    };
    const std::uint32_t own_action = offsets_size + table_size;
    const Case cases[] = {
        {"everything in place", offsets_size, own_action, 0, true},
        {"frame block one byte short", offsets_size, own_action, 1, false},
        {"table one byte short", offsets_size, own_action, 4 + 48 + 1, false},
        {"table offset wraps in 32 bits", 0xFFFFFF80u, own_action, 0, false},
        {"action header past the end", offsets_size, own_action + 4 + 48 - 3, 0, false},
        {"action offset wraps in 32 bits", offsets_size, 0xFFFFFFFEu, 0, false},
        {"table offset past the end", 0xFFFFFFFFu, own_action, 0, false},
    };
    for (const Case& c : cases) {
        kit::ByteWriter w;
        w.u32(c.table_at).fill(offsets_size - 4);
        w.u32(c.action_at).fill(table_size - 4);
        w.bytes(action_bytes(1, 0, 0));
        auto file = w.take();
        file.resize(file.size() - c.trim);
        AnimData anim;
        EXPECT_EQ(anim.load(file), c.loads) << c.what;
        if (!c.loads) {
            EXPECT_EQ(anim.size(), 0u) << c.what;
        }
    }
}

TEST(AnimData, CrossedOffsetsCannotDecodeIntoUnboundedMemory) {
    // Every shape points at one table whose 64 slots all point at one action of 255 frames per
    // direction: 20 KB that would decode into more than 2 GB of frames.
    kit::ByteWriter w;
    for (int s = 0; s < 2048; ++s) w.u32(offsets_size);
    for (int a = 0; a < 64; ++a) w.u32(offsets_size + table_size);
    w.bytes(action_bytes(255, 0, 0));
    AnimData anim;
    EXPECT_FALSE(anim.load(w.data()));

    // A few shapes sharing one table, as a file may do for look-alike characters, still load.
    kit::ByteWriter shared;
    for (int s = 0; s < 2048; ++s) shared.u32(s < 4 ? offsets_size : 0);
    for (int a = 0; a < 64; ++a) shared.u32(offsets_size + table_size);
    shared.bytes(action_bytes(255, 0, 0));
    ASSERT_TRUE(anim.load(shared.data()));
    ASSERT_NE(anim.action(3, 63), nullptr);
    EXPECT_EQ(anim.action(3, 63)->frames.size(), 8u * 255);
}

TEST(AnimData, CopyShapeMakesAnOwnCopyAndGrowsTheTable) {
    AnimData anim;
    ASSERT_TRUE(anim.load(one_shape_file(5, {3}, {action_bytes(2, 0x02, 0)})));

    EXPECT_FALSE(anim.copy_shape(4, 3000));  // nothing to copy
    EXPECT_FALSE(anim.copy_shape(9999, 3000));
    EXPECT_FALSE(anim.copy_shape(5, shape_number_limit));
    EXPECT_EQ(anim.size(), 2048u);

    ASSERT_TRUE(anim.copy_shape(5, 3000));
    EXPECT_EQ(anim.size(), 3001u);
    const ActionRecord* copy = anim.action(3000, 3);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, anim.action(5, 3));
    EXPECT_EQ(copy->frames.size(), 16u);
    EXPECT_EQ(copy->frame_at(7, 1)->frame, 16 * 7 + 1);
    EXPECT_EQ(anim.action(3000, 0), nullptr);  // empty slots stay empty

    // Copying onto a shape that has actions replaces them: shape 5 has only action 3, shape 6 only
    // action 0 (1 frame per direction).
    kit::ByteWriter w;
    w.fill(offsets_size);
    w.put_u32(4 * 5, offsets_size);
    w.put_u32(4 * 6, offsets_size + table_size);
    w.fill(2 * table_size);
    w.put_u32(offsets_size + 4 * 3, static_cast<std::uint32_t>(w.size()));
    w.bytes(action_bytes(2, 0, 0));
    w.put_u32(offsets_size + table_size, static_cast<std::uint32_t>(w.size()));
    w.bytes(action_bytes(1, 0, 0));
    ASSERT_TRUE(anim.load(w.data()));
    ASSERT_TRUE(anim.copy_shape(6, 5));
    EXPECT_EQ(anim.action(5, 3), nullptr);
    ASSERT_NE(anim.action(5, 0), nullptr);
    EXPECT_EQ(anim.action(5, 0)->frames.size(), 8u);
    ASSERT_TRUE(anim.copy_shape(6, 6));  // onto itself keeps the actions
    ASSERT_NE(anim.action(6, 0), nullptr);
    EXPECT_EQ(anim.action(6, 0)->frames_per_dir, 1u);
}

}  // namespace
}  // namespace vr
