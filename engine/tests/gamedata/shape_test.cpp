#include "gamedata/shape.h"
#include "gamedata/shape_archive.h"

#include "hand_fixtures.h"
#include "samples/byte_writer.h"
#include "samples/flex_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vr {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A frame as stored: 8 bytes not read, u16 compression, i16 width, height, x offset, y offset, then
// one u16 per row in `rows` counting from that entry's own position to the row's data, then the rows.
struct HandFrame {
    std::uint16_t compression = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;  // as stored; the line table has one entry per row given
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::vector<Bytes> rows;
};

Bytes frame_bytes(const HandFrame& f) {
    kit::ByteWriter w;
    w.fill(8, 0xEE);
    w.u16(f.compression).u16(static_cast<std::uint16_t>(f.width)).u16(static_cast<std::uint16_t>(f.height));
    w.u16(static_cast<std::uint16_t>(f.x)).u16(static_cast<std::uint16_t>(f.y));
    std::size_t data_at = 18 + 2 * f.rows.size();
    for (std::size_t r = 0; r < f.rows.size(); ++r) {
        w.u16(static_cast<std::uint32_t>(data_at - (18 + 2 * r)));
        data_at += f.rows[r].size();
    }
    for (const Bytes& row : f.rows) w.bytes(row);
    return w.take();
}

// A shape: u16, u16 (stored), u16 frame count, then per frame u24 offset, 1 byte and a u16 not read.
Bytes shape_bytes(const std::vector<Bytes>& frames, std::uint16_t h0 = 0, std::uint16_t h1 = 0) {
    kit::ByteWriter w;
    w.u16(h0).u16(h1).u16(static_cast<std::uint32_t>(frames.size()));
    std::uint32_t at = 6 + 6 * static_cast<std::uint32_t>(frames.size());
    for (const Bytes& f : frames) {
        w.u24(at).u8(0xAA).u16(0xBBBB);
        at += static_cast<std::uint32_t>(f.size());
    }
    for (const Bytes& f : frames) w.bytes(f);
    return w.take();
}

Bytes shape_of(const HandFrame& f) {
    return shape_bytes({frame_bytes(f)});
}

constexpr std::uint8_t T = ShapeFrame::transparent;

TEST(Shape, ParsesHeaderAndFrameTable) {
    Bytes five(5, 0);
    Bytes empty = {0x34, 0x12, 0x78, 0x56, 0, 0};  // count 0
    Bytes short_table = shape_bytes({Bytes(4), Bytes(4)});
    short_table.resize(6 + 6 + 5);  // the second row is cut

    Shape s;
    std::string error;
    EXPECT_FALSE(s.parse(five, &error));
    EXPECT_EQ(error, "shape header too short");
    EXPECT_FALSE(s.parse(short_table, &error));
    EXPECT_EQ(error, "frame table does not fit");

    ASSERT_TRUE(s.parse(empty, &error));
    EXPECT_EQ(s.frame_count(), 0u);
    EXPECT_EQ(s.header_values()[0], 0x1234);
    EXPECT_EQ(s.header_values()[1], 0x5678);
    EXPECT_EQ(s.frame(0), nullptr);
}

TEST(Shape, FrameOffsetHasAThirdByte) {
    // Frame 0 placed at 0x10010: the offset's high byte is the one at 8 + 6i.
    kit::ByteWriter w;
    w.u16(0).u16(0).u16(1).u16(0x0010).u8(0x01).u16(0);
    w.fill(0x10010 - w.size(), 0x5A);
    w.bytes(frame_bytes({0, 1, 1, 0, 0, {{0, 1, 42}}}));
    Bytes bytes = w.take();
    Shape s;
    ASSERT_TRUE(s.parse(bytes));
    const ShapeFrame* f = s.frame(0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->pixels, Bytes{42});
}

TEST(Shape, DecodesLiteralRows) {
    // Row 0: skip 1, 2 pixels {7, 8}; the run ends at the width, so no further skip byte.
    // Row 1: skip 0, 1 pixel {9}; skip 1, 1 pixel {10}.
    Bytes bytes = shape_of({0, 3, 2, -2, 300, {{1, 2, 7, 8}, {0, 1, 9, 1, 1, 10}}});
    Shape s;
    ASSERT_TRUE(s.parse(bytes));
    ShapeFrame f;
    std::string error;
    ASSERT_TRUE(s.decode_frame(0, f, &error)) << error;
    EXPECT_EQ(f.width, 3);
    EXPECT_EQ(f.height, 2);
    EXPECT_EQ(f.x_offset, -2);  // sign-extended
    EXPECT_EQ(f.y_offset, 300);
    EXPECT_EQ(f.pixels, (Bytes{T, 7, 8, 9, T, 10}));
}

TEST(Shape, DecodesPackedRows) {
    // Row 0: skip 0, length 5 = two pixels of the one colour 0x33; skip 0, length 4 = two literal pixels.
    // Row 1: a skip equal to the width ends the row without a length byte.
    // Row 2: skip 1, length 3 = one pixel of colour 6; skip 2 reaches the width.
    Bytes bytes = shape_of({1, 4, 3, 0, 0, {{0, 5, 0x33, 0, 4, 1, 2}, {4}, {1, 3, 6, 2}}});
    Shape s;
    ASSERT_TRUE(s.parse(bytes));
    ShapeFrame f;
    std::string error;
    ASSERT_TRUE(s.decode_frame(0, f, &error)) << error;
    EXPECT_EQ(f.pixels, (Bytes{0x33, 0x33, 1, 2, /**/ T, T, T, T, /**/ T, 6, T, T}));
}

TEST(Shape, DecodedFrameKeepsItsOpaqueRuns) {
    // Row 0: two literal spans that touch make one run. Row 1: a literal span holding 255 is two runs.
    // Row 2: a packed span, then a skip to the width. Row 3: all skipped.
    Bytes bytes =
        shape_of({1, 5, 4, 0, 0, {{0, 2, 7, 0, 4, 8, 9, 2}, {1, 6, 5, T, 6, 1}, {2, 5, 3, 1}, {5}}});
    Shape s;
    ASSERT_TRUE(s.parse(bytes));
    ShapeFrame f;
    std::string error;
    ASSERT_TRUE(s.decode_frame(0, f, &error)) << error;
    ASSERT_EQ(f.pixels, (Bytes{7, 8, 9, T, T, /**/ T, 5, T, 6, T, /**/ T, T, 3, 3, T, /**/ T, T, T, T, T}));
    EXPECT_EQ(f.run_starts, (std::vector<std::uint32_t>{0, 1, 3, 4, 4}));
    std::vector<std::vector<int>> runs;
    for (const OpaqueRun& r : f.runs) runs.push_back({r.row, r.begin, r.end});
    EXPECT_EQ(runs, (std::vector<std::vector<int>>{{0, 0, 3}, {1, 1, 2}, {1, 3, 4}, {2, 2, 4}}));

    // Decoding into a used frame forgets its runs; a frame short of pixels gets none.
    ASSERT_TRUE(s.decode_frame(0, f, &error)) << error;
    EXPECT_EQ(f.runs.size(), 4u);
    ShapeFrame short_of_pixels{3, 2, 0, 0, {1, 2, 3}, {}, {}};
    find_opaque_runs(short_of_pixels);
    EXPECT_TRUE(short_of_pixels.run_starts.empty());
    EXPECT_TRUE(short_of_pixels.runs.empty());
}

TEST(Shape, FrameSizes) {
    // 4096 wide: sixteen spans of skip 255 with no pixels, then a skip of 16 reaches the width.
    Bytes wide_row;
    for (int i = 0; i < 16; ++i) wide_row.insert(wide_row.end(), {255, 0});
    wide_row.push_back(16);
    Bytes wide = shape_of({0, 4096, 1, 0, 0, {wide_row}});
    Bytes zero_width = shape_of({0, 0, 5, 0, 0, {{}, {}, {}, {}, {}}});

    for (const Bytes* bytes : {&wide, &zero_width}) {
        Shape s;
        ASSERT_TRUE(s.parse(*bytes));
        ShapeFrame f;
        std::string error;
        ASSERT_TRUE(s.decode_frame(0, f, &error)) << error;
        EXPECT_EQ(f.pixels.size(), static_cast<std::size_t>(f.width * f.height));
    }
}

TEST(Shape, DecodeFailures) {
    struct Case {
        const char* name;
        Bytes shape;
        const char* error;
    };
    Bytes cut_header = shape_of({0, 1, 1, 0, 0, {{1}}});
    cut_header.resize(6 + 6 + 17);
    Bytes stops_short = shape_of({0, 3, 1, 0, 0, {{0, 1, 9}}});  // one pixel of three, then the end
    Bytes packed_colour_missing = shape_of({1, 3, 1, 0, 0, {{0, 3}}});
    Bytes line_past_end = shape_of({0, 3, 1, 0, 0, {{1}}});
    line_past_end[6 + 6 + 18] = 0xFF;  // the row's data starts far beyond the shape

    std::vector<Case> cases = {
        {"header cut", cut_header, "frame header outside the shape"},
        {"width 4097", shape_of({0, 4097, 1, 0, 0, {{}}}), "bad frame size"},
        {"width 0x8000", shape_of({0, 0x8000, 1, 0, 0, {{}}}), "bad frame size"},
        {"height -1", shape_of({0, 1, -1, 0, 0, {}}), "bad frame size"},
        {"size checked before encoding", shape_of({2, 4097, 1, 0, 0, {{}}}), "bad frame size"},
        {"compression 2", shape_of({2, 1, 1, 0, 0, {{1}}}), "unknown encoding"},
        {"line table cut", shape_of({0, 2, 3, 0, 0, {{2}}}), "line table outside the shape"},
        {"spans stop short", stops_short, "row data runs off the shape"},
        {"run bytes missing", shape_of({0, 3, 1, 0, 0, {{0, 2, 9}}}), "row data runs off the shape"},
        {"packed colour missing", packed_colour_missing, "row data runs off the shape"},
        {"row starts past the end", line_past_end, "row data runs off the shape"},
        {"skip overshoots", shape_of({0, 3, 1, 0, 0, {{4}}}), "skip overshoots the row"},
        {"run overshoots", shape_of({0, 3, 1, 0, 0, {{1, 3, 1, 2, 3}}}), "run overshoots the row"},
        {"packed run overshoots", shape_of({1, 3, 1, 0, 0, {{0, 9, 1}}}), "run overshoots the row"},
        {"spans of nothing", shape_of({0, 2, 1, 0, 0, {{0, 0, 0, 0, 0, 0, 2}}}),
         "row has more spans than pixels"},
    };
    for (const Case& c : cases) {
        Shape s;
        ASSERT_TRUE(s.parse(c.shape)) << c.name;
        ShapeFrame f;
        std::string error;
        EXPECT_FALSE(s.decode_frame(0, f, &error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(s.frame(0), nullptr) << c.name;
    }

    Shape s;
    ASSERT_TRUE(s.parse(cases[0].shape));
    ShapeFrame f;
    std::string error;
    EXPECT_FALSE(s.decode_frame(1, f, &error));
    EXPECT_EQ(error, "frame index out of range");
    EXPECT_FALSE(s.decode_frame(1, f));  // no error text asked for
}

TEST(Shape, FrameDecodesOnceAndRemembersFailures) {
    // Frame 0 decodes; frame 1 has compression 2.
    Bytes bytes =
        shape_bytes({frame_bytes({0, 1, 1, 0, 0, {{0, 1, 5}}}), frame_bytes({2, 1, 1, 0, 0, {{0, 1, 6}}})});
    Shape s;
    ASSERT_TRUE(s.parse(bytes));
    const ShapeFrame* first = s.frame(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(s.frame(1), nullptr);

    // Change the bytes under the shape: the cached frame stays as decoded, the failed one stays failed
    // even though it would now decode.
    const std::size_t frame1 = 6 + 12 + 18 + 2 + 3;
    bytes[6 + 12 + 18 + 2 + 2] = 99;  // frame 0's pixel
    bytes[frame1 + 8] = 0;            // frame 1's compression
    EXPECT_EQ(s.frame(0), first);
    EXPECT_EQ(first->pixels, Bytes{5});
    ShapeFrame fresh;
    EXPECT_TRUE(s.decode_frame(1, fresh));
    EXPECT_EQ(s.frame(1), nullptr);
    EXPECT_EQ(s.frame(2), nullptr);
}

Bytes one_pixel_shape(std::uint8_t colour) {
    return shape_of({0, 1, 1, 0, 0, {{0, 1, colour}}});
}

std::uint8_t pixel_of(const ShapeArchive& a, std::uint32_t n) {
    const Shape* s = a.shape(n);
    const ShapeFrame* f = s ? s->frame(0) : nullptr;
    return f ? f->pixels.at(0) : 0;
}

TEST(ShapeArchive, LoadsShapesAsViewsOfTheFile) {
    ShapeArchive a;
    std::string error;
    ASSERT_TRUE(a.load(hand::flex_of({one_pixel_shape(10), {}, one_pixel_shape(12)}), error)) << error;
    EXPECT_EQ(a.count(), 3u);
    EXPECT_EQ(pixel_of(a, 0), 10);
    EXPECT_EQ(a.shape(1), nullptr);
    EXPECT_EQ(pixel_of(a, 2), 12);
    EXPECT_EQ(a.shape(3), nullptr);

    ShapeArchive moved = std::move(a);  // the file's bytes move with it, the views stay good
    EXPECT_EQ(pixel_of(moved, 2), 12);
}

// A shape of `frames` frames that all point at one frame header, whose rows all share one row of
// nothing but skips: a few kilobytes that claim `frames` pictures of width × height.
Bytes shared_frames_shape(std::uint32_t frames, std::int32_t width, std::int32_t height) {
    Bytes row;
    std::int32_t left = width;
    for (; left > 255; left -= 255) row.insert(row.end(), {255, 0});
    row.push_back(static_cast<std::uint8_t>(left));
    kit::ByteWriter w;
    w.u16(0).u16(0).u16(frames);
    const std::uint32_t frame_at = 6 + 6 * frames;
    for (std::uint32_t i = 0; i < frames; ++i) w.u24(frame_at).u8(0).u16(0);
    w.fill(8, 0)
        .u16(0)
        .u16(static_cast<std::uint16_t>(width))
        .u16(static_cast<std::uint16_t>(height))
        .u16(0)
        .u16(0);
    const std::size_t row_at = 18 + 2 * static_cast<std::size_t>(height);
    for (std::int32_t r = 0; r < height; ++r)
        w.u16(static_cast<std::uint32_t>(row_at - (18 + 2 * static_cast<std::size_t>(r))));
    w.bytes(row);
    return w.take();
}

// However its frames share their data, an archive of N bytes decodes into at most 128 pixels a byte.
TEST(ShapeArchive, AHostileArchiveCostsASmallMultipleOfItsSize) {
    struct Case {
        const char* name;
        Bytes shape;
        std::uint32_t decoded;  // frames that decode
    };
    const std::vector<Case> cases = {
        // Every frame 4096 × 4096: 16 MiB each from 20 KB.
        {"largest frames", shared_frames_shape(2048, 4096, 4096), 0},
        // Each frame small enough for the bytes, all of them together not.
        {"many small frames", shared_frames_shape(2048, 256, 256), 25},
        // A frame of the bytes' own size decodes.
        {"one frame", shared_frames_shape(1, 256, 16), 1},
    };
    for (const Case& c : cases) {
        kit::FlexDesc flex;
        flex.set(1, c.shape);
        const Bytes file = kit::flex_bytes(flex);
        ShapeArchive archive;
        std::string error;
        ASSERT_TRUE(archive.load(Bytes(file), error)) << c.name << ": " << error;
        const Shape* shape = archive.shape(1);
        ASSERT_NE(shape, nullptr) << c.name;
        std::uint64_t pixels = 0;
        std::uint32_t decoded = 0;
        for (std::uint32_t i = 0; i < shape->frame_count(); ++i) {
            if (const ShapeFrame* f = shape->frame(i)) {
                pixels += f->pixels.size();
                ++decoded;
            }
        }
        EXPECT_EQ(decoded, c.decoded) << c.name;
        EXPECT_LE(pixels, 128 * file.size()) << c.name;
    }
    Shape s;
    const Bytes largest = shared_frames_shape(1, 4096, 4096);
    ASSERT_TRUE(s.parse(largest));
    ShapeFrame f;
    std::string error;
    EXPECT_FALSE(s.decode_frame(0, f, &error));
    EXPECT_EQ(error, "frame larger than its data");
}

TEST(ShapeArchive, LoadFailures) {
    std::vector<Bytes> entries(8, one_pixel_shape(1));
    entries[7] = {0, 0, 0, 0, 2, 0, 1, 2, 3};  // two frames, one short row
    ShapeArchive a;
    std::string error;
    EXPECT_FALSE(a.load(hand::flex_of(entries), error));
    EXPECT_EQ(error, "shape 7: frame table does not fit");

    ASSERT_TRUE(a.load(hand::flex_of({one_pixel_shape(1)}), error));
    EXPECT_FALSE(a.load(Bytes(127, 0x1A), error));
    EXPECT_EQ(error, "file too short for a Flex header");
    EXPECT_EQ(a.count(), 0u);  // the old shapes viewed the old file; they are gone
}

TEST(ShapeArchive, SingleShapeFile) {
    ShapeArchive a;
    std::string error;
    ASSERT_TRUE(a.load_single(one_pixel_shape(33), error)) << error;
    EXPECT_EQ(a.count(), 1u);
    EXPECT_EQ(pixel_of(a, 0), 33);

    EXPECT_FALSE(a.load_single(Bytes(5), error));
    EXPECT_EQ(error, "shape header too short");
    EXPECT_EQ(a.count(), 0u);
}

TEST(ShapeArchive, InstallsShapesFromOutside) {
    std::vector<Bytes> entries(901);
    entries[0] = one_pixel_shape(50);
    ShapeArchive a;
    std::string error;
    ASSERT_TRUE(a.load(hand::flex_of(entries), error)) << error;

    ASSERT_TRUE(a.set_shape(2050, one_pixel_shape(60), error)) << error;
    EXPECT_EQ(a.count(), 2051u);
    EXPECT_EQ(pixel_of(a, 2050), 60);
    ASSERT_TRUE(a.set_shape(2050, one_pixel_shape(61), error));  // replaces
    EXPECT_EQ(pixel_of(a, 2050), 61);
    ASSERT_TRUE(a.set_shape(10, one_pixel_shape(62), error));  // inside the table: no shrinking
    EXPECT_EQ(a.count(), 2051u);

    EXPECT_FALSE(a.set_shape(2049, Bytes(3), error));
    EXPECT_EQ(error, "shape header too short");
    EXPECT_EQ(a.shape(2049), nullptr);
    EXPECT_FALSE(a.set_shape(65536, one_pixel_shape(1), error));
    EXPECT_EQ(error, "shape number out of range: 65536");
    EXPECT_TRUE(a.set_shape(65535, one_pixel_shape(1), error));

    ASSERT_TRUE(a.copy_from_entry(0, 2048, error)) << error;
    EXPECT_EQ(pixel_of(a, 2048), 50);
    EXPECT_NE(a.shape(2048)->data().data(), a.shape(0)->data().data());  // a copy, not a view
    for (std::uint32_t from : {900u, 901u}) {
        EXPECT_FALSE(a.copy_from_entry(from, 2052, error));
        EXPECT_EQ(error, "no shape " + std::to_string(from) + " to copy");
    }

    ShapeArchive moved = std::move(a);  // installed buffers survive the move too
    EXPECT_EQ(pixel_of(moved, 2050), 61);
}

}  // namespace
}  // namespace vr
