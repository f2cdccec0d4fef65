// Type-flag tables written by the test kit read back through the engine's readers.
#include <gtest/gtest.h>

#include <random>

#include "gamedata/fix_switches.h"
#include "gamedata/type_flags.h"
#include "samples/typeflag_writer.h"

namespace vr {
namespace {

TEST(RoundTripTypeFlags, EveryFieldComesBack) {
    std::mt19937 rng(3);
    // Values cover the full four-bit range, 0 to 15, and each must come back unchanged, so a field
    // that spills into its neighbour shows up.
    auto nib = [&] { return static_cast<std::uint8_t>(rng() % 16); };
    auto flag = [&] { return rng() % 2 == 1; };
    kit::TypeFlagsDesc desc;
    // The first corrected shape is 459, so the result here does not depend on how the fix switches
    // are set.
    for (int n = 0; n < 300; ++n) {  // below the corrected shapes, so both copies agree
        kit::TypeFlagDesc r;
        r.fixed = flag(), r.solid = flag(), r.land = flag(), r.occludes = flag(), r.noisy = flag();
        r.draw = flag(), r.roof = flag(), r.translucent = flag(), r.editor = flag(), r.explosive = flag();
        r.family = nib(), r.equip_slot = nib(), r.footprint_x = nib(), r.footprint_y = nib();
        r.footprint_z = nib(), r.anim_type = nib(), r.anim_param = nib(), r.anim_speed = nib();
        r.weight = static_cast<std::uint8_t>(rng()), r.volume = static_cast<std::uint8_t>(rng());
        // The mask 0x64 lets through bits 2, 5 and 6 of the first byte. Bit 6 is read back below
        // through bit(), as it has no named accessor there.
        r.extra_bits[0] = static_cast<std::uint8_t>(rng() & 0x64);  // the bits without a field
        desc.records.push_back(r);
    }
    TypeFlags flags;
    ASSERT_TRUE(flags.load(kit::typeflag_bytes(desc)));
    // The loader must report just the records written, without filling the table up to a fixed
    // size.
    ASSERT_EQ(flags.size(), 300u);
    for (std::uint32_t n = 0; n < 300; ++n) {
        const auto& want = desc.records[n];
        const auto& got = flags.lookup(n);
        SCOPED_TRACE(n);
        EXPECT_EQ(got.fixed(), want.fixed);
        EXPECT_EQ(got.solid(), want.solid);
        EXPECT_EQ(got.land(), want.land);
        EXPECT_EQ(got.occludes(), want.occludes);
        EXPECT_EQ(got.noisy(), want.noisy);
        EXPECT_EQ(got.draw(), want.draw);
        EXPECT_EQ(got.roof(), want.roof);
        EXPECT_EQ(got.translucent(), want.translucent);
        EXPECT_EQ(got.family(), want.family);
        EXPECT_EQ(got.equip_slot(), want.equip_slot);
        EXPECT_EQ(got.footprint_x(), want.footprint_x);
        EXPECT_EQ(got.footprint_y(), want.footprint_y);
        EXPECT_EQ(got.footprint_z(), want.footprint_z);
        EXPECT_EQ(got.anim_type(), want.anim_type);
        EXPECT_EQ(got.anim_param(), want.anim_param);
        EXPECT_EQ(got.anim_speed(), want.anim_speed);
        EXPECT_EQ(got.editor(), want.editor);
        EXPECT_EQ(got.explosive(), want.explosive);
        EXPECT_EQ(got.weight(), want.weight);
        EXPECT_EQ(got.volume(), want.volume);
        EXPECT_EQ(got.bit(6), (want.extra_bits[0] & 0x40) != 0);
    }
}

TEST(RoundTripTypeFlags, CorrectedShapesLoseSolidOnlyWhileFixesAreOn) {
    kit::TypeFlagsDesc desc;
    kit::TypeFlagDesc solid;
    solid.solid = true;
    // The range takes in one shape on either side of the corrected ones, 459 to 464, so a limit
    // that is off by one fails.
    for (std::size_t n = 458; n <= 465; ++n) desc.set(n, solid);
    TypeFlags flags;
    ASSERT_TRUE(flags.load(kit::typeflag_bytes(desc)));
    ScopedFixSwitches keep;
    // The same loaded table has to give both answers without being loaded again, so the correction
    // must be chosen at lookup and must not overwrite the stored flag.
    fix_switches().bug_fixes = true;
    // Shapes 458 and 465 stay solid, while 459 to 464 do not.
    for (std::uint32_t n = 458; n <= 465; ++n) EXPECT_EQ(flags.lookup(n).solid(), n < 459 || n > 464) << n;
    fix_switches().bug_fixes = false;
    // With the fixes off, each shape shows the solid flag as written.
    for (std::uint32_t n = 458; n <= 465; ++n) EXPECT_TRUE(flags.lookup(n).solid()) << n;
}

}  // namespace
}  // namespace vr
