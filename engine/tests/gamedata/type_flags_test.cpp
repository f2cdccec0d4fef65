#include "gamedata/type_flags.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gamedata/fix_switches.h"
#include "samples/byte_writer.h"

namespace vr {
namespace {

// A table of `count` records, each 8 bytes; every record has `solid` (byte 0 bit 1) and `land` (bit 3)
// set and its weight byte (6) holding the shape number's low byte, so records can be told apart.
std::vector<std::uint8_t> solid_table(std::uint32_t count) {
    kit::ByteWriter w;
    for (std::uint32_t s = 0; s < count; ++s) {
        w.u8(0x0A).u8(0).u8(0).u8(0).u8(0).u8(0).u8(s & 0xFF).u8(0);
    }
    return w.take();
}

TEST(TypeFlags, LoadsWholeRecordsAndRefusesLessThanOne) {
    TypeFlags tf;
    EXPECT_FALSE(tf.load(std::vector<std::uint8_t>(7, 0xFF)));
    EXPECT_EQ(tf.size(), 0u);

    std::vector<std::uint8_t> fifteen(15, 0xFF);  // one record and 7 stray bytes
    ASSERT_TRUE(tf.load(fifteen));
    EXPECT_EQ(tf.size(), 1u);
    EXPECT_EQ(tf.lookup(0).weight(), 0xFF);
    EXPECT_EQ(tf.lookup(1).bytes, TypeFlagRecord{}.bytes);  // the stray bytes are no record

    EXPECT_FALSE(tf.load(std::vector<std::uint8_t>(3, 0)));
    EXPECT_EQ(tf.size(), 1u);  // a refused file keeps the table
}

TEST(TypeFlags, ReadsEveryFieldFromItsBits) {
    kit::ByteWriter w;
    w.u8(0b1001'1011)  // fixed, solid, land, occludes, noisy; bits 2, 5, 6 clear
        .u8(0x7D)      // draw (bit 0), roof (bit 2), translucent (bit 3); family 7
        .u8(0x25)      // equip slot 5, footprint x 2
        .u8(0x31)      // footprint y 1, footprint z 3
        .u8(0x94)      // anim type 4, anim param 9
        .u8(0xA6)      // anim speed 6; editor (bit 4) clear, explosive (bit 5) set; bit 7 set
        .u8(200)       // weight
        .u8(17);       // volume
    TypeFlags tf;
    ASSERT_TRUE(tf.load(w.data()));
    const auto& r = tf.lookup(0);
    EXPECT_TRUE(r.fixed());
    EXPECT_TRUE(r.solid());
    EXPECT_TRUE(r.land());
    EXPECT_TRUE(r.occludes());
    EXPECT_TRUE(r.noisy());
    EXPECT_TRUE(r.draw());
    EXPECT_TRUE(r.roof());
    EXPECT_TRUE(r.translucent());
    EXPECT_EQ(r.family(), 7);
    EXPECT_EQ(r.equip_slot(), 5);
    EXPECT_EQ(r.footprint_x(), 2);
    EXPECT_EQ(r.footprint_y(), 1);
    EXPECT_EQ(r.footprint_z(), 3);
    EXPECT_EQ(r.anim_type(), 4);
    EXPECT_EQ(r.anim_param(), 9);
    EXPECT_EQ(r.anim_speed(), 6);
    EXPECT_FALSE(r.editor());
    EXPECT_TRUE(r.explosive());
    EXPECT_EQ(r.weight(), 200);
    EXPECT_EQ(r.volume(), 17);
    // byte 0, low nibble of byte 1 (0xD), high nibble of byte 5 (0xA)
    EXPECT_EQ(r.shape_flags(), 0xAD9B);

    // Footprint: x 2 × 32, y 1 × 32, z 3 × 8; a flipped item exchanges x and y.
    Footprint plain = r.footprint(Flipped::no);
    EXPECT_EQ(plain.x, 64);
    EXPECT_EQ(plain.y, 32);
    EXPECT_EQ(plain.z, 24);
    Footprint flipped = r.footprint(Flipped::yes);
    EXPECT_EQ(flipped.x, 32);
    EXPECT_EQ(flipped.y, 64);
    EXPECT_EQ(flipped.z, 24);

    // The scripts' bit query: bit n is bit n % 8 of byte n / 8.
    EXPECT_FALSE(r.bit(2));   // byte 0 bit 2
    EXPECT_TRUE(r.bit(4));    // byte 0 bit 4
    EXPECT_TRUE(r.bit(13));   // byte 1 bit 5 (0x7D)
    EXPECT_FALSE(r.bit(9));   // byte 1 bit 1
    EXPECT_TRUE(r.bit(60));   // byte 7 bit 4 (17 = 0x11)
    EXPECT_FALSE(r.bit(63));  // byte 7 bit 7
    EXPECT_FALSE(r.bit(64));  // past the record
    EXPECT_FALSE(r.bit(0xFFFFFFFFu));
}

TEST(TypeFlags, CorrectedRecordsFollowTheSwitchAtEveryLookup) {
    ScopedFixSwitches keep;
    TypeFlags tf;
    ASSERT_TRUE(tf.load(solid_table(2048)));

    fix_switches().bug_fixes = true;
    for (std::uint32_t s = 459; s <= 464; ++s) {
        EXPECT_FALSE(tf.lookup(s).solid()) << s;
        EXPECT_TRUE(tf.lookup(s).land()) << s;  // only `solid` is cleared
    }
    EXPECT_TRUE(tf.lookup(458).solid());
    EXPECT_TRUE(tf.lookup(465).solid());

    fix_switches().bug_fixes = false;
    for (std::uint32_t s = 459; s <= 464; ++s) EXPECT_TRUE(tf.lookup(s).solid()) << s;

    // Data that differs from the copy the corrections were written for keeps its own records.
    fix_switches().bug_fixes = true;
    tf.set_fixes_off(true);
    for (std::uint32_t s = 459; s <= 464; ++s) EXPECT_TRUE(tf.lookup(s).solid()) << s;
    tf.set_fixes_off(false);
    EXPECT_FALSE(tf.lookup(459).solid());
}

TEST(TypeFlags, ShortTableGetsOnlyTheFixesItHolds) {
    ScopedFixSwitches keep;
    fix_switches().bug_fixes = true;
    TypeFlags tf;
    ASSERT_TRUE(tf.load(solid_table(460)));
    EXPECT_EQ(tf.size(), 460u);
    EXPECT_FALSE(tf.lookup(459).solid());
    EXPECT_TRUE(tf.lookup(458).solid());
    EXPECT_FALSE(tf.lookup(460).solid());  // past the table: the zero record
}

TEST(TypeFlags, PastTheTableIsTheZeroRecordWhateverTheSwitch) {
    ScopedFixSwitches keep;
    TypeFlags tf;
    ASSERT_TRUE(tf.load(solid_table(2048)));
    for (bool on : {true, false}) {
        fix_switches().bug_fixes = on;
        EXPECT_EQ(tf.lookup(2047).weight(), 0xFF);
        EXPECT_TRUE(tf.lookup(2047).solid());
        EXPECT_EQ(tf.lookup(2048).bytes, TypeFlagRecord{}.bytes);
        EXPECT_EQ(tf.lookup(0xFFFFFFFFu).bytes, TypeFlagRecord{}.bytes);
    }
}

TEST(TypeFlags, SetRecordGrowsWithZeroRecordsAndReappliesTheFixes) {
    ScopedFixSwitches keep;
    fix_switches().bug_fixes = true;
    TypeFlags tf;
    ASSERT_TRUE(tf.load(solid_table(10)));

    // A new shape beyond the corrected range, copied from a shape that has a record.
    TypeFlagRecord copied = tf.lookup(3);
    ASSERT_TRUE(tf.set_record(2050, copied));
    EXPECT_EQ(tf.size(), 2051u);
    EXPECT_EQ(tf.lookup(2050).weight(), 3);
    EXPECT_EQ(tf.lookup(1000).bytes, TypeFlagRecord{}.bytes);  // the gap is zero records

    // The grown table now holds 459: its correction applies to the written record.
    ASSERT_TRUE(tf.set_record(459, copied));
    EXPECT_FALSE(tf.lookup(459).solid());
    fix_switches().bug_fixes = false;
    EXPECT_TRUE(tf.lookup(459).solid());

    EXPECT_FALSE(tf.set_record(shape_number_limit, copied));
    EXPECT_EQ(tf.size(), 2051u);
}

}  // namespace
}  // namespace vr
