/*
 * Checks how a Surface8 draws a ShapeFrame: where pixels land, plain or mirrored, what the clip
 * rectangle cuts off, and how the transform, blend and remap tables change the written index. The
 * early tests go through drawn(), which puts one small frame on a background of 9, and compare the
 * whole surface with a grid written out row by row. The later ones attach a mask, pass frames that
 * cannot be drawn, and compare a frame that has opaque runs with the same frame without them, over
 * many combinations of tables, clips and positions.
 */
#include "gamedata/shape.h"
#include "gamedata/surface8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace vr {
namespace {

using Grid = std::vector<std::uint8_t>;

constexpr std::uint8_t T = 255;  // transparent in a frame

// A 4 × 2 frame with its hot spot at (1, 1):
//   1 2 T 3
//   4 T 5 6
ShapeFrame sample_frame() {
    // Drawn unmirrored at (2, 1), column j lands on 2 - 1 + j and row i on 1 - 1 + i, so the frame
    // covers columns 1 to 4 of rows 0 and 1. The empty lists at the end leave it without opaque
    // runs.
    return ShapeFrame{4, 2, 1, 1, {1, 2, T, 3, 4, T, 5, 6}, {}, {}};
}

// Copies the indices out, so the result outlives a temporary surface such as the one drawn()
// returns.
Grid pixels_of(const Surface8& s) {
    return Grid(s.pixels().begin(), s.pixels().end());
}

// A 6 × 3 surface of index 9 with the sample frame drawn at (2, 1).
Surface8 drawn(bool mirrored, const XformTables* xform = nullptr, const BlendTable* blend = nullptr,
               const RemapTable* remap = nullptr, ClipRect clip = {0, 0, 6, 3}) {
    Surface8 s(6, 3);
    // No pixel of the sample frame is 9, so in a draw without tables a 9 in the result means the
    // pixel was left alone.
    s.fill(9);
    // ClipRect holds edges, with x1 and y1 one past the last pixel, while set_clip takes a corner
    // and a size: {1, 0, 3, 1} becomes corner (1, 0), width 2, height 1.
    s.set_clip(clip.x0, clip.y0, clip.x1 - clip.x0, clip.y1 - clip.y0);
    s.draw_frame(sample_frame(), 2, 1, mirrored, xform, blend, remap);
    return s;
}

TEST(Surface8Draw, PlainAndMirrored) {
    // Frame row 1 2 T 3 goes to columns 1 to 4 of the top row, and the T in column 3 leaves the
    // background showing. The third row lies below the frame and keeps its 9s.
    EXPECT_EQ(pixels_of(drawn(false)), (Grid{
                                           9,
                                           1,
                                           2,
                                           9,
                                           3,
                                           9,  //
                                           9,
                                           4,
                                           9,
                                           5,
                                           6,
                                           9,  //
                                           9,
                                           9,
                                           9,
                                           9,
                                           9,
                                           9,
                                       }));
    // Mirrored about the hot spot: column j lands on 2 + 1 - j.
    EXPECT_EQ(pixels_of(drawn(true)), (Grid{
                                          3,
                                          9,
                                          2,
                                          1,
                                          9,
                                          9,  //
                                          6,
                                          5,
                                          9,
                                          4,
                                          9,
                                          9,  //
                                          9,
                                          9,
                                          9,
                                          9,
                                          9,
                                          9,
                                      }));
    // The clip keeps columns 1 and 2 of row 0. Mirrored, those receive T and 2, so a single pixel
    // changes; the mirrored position must be worked out from the hot spot and not from the clip's
    // edge.
    EXPECT_EQ(pixels_of(drawn(true, nullptr, nullptr, nullptr, {1, 0, 3, 1})), (Grid{
                                                                                   9,
                                                                                   9,
                                                                                   2,
                                                                                   9,
                                                                                   9,
                                                                                   9,  //
                                                                                   9,
                                                                                   9,
                                                                                   9,
                                                                                   9,
                                                                                   9,
                                                                                   9,  //
                                                                                   9,
                                                                                   9,
                                                                                   9,
                                                                                   9,
                                                                                   9,
                                                                                   9,
                                                                               }));
}

// Table 1 is looked up by the frame's colour. A value v below 8 sends the pixel through table v +
// 1, which is looked up by the index already on the surface, so the frame's own colour does not
// reach the result.
TEST(Surface8Draw, TranslucentThroughTheTransformTables) {
    XformTables x;
    // In table 1 the 0xFF means drawn unchanged. In the other tables it is a marker: a look-up
    // through the wrong one would put 255 in the picture.
    for (auto& table : x.tables) table.fill(0xFF);
    x.tables[1][2] = 2;  // colour 2 is drawn through table 3
    // The smallest value that leaves a colour opaque, next to the 7 below, which is the largest
    // that picks a table.
    x.tables[1][3] = 8;  // 8 or more: drawn unchanged
    x.tables[1][4] = 7;  // through table 8
    // The result depends on the background, so this shows that the surface's index is the one
    // looked up: 9 gives 109, where the frame's 2 would give 102.
    for (int d = 0; d < 256; ++d) x.tables[3][d] = static_cast<std::uint8_t>(d + 100);
    x.tables[8].fill(200);
    EXPECT_EQ(pixels_of(drawn(false, &x)), (Grid{
                                               9,
                                               1,
                                               109,
                                               9,
                                               3,
                                               9,  //
                                               9,
                                               200,
                                               9,
                                               5,
                                               6,
                                               9,  //
                                               9,
                                               9,
                                               9,
                                               9,
                                               9,
                                               9,
                                           }));
    // Mirroring moves the translucent pixels with the rest: 109 stays in column 2, since 3 - 1 is
    // 2, and the 200 moves from column 1 to column 3.
    EXPECT_EQ(pixels_of(drawn(true, &x)), (Grid{
                                              3,
                                              9,
                                              109,
                                              1,
                                              9,
                                              9,  //
                                              6,
                                              5,
                                              9,
                                              200,
                                              9,
                                              9,  //
                                              9,
                                              9,
                                              9,
                                              9,
                                              9,
                                              9,
                                          }));
}

// Fixes the order of the steps: transparency is tested first, then the colour is remapped, then
// the remapped colour is blended with the background.
TEST(Surface8Draw, RemapThenBlend) {
    RemapTable remap;
    // Starts from the identity, so the entries changed below are the ones that can show.
    for (int i = 0; i < 256; ++i) remap[i] = static_cast<std::uint8_t>(i);
    remap[1] = 7;
    remap[T] = 8;  // never reached: transparency is tested before the remap
    EXPECT_EQ(pixels_of(drawn(false, nullptr, nullptr, &remap)), (Grid{
                                                                     9,
                                                                     7,
                                                                     2,
                                                                     9,
                                                                     3,
                                                                     9,  //
                                                                     9,
                                                                     4,
                                                                     9,
                                                                     5,
                                                                     6,
                                                                     9,  //
                                                                     9,
                                                                     9,
                                                                     9,
                                                                     9,
                                                                     9,
                                                                     9,
                                                                 }));
    // The table has an entry for each pair of indices, 65536 in all, so it is kept on the heap and
    // not in the test's stack frame.
    auto blend = std::make_unique<BlendTable>();
    // The source colour picks the row of 256 and the background the place in it. Sums above 255
    // wrap, but none in this picture gets that far.
    for (int s = 0; s < 256; ++s)
        for (int d = 0; d < 256; ++d) (*blend)[s * 256 + d] = static_cast<std::uint8_t>(s + d);
    // Colour 1 becomes 7 and then 7 + 9 = 16. Blending before the remap would give 1 + 9 = 10,
    // which the remap leaves at 10. Transparent pixels keep a plain 9, as they skip both steps.
    EXPECT_EQ(pixels_of(drawn(false, nullptr, blend.get(), &remap)), (Grid{
                                                                         9,
                                                                         16,
                                                                         11,
                                                                         9,
                                                                         12,
                                                                         9,  //
                                                                         9,
                                                                         13,
                                                                         9,
                                                                         14,
                                                                         15,
                                                                         9,  //
                                                                         9,
                                                                         9,
                                                                         9,
                                                                         9,
                                                                         9,
                                                                         9,
                                                                     }));
}

TEST(Surface8Draw, CoveredColumnsMaskAndBadFrames) {
    Surface8 s(200, 1);
    std::vector<std::uint8_t> mask(200, 0);
    // The surface writes into this vector's storage from here on, so the vector must stay alive
    // and must not be resized while the surface draws.
    s.attach_mask(mask);
    // Every pixel has index 1, the same value the mask gets where something is drawn, so mask and
    // picture can be compared directly.
    ShapeFrame wide{10, 1, 3, 0, Grid(10, 1), {}, {}};
    // Draws the frame at column 100 and returns the first and last columns it changed. The mask
    // has to be cleared by hand, as fill() does not touch it.
    auto covered = [&](bool mirrored) {
        s.fill(0);
        std::fill(mask.begin(), mask.end(), 0);
        s.draw_frame(wide, 100, 0, mirrored);
        std::vector<int> cols;
        for (int x = 0; x < 200; ++x)
            if (s.at(x, 0)) cols.push_back(x);
        EXPECT_EQ(std::vector<std::uint8_t>(mask.begin(), mask.end()), pixels_of(s));
        return std::pair{cols.front(), cols.back()};
    };
    // Column j lands on 100 + 3 - j, so j = 0 gives 103 and j = 9 gives 94.
    EXPECT_EQ(covered(true), (std::pair{94, 103}));
    // Column j lands on 100 - 3 + j, from 97 to 106. The two ranges differ because the hot spot is
    // not in the middle of the frame.
    EXPECT_EQ(covered(false), (std::pair{97, 106}));

    s.fill(0);
    const auto big = std::numeric_limits<std::int32_t>::max();
    // Each of these must leave the surface unchanged. Grid(9, 1) is nine pixels of index 1, while
    // Grid{1} is a single pixel.
    const ShapeFrame bad[] = {
        {10, 1, 3, 0, Grid(9, 1), {}, {}},                                     // fewer pixels than its size
        {0, 1, 0, 0, {}, {}, {}},                                              // empty
        {1, 1, std::numeric_limits<std::int32_t>::min(), 0, Grid{1}, {}, {}},  // offsets far outside
        {1, 1, 0, -big, Grid{1}, {}, {}},
    };
    for (const auto& f : bad) {
        // At this position the third frame's column is 2147483647 + 2147483648 = 4294967295, which
        // does not fit in 32 signed bits, so the position needs wider arithmetic.
        s.draw_frame(f, big, 0, false);
        // Here the short frame would reach columns 0 to 8 of the surface, so it has to be refused
        // for its pixel count and not for its position.
        s.draw_frame(f, 5, 0, true);
    }
    EXPECT_EQ(pixels_of(s), Grid(200, 0));
}

TEST(Surface8Draw, RunsDrawWhatPixelByPixelDraws) {
    // A frame with scattered transparent pixels and long opaque stretches, drawn with and without its
    // runs, with every choice of tables, mirrored or not, cut by the clip rectangle on every side.
    std::mt19937 random(11);
    ShapeFrame by_pixel{37, 9, 20, 4, Grid(37 * 9), {}, {}};
    // About a third of the pixels are transparent. The rest are taken modulo 255, which gives 0 to
    // 254, so T cannot turn up among them by chance.
    for (std::uint8_t& p : by_pixel.pixels)
        p = random() % 3 == 0 ? T : static_cast<std::uint8_t>(random() % 255);
    // Pixels 40 to 73 are columns 3 to 36 of row 1, an opaque stretch of 34 that reaches the row's
    // right edge; pixel 74 starts row 2.
    for (std::size_t i = 40; i < 75; ++i) by_pixel.pixels[i] = static_cast<std::uint8_t>(i);
    // Copied before the runs are found, so by_pixel stays without them and the two frames differ
    // in nothing else.
    ShapeFrame by_run = by_pixel;
    find_opaque_runs(by_run);
    // Without any runs the comparisons below would set two equal frames against each other and
    // prove nothing.
    ASSERT_FALSE(by_run.runs.empty());

    XformTables xform{};
    // Colours modulo 11 give 0 to 10, so the frame mixes translucent colours with ones drawn
    // unchanged. Colour 13 gives 2 and goes through table 3, which turns a background of 10 into
    // 30.
    for (int i = 0; i < 256; ++i) {
        xform.tables[1][i] = static_cast<std::uint8_t>(i % 11);
        for (int k = 2; k < 9; ++k) xform.tables[k][i] = static_cast<std::uint8_t>(i * k);
    }
    auto blend = std::make_unique<BlendTable>();
    for (int s = 0; s < 256; ++s)
        for (int d = 0; d < 256; ++d) (*blend)[s * 256 + d] = static_cast<std::uint8_t>(s ^ d);
    RemapTable remap;
    // Colour 0 becomes 255, the transparent index, and 255 becomes 0, so testing for transparency
    // after the remap in one of the two ways would show as a difference.
    for (int i = 0; i < 256; ++i) remap[i] = static_cast<std::uint8_t>(255 - i);

    // The whole surface, a window inside it, a single corner pixel and a single column; the narrow
    // ones cut runs down to one pixel.
    const ClipRect clips[] = {{0, 0, 50, 20}, {13, 3, 30, 9}, {0, 0, 1, 1}, {22, 0, 23, 20}};
    // With the hot spot at (20, 4), the first place fits exactly at the top left, columns 0 to 36
    // from row 0. The others hang over an edge in at least one direction: (-5, 15) starts at
    // column -25, and (30, -3) at row -7.
    const std::int32_t places[][2] = {{20, 4}, {8, 10}, {45, 2}, {-5, 15}, {30, -3}};
    // The bits choose the tables: 1 the remap, 2 the transform, 4 the blend. All eight
    // combinations are drawn, including none and all three.
    for (int tables = 0; tables < 8; ++tables) {
        for (const bool mirrored : {false, true}) {
            for (const ClipRect& clip : clips) {
                for (const auto& at : places) {
                    const auto draw = [&](const ShapeFrame& frame) {
                        Surface8 s(50, 20);
                        Grid mask(50 * 20, 0);
                        s.attach_mask(mask);
                        // A varied background: neighbours in a row differ, so a translucent or
                        // blended pixel that read the wrong place would be noticed.
                        for (std::size_t i = 0; i < s.pixels().size(); ++i)
                            s.pixels()[i] = static_cast<std::uint8_t>(i * 7);
                        s.set_clip(clip.x0, clip.y0, clip.x1 - clip.x0, clip.y1 - clip.y0);
                        s.draw_frame(frame, at[0], at[1], mirrored, tables & 2 ? &xform : nullptr,
                                     tables & 4 ? blend.get() : nullptr, tables & 1 ? &remap : nullptr);
                        // The mask is appended to the picture, so one comparison covers both.
                        Grid both = pixels_of(s);
                        both.insert(both.end(), mask.begin(), mask.end());
                        return both;
                    };
                    ASSERT_EQ(draw(by_run), draw(by_pixel))
                        << "tables " << tables << " mirrored " << mirrored << " clip " << clip.x0 << ","
                        << clip.y0 << " at " << at[0] << "," << at[1];
                }
            }
        }
    }
}

}  // namespace
}  // namespace vr
