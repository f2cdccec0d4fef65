// Flex archives written by the test kit read back through the engine's readers.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "gamedata/flex.h"
#include "samples/flex_writer.h"

namespace vr {
namespace {

using kit::Bytes;

TEST(RoundTripFlex, EntriesComeBackByNumberWithEmptyOnesEmpty) {
    std::mt19937 rng(1);
    kit::FlexDesc desc;
    for (std::size_t n = 0; n < 40; ++n) {
        // About a third of the entries are made empty on purpose and the rest hold up to 299
        // bytes. Empty ones must keep their place, or the later numbers would shift.
        Bytes entry(rng() % 3 == 0 ? 0 : rng() % 300);
        for (auto& b : entry) b = static_cast<std::uint8_t>(rng());
        desc.set(n, entry);
    }
    Flex flex;
    ASSERT_TRUE(flex.parse(kit::flex_bytes(desc))) << flex.error();
    ASSERT_EQ(flex.count(), 40u);
    for (std::uint32_t n = 0; n < 40; ++n) {
        auto got = flex.entry(n);
        EXPECT_EQ(Bytes(got.begin(), got.end()), desc.entries[n]) << "entry " << n;
        if (desc.entries[n].empty()) {
            // An empty entry is expected to have a null data pointer, not just a size of zero.
            EXPECT_EQ(got.data(), nullptr) << "entry " << n;
        }
    }
}

TEST(RoundTripFlex, TitlesUpTo81CharactersParse) {
    for (std::size_t len : {0, 1, 81}) {
        Flex flex;
        EXPECT_TRUE(flex.parse(kit::flex_bytes({std::string(len, 'x'), {{1}}})))
            << len << ": " << flex.error();
    }
    // With 82 characters no 0x1A byte is left after the title, and the reader needs at least one.
    // Comparing the error text shows that the title, not the missing entries, caused the refusal.
    Flex flex;
    EXPECT_FALSE(flex.parse(kit::flex_bytes({std::string(82, 'x'), {}})));
    EXPECT_EQ(flex.error(), "no 0x1A padding in the title");
}

}  // namespace
}  // namespace vr
