#include <gtest/gtest.h>

#include <stdexcept>

#include "samples/anim_writer.h"
#include "samples/temp_dir.h"

namespace vr::kit {
namespace {

TEST(KitAnim, EmptyFileIsTheZeroOffsetTable) {
    EXPECT_EQ(anim_bytes({}), Bytes(8192, 0));
}

TEST(KitAnim, ShapeTableActionHeaderAndFrameRecords) {
    AnimActionDesc action;
    action.flags = 0x03;
    action.frame_repeat = 2;
    action.byte2_high = 0xA;
    action.byte3 = 0x77;
    action.frames.resize(8);  // one frame per direction
    action.frames[0] = {0x123, true, false, true, -1, 5, -2, 0x22};
    AnimDataDesc desc;
    desc.shapes[1].actions[2] = action;

    Bytes b = anim_bytes(desc);
    ASSERT_EQ(b.size(), 8500u);  // 8192 + 256 action offsets + 4 header + 8 × 6
    EXPECT_EQ(Bytes(b.begin() + 4, b.begin() + 8), (Bytes{0x00, 0x20, 0, 0}));  // shape 1 -> 8192
    EXPECT_EQ(Bytes(b.begin() + 8192 + 8, b.begin() + 8192 + 12),
              (Bytes{0x00, 0x21, 0, 0}));  // action 2 -> 8448
    Bytes action_bytes = {
        1,     // frames per direction
        0x03,  // flags
        0xA2,  // frame repeat 2, high nibble 0xA
        0x77,  // byte 3
        0x23,  // frame 0x123, low byte
        0x49,  // frame bits 8-10 (1) | flag_a (bit 3) | flag_c (bit 6)
        0xFF,  // dz -1
        5,     // sfx
        0xFE,  // distance -2
        0x22,  // frame flags
    };
    EXPECT_EQ(Bytes(b.begin() + 8448, b.begin() + 8458), action_bytes);
    EXPECT_EQ(Bytes(b.begin() + 8458, b.end()), Bytes(42, 0));  // directions 1 to 7

    TempDir dir;
    EXPECT_EQ(read_file(write_anim(dir, desc)), b);
}

TEST(KitAnim, FrameRecordWithEveryBitSet) {
    AnimFrameDesc f{0x7FF, true, true, true, 0, 0, 0, 0, 0xA0};
    auto rec = anim_frame_record(f);
    EXPECT_EQ(rec[0], 0xFF);
    EXPECT_EQ(rec[1], 0xFF);  // 7 | 0x08 | 0x10 | 0x40 | bits 5 and 7
}

TEST(KitAnim, BadDescriptionsAreRefused) {
    AnimDataDesc ragged;
    ragged.shapes[0].actions[0] = AnimActionDesc{};
    ragged.shapes[0].actions[0]->frames.resize(7);
    EXPECT_THROW(anim_bytes(ragged), std::invalid_argument);
    AnimDataDesc far;
    far.shapes[2048];
    EXPECT_THROW(anim_bytes(far), std::invalid_argument);
    EXPECT_THROW(anim_frame_record({0x800}), std::invalid_argument);
}

}  // namespace
}  // namespace vr::kit
