#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "kit_flex_view.h"
#include "samples/shape_writer.h"
#include "samples/temp_dir.h"

namespace vr::kit {
namespace {

constexpr std::uint8_t T = kTransparent;

TEST(KitShape, OneLiteralFrameInAShape) {
    ShapeDesc shape{0x1234, 0x5678, {}};
    shape.frames.push_back({4, 2, 1, -2, {T, 7, 8, T, /* row 1 */ 9, T, T, T}, ShapeCompression::literal});
    Bytes expected = {
        0x34, 0x12, 0x78, 0x56,  // the two header words
        1, 0,                    // frame count
        12, 0, 0, 0, 0, 0,       // frame 0 at offset 12 (u24), then three unread bytes
        // frame 0
        0, 0, 0, 0, 0, 0, 0, 0,  // unread
        0, 0,                    // compression 0
        4, 0, 2, 0,              // width 4, height 2
        1, 0, 0xFE, 0xFF,        // x offset 1, y offset -2
        4, 0,                    // row 0 data at 18 + 4 = 22
        7, 0,                    // row 1 data at 20 + 7 = 27
        1, 2, 7, 8, 1,           // row 0: skip 1, two pixels, skip 1 reaches the width
        0, 1, 9, 3,              // row 1: skip 0, one pixel, skip 3 reaches the width
    };
    EXPECT_EQ(shape_bytes(shape), expected);
}

TEST(KitShape, RunCompressionFillsRepeatsAndCopiesTheRest) {
    FrameDesc frame{5, 2, 0, 0, {3, 3, T, 4, 5, /* row 1 */ 1, 2, 2, 2, T}, ShapeCompression::runs};
    Bytes expected = {
        0, 0, 0, 0, 0, 0, 0, 0,  // unread
        1, 0,                    // compression 1
        5, 0, 2, 0, 0, 0, 0, 0,  // 5 × 2, offsets 0
        4, 0,                    // row 0 at 22
        9, 0,                    // row 1 at 20 + 9 = 29
        0, 5, 3,                 // row 0: skip 0, (2 << 1) | 1: two pixels of colour 3
        1, 4, 4, 5,              //        skip 1, 2 << 1: two literal pixels, ends at the width
        0, 2, 1,                 // row 1: skip 0, one literal pixel
        0, 7, 2,                 //        skip 0, (3 << 1) | 1: three pixels of colour 2
        1,                       //        skip 1 reaches the width
    };
    EXPECT_EQ(frame_bytes(frame), expected);
}

// Rows longer than a span byte can count: expected bytes built from the splitting rule.
TEST(KitShape, LongGapsAndSpansAreSplit) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> row;
        ShapeCompression compression;
        Bytes expected;
    };
    auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    std::vector<Case> cases = {
        {"300 transparent", Bytes(300, T), ShapeCompression::literal, {255, 0, 45}},
        {"510 transparent", Bytes(510, T), ShapeCompression::literal, {255, 0, 255}},
        {"260 literal", Bytes(260, 6), ShapeCompression::literal,
         cat({{0, 255}, Bytes(255, 6), {0, 5}, Bytes(5, 6)})},
        {"130 one colour", Bytes(130, 6), ShapeCompression::runs, {0, 255, 6, 0, 7, 6}},
        {"gap of 256 then a pixel", cat({Bytes(256, T), {9}}), ShapeCompression::runs, {255, 0, 1, 2, 9}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(encode_row(c.row.data(), static_cast<std::int32_t>(c.row.size()), c.compression),
                  c.expected)
            << c.what;

    Bytes mixed(200);  // no two neighbours alike: literal spans of at most 127 under runs
    for (std::size_t i = 0; i < mixed.size(); ++i) mixed[i] = static_cast<std::uint8_t>(i % 2);
    Bytes got = encode_row(mixed.data(), 200, ShapeCompression::runs);
    ASSERT_EQ(got.size(), 2 + 127 + 2 + 73u);
    EXPECT_EQ(got[1], 254);            // 127 << 1
    EXPECT_EQ(got[2 + 127], 0);        // next span: skip 0
    EXPECT_EQ(got[2 + 127 + 1], 146);  // 73 << 1
}

TEST(KitShape, BadFrameDescriptionsAreRefused) {
    EXPECT_THROW(frame_bytes({2, 2, 0, 0, {1, 2, 3}}), std::invalid_argument);
    EXPECT_THROW(frame_bytes({1, 1, 40000, 0, {1}}), std::invalid_argument);
}

TEST(KitShapeArchive, AbsentShapesAreEmptyEntries) {
    ShapeDesc shape;
    shape.frames.push_back({1, 1, 0, 0, {5}});
    ShapeArchiveDesc desc;
    desc.set(1, shape);
    Bytes b = shape_archive_bytes(desc);
    EXPECT_EQ(b[84], 2);
    EXPECT_EQ(kit_test::flex_row(b, 0).size, 0u);
    EXPECT_EQ(kit_test::flex_row(b, 1).offset, 144u);
    EXPECT_EQ(kit_test::flex_entry(b, 1), shape_bytes(shape));

    TempDir dir;
    EXPECT_EQ(read_file(write_shape_archive(dir, "STATIC/U8SHAPES.FLX", desc)), b);
    EXPECT_EQ(read_file(write_shape(dir, "STATIC/U8MOUSE.SHP", shape)), shape_bytes(shape));
}

}  // namespace
}  // namespace vr::kit
