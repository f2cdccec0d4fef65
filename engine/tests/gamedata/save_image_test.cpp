#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "samples/byte_writer.h"

namespace vr {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(SaveWriter, WritesLittleEndianInSixteenBitPieces) {
    SaveWriter w;
    w.put_u8(0xAB);
    w.put_u16(0x1234);
    w.put_u32(0x89ABCDEF);
    w.put_u64(0x0102030405060708ull);
    w.put_point(-1, 2, 0x10000);
    w.put_flag(true);
    w.put_tag("WRLD");
    w.put_string("hi");
    w.put_block(Bytes{9});
    w.put_bytes(Bytes{7, 7});

    // Written by hand from the byte layout, independent of the reader.
    Bytes want = kit::ByteWriter()
                     .u8(0xAB)
                     .u16(0x1234)
                     .u32(0x89ABCDEF)
                     .u32(0x05060708)
                     .u32(0x01020304)
                     .u32(0xFFFFFFFF)
                     .u32(2)
                     .u32(0x10000)
                     .u8(1)
                     .text("WRLD")
                     .u32(2)
                     .text("hi")
                     .u32(1)
                     .u8(9)
                     .u8(7)
                     .u8(7)
                     .take();
    EXPECT_EQ(w.bytes(), want);
}

TEST(SaveReader, ReadsBackWhatTheWriterWrote) {
    SaveWriter w;
    w.put_u8(200);
    w.put_flag(false);
    w.put_flag(true);
    w.put_u16(0xBEEF);
    w.put_u32(0xDEADBEEF);
    w.put_u64(0xFEDCBA9876543210ull);
    w.put_point(-5, 70000, -2147483647 - 1);
    w.put_string(std::string("a\0b", 3));
    w.put_block(Bytes{1, 2, 3});
    w.put_string("");
    w.put_tag("END.");

    SaveReader r(w.bytes());
    EXPECT_EQ(r.read_u8(), 200);
    EXPECT_FALSE(r.read_flag());
    EXPECT_TRUE(r.read_flag());
    EXPECT_EQ(r.read_u16(), 0xBEEF);
    EXPECT_EQ(r.read_u32(), 0xDEADBEEFu);
    EXPECT_EQ(r.read_u64(), 0xFEDCBA9876543210ull);
    SavePoint p = r.read_point();
    EXPECT_EQ(p.x, -5);
    EXPECT_EQ(p.y, 70000);
    EXPECT_EQ(p.z, -2147483647 - 1);
    EXPECT_EQ(r.read_string(), std::string("a\0b", 3));
    EXPECT_EQ(r.read_bytes(), (Bytes{1, 2, 3}));
    EXPECT_EQ(r.read_string(), "");
    EXPECT_TRUE(r.peek_tag("END."));
    EXPECT_TRUE(r.expect_tag("END."));
    EXPECT_FALSE(r.bad());
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(SaveReader, ACutValueConsumesTheBytesBeforeTheCutAndSetsTheFlag) {
    Bytes b = {0x34, 0x12, 0x99};
    SaveReader r(b);
    r.read_u16();
    EXPECT_FALSE(r.bad());
    r.read_u32();  // one byte there, three missing
    EXPECT_TRUE(r.bad());
    EXPECT_EQ(r.pos(), 3u);
    EXPECT_EQ(r.read_u8(), 0);
    EXPECT_FALSE(r.read_flag());
    EXPECT_TRUE(r.bad());  // sticky
}

TEST(SaveReader, ReadsGoOnAfterTheFlagIsSet) {
    Bytes b = {5, 6};
    SaveReader r(b);
    r.set_bad();
    EXPECT_EQ(r.read_u8(), 5);
    EXPECT_EQ(r.read_u8(), 6);
    EXPECT_TRUE(r.bad());
}

TEST(SaveReader, LengthPrefixedReadsRefuseWhatDoesNotFit) {
    struct Case {
        const char* name;
        Bytes image;
        std::size_t pos_after;
    };
    const Case cases[] = {
        {"length cut", {3, 0}, 2},
        {"length past the end", {4, 0, 0, 0, 'a', 'b', 'c'}, 4},
        {"huge length", {0xFF, 0xFF, 0xFF, 0xFF, 'a'}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveReader rs(c.image);
        EXPECT_EQ(rs.read_string(), "");
        EXPECT_TRUE(rs.bad());
        EXPECT_EQ(rs.pos(), c.pos_after);
        SaveReader rb(c.image);
        EXPECT_TRUE(rb.read_bytes().empty());
        EXPECT_TRUE(rb.bad());
        EXPECT_EQ(rb.pos(), c.pos_after);
    }
}

TEST(SaveReader, ABlockReadFailsOnceTheReaderIsBad) {
    Bytes b = {1, 0, 0, 0, 'x'};
    SaveReader r(b);
    r.set_bad();
    EXPECT_TRUE(r.read_bytes().empty());
}

TEST(SaveReader, RawReadsTakeExactlyTheBytesOrNothing) {
    Bytes b = {1, 2, 3};
    SaveReader r(b);
    EXPECT_EQ(r.read_raw(2), (Bytes{1, 2}));
    EXPECT_TRUE(r.read_raw(2).empty());
    EXPECT_TRUE(r.bad());
    EXPECT_EQ(r.pos(), 2u);
}

TEST(SaveReader, TagsFollowTheFlag) {
    Bytes b = kit::ByteWriter().text("KERN").text("UCVM").text("OBJ").take();
    SaveReader r(b);
    EXPECT_FALSE(r.peek_tag("UCVM"));
    EXPECT_FALSE(r.expect_tag("UCVM"));  // a mismatch consumes the 4 bytes
    EXPECT_TRUE(r.bad());
    EXPECT_EQ(r.pos(), 4u);
    EXPECT_FALSE(r.peek_tag("UCVM"));    // a bad reader sees no tag
    EXPECT_FALSE(r.expect_tag("UCVM"));  // and fails even a matching one
    EXPECT_EQ(r.pos(), 8u);
    EXPECT_FALSE(r.expect_tag("OBJS"));  // fewer than 4 left: nothing consumed
    EXPECT_EQ(r.pos(), 8u);

    SaveReader short_one(b.data(), 3);
    EXPECT_FALSE(short_one.peek_tag("KERN"));
    EXPECT_FALSE(short_one.bad());  // peeking never sets the flag
}

TEST(SaveReader, CountsAreCheckedAgainstTheBytesLeft) {
    Bytes b(10);
    SaveReader r(b);
    EXPECT_TRUE(r.check_count(2, 5));
    EXPECT_TRUE(r.check_count(0, 100));
    EXPECT_FALSE(r.bad());
    EXPECT_FALSE(r.check_count(3, 4));
    EXPECT_TRUE(r.bad());
    SaveReader wrap(b);
    EXPECT_FALSE(wrap.check_count(0xFFFFFFFFFFFFFFFFull, 2));  // no product that wraps
}

// A run of zero values is passed at once, across whole blocks and the values after them, and stops
// at the first value that is not 0 (even one whose low byte is), at the cap, or before a cut value.
TEST(SaveReader, ZeroValuesArePassedAsARunUpToTheFirstOtherValueOrTheCap) {
    struct Case {
        std::size_t zeros;       // zero values before the tail
        Bytes tail;              // what follows them
        std::size_t most;        // the cap
        std::size_t skipped;     // what the run passes
    };
    const Case cases[] = {
        {0, {1, 0, 0, 0}, 100, 0},
        {3, {0, 1, 0, 0}, 100, 3},          // 256: its low byte is 0
        {64, {}, 1000, 64},                 // one whole block, then the end
        {200, {0, 0, 0, 0x80}, 1000, 200},  // blocks, then single values
        {200, {}, 150, 150},
        {5, {0, 0}, 100, 5},                // a value the end cuts is left
    };
    for (const Case& c : cases) {
        Bytes b(4 * c.zeros, 0);
        b.insert(b.end(), c.tail.begin(), c.tail.end());
        SaveReader r(b);
        EXPECT_EQ(r.skip_zero_u32s(c.most), c.skipped) << c.zeros << " then " << c.tail.size() << " bytes";
        EXPECT_EQ(r.pos(), 4 * c.skipped);
        EXPECT_FALSE(r.bad());
    }
}

}  // namespace
}  // namespace vr
