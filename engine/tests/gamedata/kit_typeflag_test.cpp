/*
 * Checks how a shape's type flags are packed into eight-byte records and how those records form
 * the table file. Fields are set on a description, turned into one record and compared byte by
 * byte. The table writer then places records by shape number, and the file on disk must match the
 * bytes in memory.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "samples/temp_dir.h"
#include "samples/typeflag_writer.h"

namespace vr::kit {
namespace {

TEST(KitTypeFlags, FieldsLandInTheirBitsAndNibbles) {
    TypeFlagDesc mixed;
    mixed.solid = true;
    mixed.roof = true;
    mixed.family = 6;
    mixed.equip_slot = 3;
    mixed.footprint_x = 2;
    mixed.footprint_y = 1;
    mixed.footprint_z = 4;
    mixed.anim_type = 1;
    mixed.anim_param = 2;
    mixed.anim_speed = 3;
    mixed.explosive = true;
    mixed.weight = 10;
    mixed.volume = 20;
    // The extra bits are merged with the named fields of the same byte: 0x40 joins solid's 0x02 to
    // give 0x42.
    mixed.extra_bits[0] = 0x40;  // the second blocking class, which has no field
    EXPECT_EQ(typeflag_record(mixed),
              (std::array<std::uint8_t, 8>{0x42,  // solid (bit 1) | bit 6
                                           0x64,  // roof (bit 2) | family 6 << 4
                                           0x23,  // equip slot 3 | footprint x 2 << 4
                                           0x41,  // footprint y 1 | footprint z 4 << 4
                                           0x21,  // anim type 1 | anim param 2 << 4
                                           0x23,  // anim speed 3 | explosive (bit 5)
                                           10, 20}));

    TypeFlagDesc flags;
    // Only single-bit fields are set here, so the bits in the expected record match these nine
    // names one for one.
    flags.fixed = flags.solid = flags.land = flags.occludes = flags.noisy = true;
    flags.draw = flags.roof = flags.translucent = true;
    flags.editor = true;
    EXPECT_EQ(typeflag_record(flags), (std::array<std::uint8_t, 8>{0x9B,  // bits 0, 1, 3, 4, 7
                                                                   0x0D,  // bits 0, 2, 3
                                                                   0, 0, 0,
                                                                   0x10,  // editor (bit 4)
                                                                   0, 0}));
}

TEST(KitTypeFlags, TableIsRecordsBackToBack) {
    TypeFlagDesc heavy;
    heavy.weight = 0xFE;
    TypeFlagsDesc desc;
    desc.set(2, heavy);  // shapes 0 and 1 get zero records
    Bytes b = typeflag_bytes(desc);
    ASSERT_EQ(b.size(), 24u);
    // Record 2 starts at 2 × 8 = 16 and its weight is six bytes in, so the 22 bytes before it stay
    // zero.
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 22), Bytes(22, 0));
    EXPECT_EQ(b[22], 0xFE);  // record 2, byte 6

    TempDir dir;
    EXPECT_EQ(read_file(write_typeflags(dir, desc)), b);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "STATIC/TYPEFLAG.DAT"));
}

TEST(KitTypeFlags, NibbleOverflowIsRefused) {
    TypeFlagDesc bad;
    // Family has four bits of a byte it shares with other flags, so 15 is the largest that fits;
    // 16 must throw.
    bad.family = 16;
    EXPECT_THROW(typeflag_record(bad), std::invalid_argument);
}

}  // namespace
}  // namespace vr::kit
