#include "gamedata/font.h"
#include "gamedata/shape.h"
#include "gamedata/text_layout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "samples/shape_writer.h"

namespace vr {
namespace {

using Lines = std::vector<std::string>;

// A font shape of 128 glyphs, 10 pixels high with the hot spot on row 8, glyph n in colour n. Widths:
// 3, except ' ' 2, 'W' 6 and 'i' 1. Glyph 0 is 6 high with its hot spot on row 9, and glyph 127 is
// damaged (an unknown encoding), so it has no glyph.
struct TestFont {
    kit::Bytes bytes;
    Shape shape;
    Font font;

    explicit TestFont(std::int32_t font_number) {
        kit::ShapeDesc desc;
        for (int n = 0; n < 128; ++n) {
            const std::int32_t w = n == ' ' ? 2 : n == 'W' ? 6 : n == 'i' ? 1 : 3;
            const std::int32_t h = n == 0 ? 6 : 10;
            desc.frames.push_back(
                {w, h, 0, n == 0 ? 9 : 8, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h), n)});
        }
        bytes = kit::shape_bytes(desc);
        const std::size_t entry = 6 + 6 * 127;  // frame 127's u24 offset in the frame table
        const std::size_t frame = bytes[entry] | bytes[entry + 1] << 8 | bytes[entry + 2] << 16;
        bytes[frame + 8] = 2;
        EXPECT_TRUE(shape.parse(bytes));
        font.init(&shape, font_number);
    }
};

TEST(Font, MetricsFromTheShape) {
    TestFont t(0);
    EXPECT_EQ(t.font.height(), 10);
    EXPECT_EQ(t.font.y_offset(), 9);
    EXPECT_EQ(t.font.glyph_width('W'), 6);
    EXPECT_EQ(t.font.glyph_width(127), 7);  // does not decode
    EXPECT_EQ(t.font.glyph_width(200), 7);  // past the frame count
    EXPECT_EQ(t.font.text_width("Wi a"), 6 + 1 + 2 + 3);
    const std::pair<std::int32_t, std::int32_t> adjustments[] = {{0, -1}, {4, 0},  {9, 0},
                                                                 {10, 4}, {11, 4}, {12, -1}};
    for (auto [number, adjustment] : adjustments) {
        EXPECT_EQ(TestFont(number).font.line_adjustment(), adjustment) << number;
    }
    // The glyphs decode on first use: a copy taken before, first asked for one glyph, measures alike.
    TestFont unused(0);
    const Font copy = unused.font;
    EXPECT_EQ(copy.glyph_width('i'), 1);
    EXPECT_EQ(copy.height(), 10);
    EXPECT_EQ(copy.y_offset(), 9);
    EXPECT_EQ(copy.line_spacing(), 9);
}

TEST(Font, DrawsGlyphsOneAfterAnother) {
    // Glyph 1: 2 × 2 in colour 1, glyph 2: 1 × 2 with its top transparent; byte 5 has no glyph.
    kit::ShapeDesc desc;
    desc.frames = {{1, 1, 0, 0, {0}}, {2, 2, 0, 1, {1, 1, 1, 1}}, {1, 2, 0, 1, {kit::kTransparent, 2}}};
    auto bytes = kit::shape_bytes(desc);
    Shape shape;
    ASSERT_TRUE(shape.parse(bytes));
    Font font;
    font.init(&shape, 0);
    Surface8 s(14, 2);
    s.fill(9);
    RemapTable remap;
    for (int i = 0; i < 256; ++i) remap[i] = static_cast<std::uint8_t>(i);
    remap[2] = 7;
    EXPECT_EQ(font.draw_text(s, 0, 1, std::string("\1\2\5\1", 4), &remap), 12);
    const std::vector<std::uint8_t> expected = {
        1, 1, 9, 9, 9, 9, 9, 9, 9, 9, 1, 1, 9, 9,  //
        1, 1, 7, 9, 9, 9, 9, 9, 9, 9, 1, 1, 9, 9,
    };
    EXPECT_EQ(std::vector<std::uint8_t>(s.pixels().begin(), s.pixels().end()), expected);
}

// A golden layout: wrapping, blanks from "^" and "%", "~", "*" and newline breaks, page height.
TEST(TextLayout, GoldenPagesOfAText) {
    TestFont t(0);  // line spacing 10 - 1: three lines make 28 pixels
    const std::string text =
        "Welcome, ^traveller!~Thou art%far from home.*Beware the  night\nand its beasts.";
    auto pages = layout_text(t.font, text, 40, 30, true);
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(pages[0].lines, (Lines{"Welcome,", "traveller!", "Thou art    far"}));
    EXPECT_EQ(pages[1].lines, (Lines{"from home."}));
    EXPECT_EQ(pages[2].lines, (Lines{"Beware the", "night", "and its"}));
    EXPECT_EQ(pages[3].lines, (Lines{"beasts."}));
    const std::int32_t lengths[] = {34, 11, 26, 7};  // the first page ends where "from" begins
    const std::int32_t widths[] = {40, 29, 29, 21};
    const std::int32_t heights[] = {28, 10, 28, 10};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(pages[i].length, lengths[i]) << i;
        EXPECT_EQ(pages[i].width, widths[i]) << i;
        EXPECT_EQ(pages[i].height, heights[i]) << i;
    }
}

TEST(TextLayout, PageLimitBelowTheFontHeightGivesOneLineAPage) {
    TestFont t(0);
    auto pages = layout_text(t.font, "aa~bb", 40, 5, false);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].lines, Lines{"aa"});
    EXPECT_EQ(pages[0].length, 3);
    EXPECT_EQ(pages[1].lines, Lines{"bb"});
}

}  // namespace
}  // namespace vr
