// Which map shows a chunk where the atlas lays maps over each other.
#include <gtest/gtest.h>

#include <climits>

#include "atlas/hidden_chunks.h"

namespace vr {
namespace {

// Puts all items into one chunk, since 5 units past the corner is still inside it. The casts to
// unsigned need cx and cy to be zero or more.
MapFootprint footprint(std::uint32_t map, std::int32_t cx, std::int32_t cy, std::uint32_t count) {
    MapFootprint f(map);
    for (std::uint32_t i = 0; i < count; ++i) f.add(static_cast<std::uint32_t>(cx * 512 + 5), static_cast<std::uint32_t>(cy * 512 + 5), 0);
    return f;
}

MapGroup group(std::vector<std::uint32_t> maps, std::int32_t dx = 0, std::int32_t dy = 0, std::int32_t layer = 0) {
    MapGroup g;
    g.maps = std::move(maps);
    g.dx = dx;
    g.dy = dy;
    g.layer = layer;
    return g;
}

// A mask has one 64-bit word per chunk row, with bit cx for the column. The one must be 64 bits
// wide before the shift, or columns from 32 up would be lost.
ChunkMask chunk(std::int32_t cx, std::int32_t cy) {
    ChunkMask m{};
    m[static_cast<std::size_t>(cy)] = std::uint64_t{1} << cx;
    return m;
}

// The result names the loser, not the map that stays visible. With 3 items against 9, map 5 is
// hidden; at 7 each, map 5 is listed first and stays, so map 6 is hidden.
TEST(HiddenChunks, TheMapWithMoreItemsShowsTheChunkAndTheFirstOnATie) {
    struct Case {
        std::uint32_t first_count, second_count, hidden_map;
    };
    for (const Case& c : {Case{7, 7, 6}, Case{3, 9, 5}, Case{9, 3, 6}}) {
        AtlasLayout layout;
        layout.groups = {group({5, 6})};
        const auto out = hidden_chunks(layout, {footprint(5, 2, 3, c.first_count), footprint(6, 2, 3, c.second_count)});
        ASSERT_EQ(out.size(), 1u) << c.first_count << " vs " << c.second_count;
        EXPECT_EQ(out[0], (HiddenChunks{c.hidden_map, chunk(2, 3)}));
    }
}

TEST(HiddenChunks, NothingCompetesAcrossLayersOrWithoutOverlap) {
    AtlasLayout layers;
    layers.groups = {group({5}), group({6}, 0, 0, 1)};
    EXPECT_TRUE(hidden_chunks(layers, {footprint(5, 2, 3, 7), footprint(6, 2, 3, 7)}).empty());

    AtlasLayout apart;
    // An offset of 512 moves map 6's chunk from (2, 3) to (3, 3), clear of map 5.
    apart.groups = {group({5}), group({6}, 512, 0)};
    EXPECT_TRUE(hidden_chunks(apart, {footprint(5, 2, 3, 7), footprint(6, 2, 3, 7)}).empty());
    // Offsets round to the nearest chunk: 256 lands on the next one, 255 stays.
    apart.groups[1].dx = -255;
    EXPECT_EQ(hidden_chunks(apart, {footprint(5, 2, 3, 7), footprint(6, 2, 3, 7)}).size(), 1u);
    // Exactly half a chunk to the left must round to -1. Rounding by floor((dx + 256) / 512) would
    // give 0 here, and the two maps would still compete.
    apart.groups[1].dx = -256;
    EXPECT_TRUE(hidden_chunks(apart, {footprint(5, 2, 3, 7), footprint(6, 2, 3, 7)}).empty());
    // A map without a footprint is ignored.
    EXPECT_TRUE(hidden_chunks(layers, {}).empty());
}

TEST(HiddenChunks, WithWalkSeamsOnlySeamPartnersCompete) {
    AtlasLayout layout;
    layout.groups = {group({9}), group({4}), group({6})};
    // Map 9 is listed before map 4 and both hold 5 items, yet map 9 is hidden: between seam
    // partners the map number settles a tie, not the order of the groups.
    layout.walk_seams = {{9, 4}};
    const auto out = hidden_chunks(layout, {footprint(9, 1, 1, 5), footprint(4, 1, 1, 5), footprint(6, 1, 1, 50)});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], (HiddenChunks{9, chunk(1, 1)})) << "the lower map number shows a tie; map 6 has no seam";

    // Now map 4 loses to map 6 with 5 items against 50, while map 9 has no seam and drops out of
    // the contest.
    layout.walk_seams = {{4, 6}};
    const auto more = hidden_chunks(layout, {footprint(9, 1, 1, 5), footprint(4, 1, 1, 5), footprint(6, 1, 1, 50)});
    ASSERT_EQ(more.size(), 1u);
    EXPECT_EQ(more[0].map, 4u);
}

// Far layers and far offsets stay apart: a chunk a million chunks down never meets the chunk beside it.
TEST(HiddenChunks, LargeLayersAndOffsetsNeverMeetOtherChunks) {
    AtlasLayout far;
    // The chunks land at (0, 1000000) and (1, 0). A combined key such as cx * 1000000 + cy would
    // give both the same value.
    far.groups = {group({5}, 0, 512 * 1000000), group({6}, 512, 0)};
    EXPECT_TRUE(hidden_chunks(far, {footprint(5, 0, 0, 7), footprint(6, 0, 0, 7)}).empty());

    AtlasLayout high;
    // The largest layer number must still equal itself, so two maps on it compete like those on
    // any other layer.
    high.groups = {group({5}, 0, 0, INT32_MAX), group({6}, 0, 0, INT32_MAX)};
    EXPECT_EQ(hidden_chunks(high, {footprint(5, 0, 0, 7), footprint(6, 0, 0, 7)}).size(), 1u);
}

}  // namespace
}  // namespace vr
