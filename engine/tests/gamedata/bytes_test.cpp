/*
 * Checks that reading past the end of a byte buffer, or testing a range against its size, fails
 * cleanly instead of wrapping.
 */
#include "gamedata/bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace vr {
namespace {

TEST(Bytes, DecodesLittleEndianAndStopsAtTheEnd) {
    std::vector<std::uint8_t> b = {0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xFF};
    ByteReader r(b);
    EXPECT_EQ(r.u16(), 0x1234);
    EXPECT_EQ(r.u32(), 0x12345678u);
    EXPECT_FALSE(r.bad());
    EXPECT_EQ(r.u16(), 0);  // one byte left: refused, not half-read
    EXPECT_TRUE(r.bad());
    // The refusal also gives up the unread byte, so nothing is left.
    EXPECT_EQ(r.left(), 0u);
}

TEST(Bytes, FitsDoesNotWrap) {
    constexpr auto max = std::numeric_limits<std::uint32_t>::max();
    EXPECT_TRUE(fits(0, 10, 10));
    EXPECT_FALSE(fits(1, 10, 10));
    // An offset past the end fails even for zero bytes.
    EXPECT_FALSE(fits(11, 0, 10));
    EXPECT_FALSE(fits(max, max, 100));  // would wrap in 32 bits
}

}  // namespace
}  // namespace vr
