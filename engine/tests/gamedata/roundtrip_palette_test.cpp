// Palettes and transform tables written by the test kit read back through the engine's readers.
#include <gtest/gtest.h>

#include <random>

#include "gamedata/palette.h"
#include "samples/palette_writer.h"

namespace vr {
namespace {

// Red and green each run through all 256 byte values, and so does blue because 7 is odd. Colour
// 200 is written as {200, 55, 120} and reads back as {8, 55, 56}.
TEST(RoundTripPalette, EveryChannelByteReadsAsItsLowSixBits) {
    kit::PaletteDesc desc;
    for (int i = 0; i < 256; ++i)
        desc.colours[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                           static_cast<std::uint8_t>(i * 7)};
    Palette palette;
    ASSERT_TRUE(palette.parse(kit::palette_bytes(desc)));
    for (int i = 0; i < 256; ++i) {
        const auto& c = desc.colours[i];
        EXPECT_EQ(palette.colours6[i],
                  (Rgb{static_cast<std::uint8_t>(c.r & 0x3F), static_cast<std::uint8_t>(c.g & 0x3F),
                       static_cast<std::uint8_t>(c.b & 0x3F)}))
            << "colour " << i;
    }
}

TEST(RoundTripXformPal, TablesComeBackAndAShortSecondEntryIsRefused) {
    std::mt19937 rng(2);
    kit::XformPalDesc desc;
    for (auto& table : desc.tables)
        for (auto& b : table) b = static_cast<std::uint8_t>(rng());
    XformTables tables;
    ASSERT_TRUE(tables.parse(kit::xformpal_bytes(desc)));
    EXPECT_EQ(tables.tables, desc.tables);

    // The tables stay as they were in the load that succeeded, so the shortened entry is the one
    // difference that can cause the refusal. A new XformTables keeps the earlier result out of the
    // check.
    desc.entry1.resize(31);
    XformTables refused;
    EXPECT_FALSE(refused.parse(kit::xformpal_bytes(desc)));
}

}  // namespace
}  // namespace vr
