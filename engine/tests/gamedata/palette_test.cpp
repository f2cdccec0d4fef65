/*
 * Checks the reading of palettes and transform tables, the colour transforms built from
 * fixed-point rows, and the search for the nearest palette colour. Input files are built by hand
 * in memory. The refused ones are parsed into an object that already holds a marker value, so a
 * parse that fails but still writes would show. The searches fill the palette with a distant grey
 * and place a few near colours, so the winner is known.
 */
#include "gamedata/palette.h"
#include "gamedata/palette_transform.h"

#include "hand_fixtures.h"
#include "samples/byte_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vr {
namespace {

TEST(Palette, KeepsSixBitsAndScalesToEight) {
    // 4 header bytes (not read), then {r, g, b} per colour.
    kit::ByteWriter w;
    w.u32(0xFFFFFFFF);
    w.u8(0xFF).u8(0x40).u8(31);  // colour 0: 63, 0, 31
    w.u8(32).u8(62).u8(1);       // colour 1
    w.fill(254 * 3, 0x3F);
    ASSERT_EQ(w.size(), 772u);
    auto file = w.take();

    Palette pal;
    ASSERT_TRUE(pal.parse(file));
    EXPECT_EQ(pal.colours6[0], (Rgb{63, 0, 31}));
    // Scaling is value × 255 / 63 with the fraction dropped: 31 gives 125, 32 gives 129 and 62
    // gives 250.
    EXPECT_EQ(pal.colours8[0], (Rgb{255, 0, 125}));
    EXPECT_EQ(pal.colours8[1], (Rgb{129, 250, 4}));
    EXPECT_EQ(pal.colours8[255], (Rgb{255, 255, 255}));

    file.pop_back();  // 771 bytes: refused, the palette unchanged
    Palette damaged;
    damaged.colours8[0] = {1, 2, 3};
    EXPECT_FALSE(damaged.parse(file));
    EXPECT_EQ(damaged.colours8[0], (Rgb{1, 2, 3}));
}

using hand::flex_of;

std::vector<std::uint8_t> table_bytes(std::size_t n) {
    std::vector<std::uint8_t> b(n);
    // Index j of table t holds (t + j) mod 256, so table 8, index 255 holds 263 - 256 = 7. Using i
    // alone would make the nine tables alike and hide a mix-up between them.
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i / 256 + i);
    return b;
}

TEST(XformTables, ReadsNineTablesFromEntryZero) {
    XformTables x;
    // Entry 0 is ten bytes longer than the nine tables need, and the surplus is accepted.
    ASSERT_TRUE(x.parse(flex_of({table_bytes(2304 + 10), std::vector<std::uint8_t>(32)})));
    EXPECT_EQ(x.tables[0][5], 5);
    EXPECT_EQ(x.tables[8][255], static_cast<std::uint8_t>(8 + 8 * 256 + 255));

    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
    };
    std::vector<Case> bad = {
        {"entry 1 of 31 bytes", flex_of({table_bytes(2304), std::vector<std::uint8_t>(31)})},
        {"entry 0 of 2303 bytes", flex_of({table_bytes(2303), std::vector<std::uint8_t>(32)})},
        {"no entry 1", flex_of({table_bytes(2304)})},
        {"not a Flex", std::vector<std::uint8_t>(100, 0x1A)},
    };
    for (auto& c : bad) {
        XformTables t;
        t.tables[0][0] = 77;
        EXPECT_FALSE(t.parse(std::move(c.file))) << c.name;
        EXPECT_EQ(t.tables[0][0], 77) << c.name;
    }
}

TEST(PaletteTransform, BuiltTransforms) {
    struct Case {
        unsigned type;
        Rgb in;
        Rgb out;
    };
    const Case cases[] = {
        {0, {10, 20, 30}, {10, 20, 30}},
        {7, {10, 20, 30}, {10, 20, 30}},
        {1, {255, 0, 0}, {95, 95, 95}},  // 255 * 768 / 2048 = 95.6
        {2, {200, 100, 50}, {0, 100, 50}},
        {3, {0, 0, 0}, {47, 47, 47}},           // 384 * 255 / 2048 = 47.8, toward zero
        {4, {0, 0, 200}, {60, 6, 100}},         // red: (200 * 128 + 384 * 255) / 2048
        {5, {255, 0, 0}, {255, 0, 0}},          // red clamped high, green and blue clamped at 0
        {5, {100, 100, 100}, {100, 100, 100}},  // each row sums to 2048
        {5, {0, 255, 0}, {0, 255, 0}},          // a negative red sum gives 0, not a wrapped value
        {6, {1, 2, 3}, {3, 1, 2}},
    };
    for (const Case& c : cases) {
        PaletteTransform t;
        t.build(c.type);
        EXPECT_EQ(t.apply(c.in), c.out) << "type " << c.type;
    }

    PaletteTransform rebuilt;
    // Building type 0 after type 5 has to clear the earlier coefficients, or leftovers would tint
    // later colours.
    rebuilt.build(5);
    rebuilt.build(0);
    EXPECT_EQ(rebuilt.coefficients, PaletteTransform{}.coefficients);
}

TEST(Palette, NearestIndexSkipsReservedColoursAndHonoursTableOne) {
    PaletteColours pal{};
    for (auto& c : pal) c = {200, 200, 200};
    pal[3] = {10, 10, 10};   // exact, but reserved
    pal[40] = {12, 10, 10};  // tie between 40 and 41: lowest wins
    pal[41] = {10, 12, 10};
    pal[90] = {10, 10, 13};
    EXPECT_EQ(nearest_palette_index(pal, {10, 10, 10}, nullptr), 40);
    // With these weights, blue off by 3 costs less than red or green off by 2, so 90 beats 40 and
    // 41.
    EXPECT_EQ(nearest_palette_index(pal, {10, 10, 10}, nullptr, {10, 10, 1}), 90);  // blue counts least

    XformTables x;
    x.tables[1].fill(0);
    x.tables[1][41] = 0xFF;
    x.tables[1][200] = 0xFF;
    // Index 40 is just as close but has 0 in table 1, so the choice falls on 41, the nearer of the
    // two marked 0xFF.
    EXPECT_EQ(nearest_palette_index(pal, {10, 10, 10}, &x), 41);
}

TEST(Palette, NearestIndexStaysInsideItsRange) {
    PaletteColours pal{};
    for (auto& c : pal) c = {200, 200, 200};
    pal[255] = {10, 10, 10};
    pal[254] = {30, 10, 10};
    pal[16] = {10, 10, 40};
    EXPECT_EQ(nearest_palette_index(pal, {10, 10, 10}, nullptr, {}, kDrawableIndices), 255);
    // Index 255 is outside this range, so 254, off by 20 in red, wins over 16, off by 30 in blue.
    EXPECT_EQ(nearest_palette_index(pal, {10, 10, 10}, nullptr, {}, kOpaquePictureIndices), 254);

    XformTables x;
    x.tables[1].fill(0);
    x.tables[1][255] = 0xFF;  // the only colour table 1 allows lies outside the range: the first index
    EXPECT_EQ(nearest_palette_index(pal, {10, 10, 10}, &x, {}, kOpaquePictureIndices), 16);
    EXPECT_EQ(nearest_palette_index(pal, {10, 10, 10}, &x, {}, IndexRange{100, 120}), 100);
}

}  // namespace
}  // namespace vr
