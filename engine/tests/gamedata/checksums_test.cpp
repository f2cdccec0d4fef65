/*
 * Compares the SHA-1 and CRC-32 functions with known digests, using short texts, empty input and
 * generated byte runs that reach the edges of the hash's 64-byte blocks.
 */
#include "gamedata/checksums.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vr {
namespace {

std::vector<std::uint8_t> bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

// The values start again at 0 after 255, so 256 bytes hold each value once.
std::vector<std::uint8_t> counting(std::size_t n) {
    std::vector<std::uint8_t> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(i);
    return out;
}

TEST(Checksums, Sha1MatchesPublishedVectors) {
    EXPECT_EQ(sha1_hex(bytes_of("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(sha1_hex({}), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(sha1_hex(bytes_of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    // A long input runs through many blocks.
    EXPECT_EQ(sha1_hex(std::vector<std::uint8_t>(1000000, 'a')), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

// Padding adds one byte and an 8-byte length. 55 + 9 = 64 just fills a block, while 56 spills into
// a second; 119 and 120 repeat this one block later.
TEST(Checksums, Sha1PaddingAtBlockBoundaries) {
    // Lengths around 56 and 64 bytes decide whether the length goes into one final block or two.
    const std::pair<std::size_t, const char*> cases[] = {
        {55, "8ae2d46729cfe68ff927af5eec9c7d1b66d65ac2"},  {56, "636e2ec698dac903498e648bd2f3af641d3c88cb"},
        {63, "6d942da0c4392b123528f2905c713a3ce28364bd"},  {64, "c6138d514ffa2135bfce0ed0b8fac65669917ec7"},
        {65, "69bd728ad6e13cd76ff19751fde427b00e395746"},  {119, "41c89d06001bab4ab78736b44efe7ce18ce6ae08"},
        {120, "d3dbd653bd8597b7475321b60a36891278e6a04a"},
    };
    for (const auto& [length, digest] : cases) EXPECT_EQ(sha1_hex(counting(length)), digest) << length;
}

TEST(Checksums, Crc32MatchesTheStandardCheckValue) {
    EXPECT_EQ(crc32(bytes_of("123456789")), 0xCBF43926u);
    EXPECT_EQ(crc32(counting(256)), 0x29058C73u);
    EXPECT_EQ(crc32({}), 0u);
}

}  // namespace
}  // namespace vr
