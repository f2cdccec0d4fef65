// The sample game's fonts as a reader sees them: every font's alphabet drawn on the backgrounds its
// texts meet (the dark world, the stone of windows and the paper of the menu book), pinned as a picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "gamedata/font.h"
#include "gamedata/palette.h"
#include "gamedata/png_file.h"
#include "gamedata/shape_archive.h"
#include "gamedata/surface8.h"
#include "kit/golden.h"
#include "samples/sample_art.h"
#include "samples/sample_game.h"
#include "samples/temp_dir.h"

namespace vr {
namespace {

// The picture test gives each entry its own row, so adding or removing one changes the height of
// the pinned picture.
const char* const kLines[] = {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz",
                              "0123456789 .,:;!?'\"()-+/*=%&@#<>[]_~", "New creatures, New Dialogue"};

// Encodes the sample game's fonts and palette to file bytes and reads them back through the
// engine's own loaders, so the tests draw what those loaders produce. The checks in the
// constructor are non-fatal: after a failed load the test still runs on.
struct SampleFonts {
    SampleFonts() {
        const kit::SampleGameDesc g = kit::sample_game();
        std::string error;
        EXPECT_TRUE(archive.load(kit::shape_archive_bytes(g.fonts), error)) << error;
        Palette p;
        EXPECT_TRUE(p.parse(kit::palette_bytes(g.palette))) << "palette";
        colours = p.colours8;
        // Shape n of the archive becomes font n. The shapes belong to the archive, which is
        // declared before the fonts and so is destroyed after them.
        for (std::uint32_t n = 0; n < kit::sample::font_count; ++n) fonts[n].init(archive.shape(n), static_cast<std::int32_t>(n));
    }
    ShapeArchive archive;
    PaletteColours colours{};
    Font fonts[kit::sample::font_count];
};

// Each glyph's pixels differ from every other's: no two letters can be taken for each other.
TEST(SampleFonts, EveryPrintableGlyphIsDrawnAndDistinct) {
    SampleFonts s;
    const Font& font = s.fonts[0];
    std::set<std::vector<std::uint8_t>> seen;
    // Codes 33 to 126 are the 94 visible ASCII characters; the space is left out.
    for (int c = 33; c < 127; ++c) {
        // A fresh surface for each glyph, drawn at the same spot, so two pixel sets are equal only
        // when the glyphs look the same.
        Surface8 surface(16, 16);
        font.draw_text(surface, 2, 2 + font.y_offset(), std::string(1, static_cast<char>(c)));
        std::vector<std::uint8_t> pixels(surface.pixels().begin(), surface.pixels().end());
        EXPECT_TRUE(seen.insert(pixels).second) << "glyph '" << static_cast<char>(c) << "' repeats another";
    }
}

TEST(SampleFonts, AlphabetsOnTheirBackgroundsAsAPicture) {
    SampleFonts s;
    // One background per column, left to right; the count must match the 3 in the width and in the
    // loop below.
    const std::uint8_t backs[] = {kit::colour(kit::Ramp::system, 0), kit::colour(kit::Ramp::stone, 7),
                                  kit::colour(kit::Ramp::gold, 9)};
    constexpr std::int32_t column = 200, line = 10;
    // With four lines of text a block is 4 * 10 + 4 = 44 pixels high, one block per font.
    const std::int32_t block = line * static_cast<std::int32_t>(std::size(kLines)) + 4;
    const std::int32_t w = column * 3, h = block * static_cast<std::int32_t>(kit::sample::font_count);
    Surface8 surface(w, h);
    for (std::int32_t b = 0; b < 3; ++b) {
        // The fill comes before the text, which it would otherwise cover.
        surface.fill_rect(b * column, 0, column, h, backs[b]);
        for (std::uint32_t n = 0; n < kit::sample::font_count; ++n) {
            const Font& font = s.fonts[n];
            for (std::size_t i = 0; i < std::size(kLines); ++i)
                font.draw_text(surface, b * column + 3,
                               static_cast<std::int32_t>(n) * block + 2 + static_cast<std::int32_t>(i) * line +
                                   font.y_offset(),
                               kLines[i]);
        }
    }
    std::vector<std::uint32_t> rgb;
    for (std::uint8_t p : surface.pixels()) {
        const Rgb& c = s.colours[p];
        // Packs a colour as 0xRRGGBB: r 1, g 2, b 3 gives 0x010203.
        rgb.push_back(static_cast<std::uint32_t>(c.r) << 16 | static_cast<std::uint32_t>(c.g) << 8 | c.b);
    }
    // Holds the picture, so it must stay in scope until the comparison is done.
    kit::TempDir dir;
    const std::string shot = (dir.path() / "fonts.png").string();
    std::string error;
    ASSERT_TRUE(write_png(shot, rgb, w, h, 1, &error)) << error;
    kit::expect_golden(shot, "sample_fonts");
}

}  // namespace
}  // namespace vr
