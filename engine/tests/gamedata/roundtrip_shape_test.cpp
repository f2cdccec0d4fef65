// Shapes encoded by the test kit decode through the engine's shape reader to the same pixels.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "gamedata/shape.h"
#include "gamedata/shape_archive.h"
#include "samples/shape_writer.h"

namespace vr {
namespace {

// A frame whose rows mix long and short gaps, one-colour stretches and mixed stretches, so that
// both encodings split spans at their byte limits.
kit::FrameDesc random_frame(std::mt19937& rng, kit::ShapeCompression compression) {
    kit::FrameDesc f;
    // Width and height can both be 0, so frames without pixels are tested as well.
    f.width = static_cast<std::int32_t>(rng() % 600);
    f.height = static_cast<std::int32_t>(rng() % 6);
    f.x_offset = static_cast<std::int32_t>(rng() % 200) - 100;
    f.y_offset = static_cast<std::int32_t>(rng() % 200) - 100;
    f.compression = compression;
    f.pixels.resize(static_cast<std::size_t>(f.width) * f.height);
    // The inner loop moves i on by at least one pixel, so this ends. Runs follow the flat pixel
    // order and may cross row ends, which lets a gap close one row and open the next.
    for (std::size_t i = 0; i < f.pixels.size();) {
        // Runs reach 300 pixels, more than a single byte can count.
        std::size_t run = 1 + rng() % 300;
        int kind = static_cast<int>(rng() % 3);  // gap, one colour, mixed
        // The remainder stops at 254, so 255 never appears as a colour by chance.
        std::uint8_t colour = static_cast<std::uint8_t>(rng() % 255);
        for (std::size_t k = 0; k < run && i < f.pixels.size(); ++k, ++i)
            f.pixels[i] = kind == 0   ? kit::kTransparent
                          : kind == 1 ? colour
                                      : static_cast<std::uint8_t>(rng() % 255);
    }
    return f;
}

// A failed ASSERT leaves only this helper, not the test that called it, so the caller carries on
// with its next step.
void expect_frames_match(const Shape& shape, const kit::ShapeDesc& desc) {
    ASSERT_EQ(shape.frame_count(), desc.frames.size());
    for (std::uint32_t i = 0; i < shape.frame_count(); ++i) {
        const auto& want = desc.frames[i];
        ShapeFrame got;
        std::string error;
        ASSERT_TRUE(shape.decode_frame(i, got, &error)) << "frame " << i << ": " << error;
        EXPECT_EQ(got.width, want.width) << "frame " << i;
        EXPECT_EQ(got.height, want.height) << "frame " << i;
        EXPECT_EQ(got.x_offset, want.x_offset) << "frame " << i;
        EXPECT_EQ(got.y_offset, want.y_offset) << "frame " << i;
        EXPECT_EQ(got.pixels, want.pixels) << "frame " << i;
    }
}

TEST(RoundTripShape, RandomFramesInBothEncodingsDecodeToTheirPixels) {
    std::mt19937 rng(5);
    for (auto compression : {kit::ShapeCompression::literal, kit::ShapeCompression::runs}) {
        // The two bytes within each header value differ, so a swapped byte order would show up.
        kit::ShapeDesc desc{0xBEEF, 0x0102, {}};
        // Both encodings draw from one generator, so the second batch continues the sequence and
        // holds different frames from the first.
        for (int i = 0; i < 30; ++i) desc.frames.push_back(random_frame(rng, compression));
        auto bytes = kit::shape_bytes(desc);
        Shape shape;
        ASSERT_TRUE(shape.parse(bytes));
        EXPECT_EQ(shape.header_values(), (std::array<std::uint16_t, 2>{0xBEEF, 0x0102}));
        expect_frames_match(shape, desc);
    }
}

TEST(RoundTripShape, ArchivesAndSingleShapeFiles) {
    std::mt19937 rng(6);
    kit::ShapeArchiveDesc desc;
    // The numbers leave holes, such as 1 and 2, to show that shapes keep their own number and do
    // not close up.
    for (std::size_t n : {0, 3, 4, 9}) {
        kit::ShapeDesc shape;
        for (int i = 0; i < 3; ++i) shape.frames.push_back(random_frame(rng, kit::ShapeCompression::runs));
        desc.set(n, shape);
    }
    // Present but without frames is a different case from a number never set: the loop below
    // expects null only where desc.shapes holds nothing.
    desc.set(5, {});  // a shape with no frames

    ShapeArchive archive;
    std::string error;
    ASSERT_TRUE(archive.load(kit::shape_archive_bytes(desc), error)) << error;
    ASSERT_EQ(archive.count(), desc.shapes.size());
    for (std::uint32_t n = 0; n < archive.count(); ++n) {
        SCOPED_TRACE(n);
        if (!desc.shapes[n]) {
            EXPECT_EQ(archive.shape(n), nullptr);
            continue;
        }
        ASSERT_NE(archive.shape(n), nullptr);
        expect_frames_match(*archive.shape(n), *desc.shapes[n]);
    }

    ShapeArchive single;
    // The bytes are one bare shape with no archive around them. It was number 3 in the archive but
    // is found as number 0 here.
    ASSERT_TRUE(single.load_single(kit::shape_bytes(*desc.shapes[3]), error)) << error;
    ASSERT_NE(single.shape(0), nullptr);
    expect_frames_match(*single.shape(0), *desc.shapes[3]);
}

}  // namespace
}  // namespace vr
