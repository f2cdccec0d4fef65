// The random stream, its seeding, the weighted pick and the piece box.
#include <gtest/gtest.h>

#include <cmath>

#include "editor/dresser/dress_random.h"

namespace vr {
namespace {

// The published SplitMix64 step, written out on its own.
std::uint64_t published_splitmix64(std::uint64_t& state) {
    // The state advances before it is mixed, so the first output already depends on the seed plus
    // one step. It is passed by reference, which lets repeated calls walk along the sequence.
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

TEST(SplitMix64, DrawsTheUpperHalfOfThePublishedGenerator) {
    // The largest seed makes the very first addition wrap around, which unsigned arithmetic
    // defines.
    for (const std::uint64_t seed : {0ULL, 1ULL, 0x123456789ABCDEFULL, ~0ULL}) {
        SplitMix64 stream(seed);
        std::uint64_t state = seed;
        for (int n = 0; n < 5; ++n)
            EXPECT_EQ(stream.next_u32(), static_cast<std::uint32_t>(published_splitmix64(state) >> 32))
                << seed;
    }
    // The first draw of seed 0 comes from state 0x3C6EF372FE94F82A; this is its published output.
    std::uint64_t state = 0x3C6EF372FE94F82AULL - 0x9E3779B97F4A7C15ULL;
    // One draw adds the step constant once, so seed 0 ends exactly at that constant. A stream
    // seeded with it carries on from there and ends at twice the constant, cut to 64 bits.
    SplitMix64 zero(0);
    zero.next_u32();
    EXPECT_EQ(zero.state(), 0x9E3779B97F4A7C15ULL);
    SplitMix64 second(0x9E3779B97F4A7C15ULL);
    EXPECT_EQ(second.next_u32(), static_cast<std::uint32_t>(published_splitmix64(state) >> 32));
    EXPECT_EQ(second.state(), 0x3C6EF372FE94F82AULL);
    // The seed 0's first output of the published generator: 0xE220A8397B1DCDAF.
    EXPECT_EQ(SplitMix64(0).next_u32(), 0xE220A839u);
}

TEST(SplitMix64, UnitDrawsLieInZeroToOne) {
    // Two streams with one seed stay in step only if each unit draw uses exactly one 32-bit draw.
    // The largest, 4294967295 / 4294967296, is still below 1, and a double holds it exactly.
    SplitMix64 a(7), b(7);
    for (int n = 0; n < 100; ++n) {
        const double u = a.next_unit();
        EXPECT_GE(u, 0.0);
        EXPECT_LT(u, 1.0);
        EXPECT_EQ(u, b.next_u32() / 4294967296.0);
    }
}

TEST(StreamSeed, FollowsTheMixingRule) {
    // The rule written out separately: the seed starts the hash, then salt, a and b are folded in
    // one after the other. Each fold multiplies, so the order of the values matters, and overflow
    // wraps.
    const auto expected = [](std::uint32_t seed, std::uint64_t salt, std::uint64_t a, std::uint64_t b) {
        std::uint64_t h = (std::uint64_t{seed} ^ 0x14650FB0739D0383ULL) * 0x100000001B3ULL;
        for (const std::uint64_t v : {salt, a, b}) h = (h ^ (h >> 29) ^ v) * 0x100000001B3ULL;
        return h ^ (h >> 29);
    };
    EXPECT_EQ(stream_seed(1, 1, 2, 3), expected(1, 1, 2, 3));
    EXPECT_EQ(stream_seed(0xFFFFFFFF, 8, 0, 0), expected(0xFFFFFFFF, 8, 0, 0));
    // Swapping a and b, changing the salt or changing the seed must each give another stream.
    // Otherwise separate decisions would repeat the same draws.
    EXPECT_NE(stream_seed(1, 1, 2, 3), stream_seed(1, 1, 3, 2));
    EXPECT_NE(stream_seed(1, 1, 2, 3), stream_seed(1, 2, 2, 3));
    EXPECT_NE(stream_seed(1, 1, 2, 3), stream_seed(2, 1, 2, 3));
}

// How often each of two pieces is picked over many streams.
double share_of_first(const PieceList& pieces, const KitPiece* previous) {
    // Every draw uses its own seeded stream, so the share is the same on each run. With 20000
    // draws the spread around 0.5 is about 0.0035, well inside the tolerance of 0.02 used below.
    int first = 0;
    const int draws = 20000;
    for (int s = 0; s < draws; ++s) {
        SplitMix64 rng(stream_seed(1, 1, static_cast<std::uint64_t>(s), 0));
        const std::optional<KitPiece> pick =
            weighted_pick(pieces.data(), pieces.data() + pieces.size(), rng, previous);
        if (pick && *pick == pieces[0]) ++first;
    }
    return static_cast<double>(first) / draws;
}

TEST(WeightedPick, EmptyListsAndSingleDraws) {
    SplitMix64 rng(5);
    const PieceList none;
    // An empty list gives no piece and takes no draw, so the stream's state stays at 5.
    EXPECT_FALSE(weighted_pick(none.data(), none.data(), rng, nullptr));
    EXPECT_EQ(rng.state(), 5u);

    const struct {
        PieceList pieces;
        std::size_t expected_index;  // for the stream below
    } cases[] = {
        // All weights 0 or below (or not numbers): uniform by the draw modulo the count.
        {{{1, 0, 0.0}, {2, 0, -3.0}, {3, 0, std::nan("")}}, 0},
        {{{1, 0, 1.0}}, 0},
    };
    // Even a list with one piece uses up a draw, so later picks from the same stream do not depend
    // on how long this list was.
    for (const auto& c : cases) {
        SplitMix64 stream(42), copy(42);
        const std::optional<KitPiece> pick =
            weighted_pick(c.pieces.data(), c.pieces.data() + c.pieces.size(), stream, nullptr);
        ASSERT_TRUE(pick);
        copy.next_u32();
        EXPECT_EQ(stream.state(), copy.state());  // exactly one draw
    }
    // With no usable weight the pick falls back to the draw modulo 3, so a negative or non-number
    // weight cannot spoil a sum.
    const PieceList zero = {{1, 0, 0.0}, {2, 0, -3.0}, {3, 0, std::nan("")}};
    SplitMix64 stream(42), copy(42);
    EXPECT_EQ(*weighted_pick(zero.data(), zero.data() + 3, stream, nullptr), zero[copy.next_u32() % 3]);
}

TEST(WeightedPick, RepeatsOfThePreviousPieceWeighATenth) {
    const PieceList pair = {{1, 0, 1.0}, {2, 0, 1.0}};
    EXPECT_NEAR(share_of_first(pair, nullptr), 0.5, 0.02);
    const KitPiece previous{2, 0, 9.0};  // only shape and frame count
    // The second piece repeats the previous one and drops from 1.0 to 0.1, which leaves the first
    // with 1 / 1.1, about 0.91. The weight of 9.0 in previous plays no part.
    EXPECT_NEAR(share_of_first(pair, &previous), 1 / 1.1, 0.02);
    // A repeat is less likely but not forbidden, so the only piece in the list is still picked.
    const PieceList single = {{2, 0, 1.0}};
    SplitMix64 rng(3);
    EXPECT_EQ(*weighted_pick(single.data(), single.data() + 1, rng, &previous), single[0]);
    // Weights count in proportion.
    EXPECT_NEAR(share_of_first({{1, 0, 3.0}, {2, 0, 1.0}}, nullptr), 0.75, 0.02);
}

TEST(PieceBox, FootprintsEndAtTheItemsCorner) {
    TileKit kit;
    kit.shapes[7].fp = {64, 32, 16};
    // A shape the kit does not know gets a footprint of 32 by 32 and no height. The item's
    // position is the far corner and both ends count: 200 - 32 + 1 = 169 and 300 - 32 + 1 = 269.
    DressItem unknown = DressItem::make(99, 0, 200, 300, 8, "decor", 0, 0);
    EXPECT_EQ(piece_box(kit, unknown), (PieceBox{169, 269, 8, 200, 300, 8}));
    DressItem wide = DressItem::make(7, 0, 200, 300, 8, "decor", 0, 0);
    // Here x starts at 200 - 64 + 1 = 137, and the top is 8 + 16 = 24.
    EXPECT_EQ(piece_box(kit, wide), (PieceBox{137, 269, 8, 200, 300, 24}));
    // This flag swaps the footprint's two sides: x now spans 32 units from 169, and y spans 64
    // from 300 - 64 + 1 = 237.
    wide.flags = 0x20;
    EXPECT_EQ(piece_box(kit, wide), (PieceBox{169, 237, 8, 200, 300, 24}));
    // A hand-edited footprint cannot wrap the box around.
    kit.shapes[8].fp = {std::numeric_limits<std::int32_t>::min(), 1,
                        std::numeric_limits<std::int32_t>::max()};
    // Taking the smallest 32-bit number away from 100 passes the upper limit, as does adding the
    // largest height to 10. Both results are held at that limit instead of wrapping.
    const PieceBox held = piece_box(kit, DressItem::make(8, 0, 100, 0, 10, "decor", 0, 0));
    EXPECT_EQ(held.x0, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(held.z1, std::numeric_limits<std::int32_t>::max());
}

TEST(DressItem, MakeLeavesTheGameFieldsZero) {
    // The numbers all differ, so swapping shape with frame, or the two halves of the cell, would
    // fail the checks.
    const DressItem item = DressItem::make(5, 6, 1, 2, 3, "floor", 4, 7);
    EXPECT_EQ(item.shape, 5);
    EXPECT_EQ(item.frame, 6);
    EXPECT_EQ(item.flags + item.quality + item.npcnum + item.mapnum, 0);
    EXPECT_EQ(item.cell, (CellPos{4, 7}));
    EXPECT_EQ(item.poi, "");
    EXPECT_EQ(item.role, "floor");
}

}  // namespace
}  // namespace vr
