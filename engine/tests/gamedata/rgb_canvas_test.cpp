/*
 * Checks that drawing through RgbCanvas changes exactly the expected pixels of a vector the caller
 * owns. Most tests build a fixture whose pixels start in one background colour, draw, then compare
 * the set of changed coordinates and a few stored values. Drawings pile up within a test, so a
 * later call that must do nothing is checked against the earlier set. Frames are filled in by
 * hand, while the font's glyphs are encoded and parsed in memory.
 */
#include "gamedata/rgb_canvas.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <utility>

#include "gamedata/font.h"
#include "gamedata/shape.h"
#include "samples/shape_writer.h"

namespace vr {
namespace {

using Point = std::pair<int, int>;

// The canvas is declared last because it is built from the pixels and the palette, and members are
// initialised in declaration order. The palette gets its colours only after that, so the colour
// checks rely on the canvas seeing later changes to it.
struct CanvasFixture {
    static constexpr std::uint32_t kBackground = 0x00102030u;
    std::int32_t width, height;
    std::vector<std::uint32_t> pixels;
    PaletteColours palette{};
    RgbCanvas canvas;

    CanvasFixture(std::int32_t w, std::int32_t h)
        : width(w),
          height(h),
          pixels(static_cast<std::size_t>(w) * h, kBackground),
          canvas(pixels, w, h, palette) {
        for (int i = 0; i < 256; ++i)
            palette[i] = {static_cast<std::uint8_t>(i), 0x11, static_cast<std::uint8_t>(255 - i)};
    }
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    // Index 20 gives 0xFF1411EB: red is the index, green is fixed and blue is 255 - 20 = 235.
    std::uint32_t colour_of(int index) const { return 0xFF000000u | (index << 16) | 0x1100u | (255 - index); }
    // A pixel drawn in exactly the background colour would not be counted, top byte included.
    std::set<Point> painted() const {
        std::set<Point> out;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (at(x, y) != kBackground) out.insert({x, y});
            }
        }
        return out;
    }
};

TEST(RgbCanvas, DrawLinePlotsBresenhamPoints) {
    CanvasFixture f(8, 4);
    // The exact row is 2x / 5, so columns 0 to 5 give 0, 0.4, 0.8, 1.2, 1.6 and 2, which round to
    // rows 0, 0, 1, 1, 2 and 2.
    f.canvas.draw_line(0, 0, 5, 2, 0x12345678u);
    EXPECT_EQ(f.painted(), (std::set<Point>{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}));
    EXPECT_EQ(f.at(5, 2), 0x12345678u);  // stored as it is
}

TEST(RgbCanvas, DrawLineSkipsFarLinesAndStopsLongOnes) {
    CanvasFixture f(10, 2);
    f.canvas.draw_line(-10000, 0, -5000, 10, 1);
    f.canvas.draw_line(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 1);  // visits its 20000 points, all outside
    f.canvas.draw_line(INT_MIN, 1, INT_MIN, 1, 1);
    EXPECT_TRUE(f.painted().empty());
    // The 20000th point of this line is (0, 0); the line stops there.
    f.canvas.draw_line(-19999, 0, 5, 0, 1);
    EXPECT_EQ(f.painted(), (std::set<Point>{{0, 0}}));
    f.canvas.draw_line(9, 1, 9, 1, 2);  // a single point
    EXPECT_EQ(f.at(9, 1), 2u);
}

TEST(RgbCanvas, BlendRect) {
    CanvasFixture f(4, 3);
    // Alpha 0 keeps the old colour but still sets the top byte to 0xFF, so touched pixels can be
    // told from the rest.
    f.canvas.blend_rect(-5, 1, 7, 100, 0x00FF8000u, 0);  // columns 0 and 1, rows 1 and 2
    EXPECT_EQ(f.at(0, 1), 0xFF102030u);
    EXPECT_EQ(f.at(1, 2), 0xFF102030u);
    EXPECT_EQ(f.at(2, 1), CanvasFixture::kBackground);
    EXPECT_EQ(f.at(0, 0), CanvasFixture::kBackground);
    // Here 3 + INT_MAX does not fit in 32 bits, so clipping must not wrap.
    f.canvas.blend_rect(3, 0, INT_MAX, INT_MAX, 0x00FF8000u, 255);
    EXPECT_EQ(f.at(3, 2), 0xFFFF8000u);
    // Over 0x102030 this gives 135, 143 and 151, so the pixel becomes 0xFF878F97.
    f.canvas.blend_rect(2, 0, 1, 1, 0x00FFFFFFu, 128);
    // Each channel: (128 × 255 + 127 × old) / 255, rounded down.
    EXPECT_EQ(f.at(2, 0), 0xFF000000u | ((128 * 255 + 127 * 0x10) / 255) << 16 |
                              ((128 * 255 + 127 * 0x20) / 255) << 8 | (128 * 255 + 127 * 0x30) / 255);
    f.canvas.blend_rect(0, 0, -1, 5, 0, 255);
    EXPECT_EQ(f.at(0, 0), CanvasFixture::kBackground);
}

TEST(RgbCanvas, DrawFrameScaledEnlargesOpaquePixelsAroundTheHotSpot) {
    CanvasFixture f(10, 10);
    ShapeFrame frame;
    frame.width = 2;
    frame.height = 2;
    frame.x_offset = 1;
    frame.y_offset = 0;
    frame.pixels = {20, 255, 255, 21};
    // The offset is enlarged too: 5 - 1 × 2 = 3 across and 2 - 0 × 2 = 2 down.
    f.canvas.draw_frame_scaled(frame, 5, 2, 2);  // top-left corner at (3, 2)
    std::set<Point> expected = {{3, 2}, {4, 2}, {3, 3}, {4, 3}, {5, 4}, {6, 4}, {5, 5}, {6, 5}};
    EXPECT_EQ(f.painted(), expected);
    EXPECT_EQ(f.at(4, 3), f.colour_of(20));
    EXPECT_EQ(f.at(6, 5), f.colour_of(21));

    f.canvas.draw_frame_scaled(frame, 0, 0, 0);
    f.canvas.draw_frame_scaled(frame, INT_MAX, INT_MIN, INT_MAX);  // far outside, no overflow
    // Index 20 would still land at (7, 8), so the unchanged set shows that the whole frame is
    // refused, not just its missing pixel.
    frame.pixels.pop_back();                                       // fewer pixels than its size
    f.canvas.draw_frame_scaled(frame, 8, 8, 1);
    EXPECT_EQ(f.painted(), expected);
}

TEST(RgbCanvas, DrawTextEnlargesGlyphPixels) {
    // A font whose glyph for 'A' is 2 × 2 with two opaque pixels; every other byte has a blank glyph.
    kit::ShapeDesc desc;
    for (int c = 0; c <= 'A'; ++c) desc.frames.push_back({1, 1, 0, 0, {255}});
    desc.frames['A'] = {2, 2, 0, 0, {20, 255, 255, 0}};
    const auto bytes = kit::shape_bytes(desc);
    Shape shape;
    ASSERT_TRUE(shape.parse(bytes));
    Font font;
    font.init(&shape, 4);

    CanvasFixture f(12, 12);
    // The result fits scale × (glyph widths + 2), with the 2 added once: 3 × 4 = 12 here, and -1 ×
    // (2 + 2 + 2) = -6 for "AA" below.
    EXPECT_EQ(f.canvas.draw_text(font, 1, 2, "A", 3), 3 * (2 + 2));
    std::set<Point> expected;
    for (int dy = 0; dy < 3; ++dy) {
        for (int dx = 0; dx < 3; ++dx) {
            expected.insert({1 + dx, 2 + dy});  // index 20 at (0, 0)
            expected.insert({4 + dx, 5 + dy});  // index 0 at (1, 1): drawn, not background
        }
    }
    EXPECT_EQ(f.painted(), expected);
    EXPECT_EQ(f.at(1, 2), f.colour_of(20));
    EXPECT_EQ(f.at(6, 7), f.colour_of(0));

    EXPECT_EQ(f.canvas.draw_text(font, 0, 0, "AA", 0), 0);
    EXPECT_EQ(f.canvas.draw_text(font, 0, 0, "AA", -1), -6);
    EXPECT_EQ(f.painted(), expected);
    EXPECT_EQ(f.canvas.draw_text(font, 0, 0, "A", INT_MAX), INT_MAX);  // held within range
}

// A 3 × 2 canvas needs six pixels and gets five. Drawing must then leave the buffer alone instead
// of running past its end.
TEST(RgbCanvas, TooFewPixelsGiveAnEmptyCanvas) {
    std::vector<std::uint32_t> pixels(5, 7);
    PaletteColours palette{};
    RgbCanvas canvas(pixels, 3, 2, palette);
    EXPECT_EQ(canvas.width(), 0);
    canvas.draw_line(0, 0, 2, 1, 1);
    canvas.blend_rect(0, 0, 3, 2, 1, 255);
    EXPECT_EQ(pixels, std::vector<std::uint32_t>(5, 7));
}

}  // namespace
}  // namespace vr
