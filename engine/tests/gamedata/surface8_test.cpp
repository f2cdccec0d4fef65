/*
 * Checks the parts of Surface8 other than frame drawing: resizing, the clip rectangle, filled
 * rectangles with their mask, and conversion to ARGB. It then checks the two helpers that avoid
 * repeated conversion. ColourTable keeps the 256 converted colours until the palette or transform
 * changes, and KeptColours remembers the last picture so that unchanged rows can be left as they
 * are. The KeptColours test runs its steps on one picture, so each step depends on the ones before
 * it.
 */
#include "gamedata/surface8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace vr {
namespace {

TEST(Surface8, ResizeZeroFillsAndClipsToTheWholeSurface) {
    Surface8 s;
    EXPECT_EQ(s.width(), 0);
    EXPECT_EQ(s.clip(), (ClipRect{0, 0, 0, 0}));
    ASSERT_TRUE(s.resize(4, 3));
    s.fill(9);
    // A clip smaller than the surface, so that the reset by the next resize can be seen.
    s.set_clip(1, 1, 1, 1);
    ASSERT_TRUE(s.resize(4, 3));  // same size: storage reused, still zeroed
    EXPECT_EQ(s.clip(), (ClipRect{0, 0, 4, 3}));
    EXPECT_EQ(std::vector<std::uint8_t>(s.pixels().begin(), s.pixels().end()),
              std::vector<std::uint8_t>(12, 0));
}

TEST(Surface8, ResizeRefusesNegativeAndAbsurdSizes) {
    Surface8 s(2, 2);
    std::string error;
    EXPECT_FALSE(s.resize(-1, 5, &error));
    EXPECT_EQ(error, "negative picture size: -1 x 5");
    const auto big = std::numeric_limits<std::int32_t>::max();
    // The true product is about 4.6e18, but its low 32 bits are 1, which would pass for a
    // one-pixel picture.
    EXPECT_FALSE(s.resize(big, big, &error));  // would wrap in 32 bits
    EXPECT_EQ(error, "picture too large: 2147483647 x 2147483647");
    EXPECT_FALSE(s.resize(70000, 70000));
    EXPECT_EQ(s.width(), 2);  // a refused size leaves the surface as it was
    EXPECT_EQ(s.pixels().size(), 4u);
    // The constructor has no way to return a refusal, so it leaves an empty 0 x 0 surface.
    Surface8 refused(-3, 3);
    EXPECT_EQ(refused.width(), 0);
    EXPECT_TRUE(refused.pixels().empty());
}

TEST(Surface8, ClipIsHeldInsideTheSurface) {
    Surface8 s(10, 10);
    s.set_clip(-5, -5, 20, 20);
    EXPECT_EQ(s.clip(), (ClipRect{0, 0, 10, 10}));
    // x plus width exceeds 32 bits here. Both x edges are held to 10, which makes an empty clip,
    // while y keeps its range of 2 to 5.
    s.set_clip(std::numeric_limits<std::int32_t>::max(), 2, std::numeric_limits<std::int32_t>::max(), 3);
    EXPECT_EQ(s.clip(), (ClipRect{10, 2, 10, 5}));
}

TEST(Surface8, FillRectIsCutToTheClipAndMarksTheMask) {
    Surface8 s(5, 4);
    std::vector<std::uint8_t> mask(20, 0);
    s.attach_mask(mask);
    s.set_clip(1, 1, 3, 2);
    // The clip covers columns 1 to 3 and rows 1 to 2, and the rectangle columns 0 to 2 and rows 0
    // to 9, so columns 1 and 2 of those two rows are filled.
    s.fill_rect(0, 0, 3, 10, 7);
    s.fill_rect(0, 0, -1, 10, 8);  // negative width: nothing
    const std::vector<std::uint8_t> expected = {
        0, 0, 0, 0, 0,  //
        0, 7, 7, 0, 0,  //
        0, 7, 7, 0, 0,  //
        0, 0, 0, 0, 0,
    };
    EXPECT_EQ(std::vector<std::uint8_t>(s.pixels().begin(), s.pixels().end()), expected);
    // The mask gets 1 wherever a pixel was written, whatever the colour.
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(mask[i], expected[i] ? 1 : 0) << i;

    s.fill(3);  // whole surface, mask untouched
    EXPECT_EQ(s.at(0, 0), 3);
    EXPECT_EQ(mask[0], 0);

    std::vector<std::uint8_t> small(4, 0);  // a plane smaller than the surface is never written
    s.attach_mask(small);
    s.fill_rect(0, 0, 5, 4, 1);
    EXPECT_EQ(small, std::vector<std::uint8_t>(4, 0));
}

}  // namespace
}  // namespace vr

namespace vr {
namespace {

TEST(Surface8, ConvertsThroughThePaletteAndTransform) {
    Surface8 s(3, 1);
    s.fill_rect(1, 0, 1, 1, 1);
    s.fill_rect(2, 0, 1, 1, 2);
    PaletteColours p{};
    p[1] = {0x10, 0x20, 0x30};
    p[2] = {0xFF, 0x80, 0x01};
    // Wrong in both length and content, so the conversion has to resize it to the surface's three
    // pixels and overwrite what it held.
    std::vector<std::uint32_t> out(99, 7);
    s.to_argb(p, PaletteTransform{}, out);
    EXPECT_EQ(out, (std::vector<std::uint32_t>{0xFF000000, 0xFF102030, 0xFFFF8001}));
    PaletteTransform no_red;
    // Mode 2 takes out red and leaves green and blue: 0xFF8001 becomes 0x008001. Alpha stays 0xFF.
    no_red.build(2);
    s.to_argb(p, no_red, out);
    EXPECT_EQ(out, (std::vector<std::uint32_t>{0xFF000000, 0xFF002030, 0xFF008001}));
}

}  // namespace
TEST(ColourTable, IsMadeAgainOnlyWhenThePaletteOrTheTransformChanges) {
    PaletteColours palette{};
    palette[1] = {200, 100, 50};
    ColourTable table;
    const PaletteTransform plain;
    EXPECT_EQ(table.colours(palette, plain)[1], 0xFFC86432u);
    // Read after the first call, since it is colours() that makes the table and moves the version
    // on.
    const std::uint64_t first = table.version();
    table.colours(palette, plain);
    EXPECT_EQ(table.version(), first) << "the same palette and transform";
    PaletteTransform grey;
    grey.build(1);
    EXPECT_EQ(table.colours(palette, grey), argb_colours(palette, grey));
    EXPECT_NE(table.version(), first);
    // Changed in place, so the table has to compare the palette's contents; its address is the
    // same as before.
    palette[1] = {0, 0, 0};
    EXPECT_EQ(table.colours(palette, grey)[1], 0xFF000000u) << "a changed palette";
}

// Pictures made one after another through the kept colours hold the plain look-up's colours, and a
// row is reported made only when something in it changed.
TEST(KeptColours, EachPictureShowsItsIndicesWhateverChangedSince) {
    constexpr std::int32_t w = 37, h = 3;  // rows of one 32-index block and a tail of 5
    ArgbColours colours{};
    // The factor is odd, so all 256 colours differ in their low 24 bits and a wrong index shows as
    // a wrong colour.
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 0x010203u);
    std::vector<std::uint8_t> indices(w * h);
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>(i * 7);
    KeptColours kept;
    std::vector<std::uint32_t> out;
    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<bool> rows_made;
    };
    // The steps must stay in this order, as rows_made is relative to the picture before. No pixel
    // holds index 5 when colours[5] changes, yet all rows are made again: a changed colour table
    // counts as a whole.
    const std::vector<Step> steps = {
        {"the first picture", [] {}, {true, true, true}},
        {"the same picture", [] {}, {false, false, false}},
        {"a tail index", [&] { indices[w + 36] = 1; }, {false, true, false}},
        {"an index in a block", [&] { indices[2 * w + 3] = 2; }, {false, false, true}},
        {"the last index of a block", [&] { indices[31] = 3; }, {true, false, false}},
        {"other colours", [&] { colours[5] = 0xFF123456u; }, {true, true, true}},
        {"pixels written by someone else",
         [&] {
             // The indices are still the same, so comparing them cannot reveal that the pixels
             // were overwritten; forget() is what makes the rows be written again.
             std::fill(out.begin(), out.end(), 0u);
             kept.forget();
         },
         {true, true, true}},
    };
    for (const Step& step : steps) {
        step.change();
        kept.begin(colours, w, h, out.empty() ? nullptr : out.data());
        if (out.empty()) {
            // The first picture: made whole through `make`, which sizes the pixels.
            kept.make(colours, indices, w, h, out);
        } else {
            // A row reported as not made is not written, so out must still hold the previous
            // picture for the comparison below to succeed.
            for (std::int32_t y = 0; y < h; ++y)
                EXPECT_EQ(kept.make_row(y, indices.data() + y * w, out.data() + y * w), step.rows_made[y])
                    << step.what << ", row " << y;
        }
        std::vector<std::uint32_t> plain(indices.size());
        look_up_colours(colours, indices.data(), plain.data(), plain.size());
        EXPECT_EQ(out, plain) << step.what;
    }
    // Noting a row says whether the caller must make it; a picture of another size makes all.
    kept.begin(colours, w, h, out.data());
    // The last step already recorded this row with the same indices and colours.
    EXPECT_FALSE(kept.note_row(0, indices.data()));
    indices[0] ^= 1;
    EXPECT_TRUE(kept.note_row(0, indices.data()));
    // Row 0 was noted just above and has not changed since, so the new height alone makes the next
    // call return true.
    kept.begin(colours, w, h - 1, out.data());
    EXPECT_TRUE(kept.note_row(0, indices.data()));
}

}  // namespace vr
