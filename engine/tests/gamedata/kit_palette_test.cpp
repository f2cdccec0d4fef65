/*
 * Checks the bytes of the palette and transform writers against offsets worked out by hand. Values
 * are set at both ends of the data, so a wrong stride or header size shows up as a shifted byte.
 */
#include <gtest/gtest.h>

#include <vector>

#include "samples/palette_writer.h"

namespace vr::kit {
namespace {

TEST(KitPalette, HeaderThenRgbTriplesAsGiven) {
    PaletteDesc desc;
    desc.header = {'a', 'b', 'c', 'd'};
    desc.colours[0] = {1, 2, 3};
    desc.colours[255] = {0x3F, 0x40, 0xFF};  // bytes go out unmasked
    Bytes b = palette_bytes(desc);
    ASSERT_EQ(b.size(), 772u);  // 4 + 256 × 3
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 7), (Bytes{'a', 'b', 'c', 'd', 1, 2, 3}));
    EXPECT_EQ(Bytes(b.begin() + 769, b.end()), (Bytes{0x3F, 0x40, 0xFF}));  // colour 255 at 4 + 255 × 3
}

// Table t, index i lies at 144 + 256 × t + i, so table 8, index 255 is at 144 + 2303, the last
// byte of entry 0.
TEST(KitXformPal, NineTablesInEntryZeroAnd32BytesInEntryOne) {
    XformPalDesc desc;
    desc.tables[1][0] = 0xFF;
    desc.tables[8][255] = 7;
    Bytes b = xformpal_bytes(desc);
    ASSERT_EQ(b.size(), 2480u);  // 128 header + 2 rows + 2304 + 32
    EXPECT_EQ(b[84], 2);
    Bytes table = {
        0x90, 0x00, 0, 0, 0x00, 0x09, 0, 0,  // entry 0 at 144, 2304 bytes
        0x90, 0x09, 0, 0, 0x20, 0x00, 0, 0,  // entry 1 at 2448, 32 bytes
    };
    EXPECT_EQ(Bytes(b.begin() + 128, b.begin() + 144), table);
    EXPECT_EQ(b[144 + 256], 0xFF);  // table 1, index 0
    EXPECT_EQ(b[144 + 2303], 7);    // table 8, index 255
}

}  // namespace
}  // namespace vr::kit
