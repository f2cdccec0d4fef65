// Map footprints: counting positions into chunks, the median height, and which maps have one.
#include <gtest/gtest.h>

#include "atlas/map_footprint.h"
#include "atlas_fixture.h"

namespace vr {
namespace {

using test::item;
namespace shape = test::shape;

// The grid has 64 chunks of 512 units per axis, so 32767 is the last position on it and falls in
// chunk 63. One axis off the grid is enough to drop the whole position. A footprint without chunks
// keeps the minimum at 64, one past the last chunk.
TEST(MapFootprint, AddCountsChunksAndIgnoresPositionsOffTheGrid) {
    struct Case {
        std::uint32_t x, y;
        std::int32_t chunk_count, cx, cy;
    };
    const Case cases[] = {
        {0, 0, 1, 0, 0},         {511, 512, 1, 0, 1},   {32767, 100, 1, 63, 0},
        {32768, 100, 0, 64, 64}, {100, 32768, 0, 64, 64}, {70000, 0, 0, 64, 64},
    };
    for (const Case& c : cases) {
        MapFootprint fp(5);
        fp.add(c.x, c.y, 40);
        // The median is read only after this call, which must follow the last add.
        fp.update_median();
        EXPECT_EQ(fp.map, 5u);
        EXPECT_EQ(fp.chunk_count, c.chunk_count) << c.x << "," << c.y;
        EXPECT_EQ(fp.min_cx, c.cx) << c.x;
        EXPECT_EQ(fp.min_cy, c.cy) << c.y;
        EXPECT_EQ(fp.median_z, c.chunk_count ? 40 : 0) << "ignored positions never reach the median";
        // An ignored position leaves cx and cy at 64, which would index past the last row and
        // shift by the full width of the word.
        if (c.chunk_count) {
            EXPECT_TRUE(fp.occupied[static_cast<std::size_t>(c.cy)] >> c.cx & 1);
            EXPECT_EQ(fp.count_at(c.cx, c.cy), 1);
        }
    }
    MapFootprint empty;
    EXPECT_EQ(empty.max_cx, -1);
    // One counter for each of the 64 x 64 chunks exists even before the first item.
    EXPECT_EQ(empty.counts.size(), 4096u);
}

TEST(MapFootprint, MedianIsTheUpperMiddleAndCountsSaturate) {
    MapFootprint four;
    // The heights come unsorted. In order they are 0, 10, 20, 30, and index 4 / 2 picks 20.
    for (std::int32_t z : {30, 0, 20, 10}) four.add(1000, 1000, z);
    four.update_median();
    EXPECT_EQ(four.median_z, 20);
    EXPECT_EQ(four.count_at(1, 1), 4);
    EXPECT_EQ(four.chunk_count, 1);

    MapFootprint crowded;
    // A 16-bit counter that wrapped would end at 1 after 65537 items. It has to stop at 65535, and
    // the chunk must be counted only once.
    for (std::uint32_t i = 0; i < 65537; ++i) crowded.add(3 * 512 + 7, 9 * 512, 0);
    // A later item nearer the origin must pull the minimum from 3 down to 0 and leave the maximum
    // alone.
    crowded.add(0, 0, 0);
    EXPECT_EQ(crowded.count_at(3, 9), 65535);
    EXPECT_EQ(crowded.chunk_count, 2);
    EXPECT_EQ(crowded.min_cx, 0);
    EXPECT_EQ(crowded.max_cx, 3);
    EXPECT_EQ(crowded.max_cy, 9);
}

TEST(MapFootprint, ComesFromFixedItemsMovableItemsOnTheMapAndCharacters) {
    test::AtlasData d;
    kit::MapItemDesc bag = item(shape::bag, 5000, 5000);
    // Read as a position, (1, 0) would fall in chunk (0, 0), which is why that chunk is expected
    // to be empty further down.
    kit::MapItemDesc inside = item(shape::rock, 1, 0);  // x holds the nesting depth
    d.set_maps({{2, {item(shape::rock, 600, 600, 10)}}}, {{2, {bag, inside, item(shape::rock, 20000, 600, 30)}}});
    NpcRecord here;
    here.number = 7;
    here.x = 9000;
    here.y = 9000;
    here.z = 50;
    here.map_num = 2;
    // This copy stands at the same spot as the first character, so counting it by mistake would
    // raise chunk (17, 17) to 2.
    NpcRecord elsewhere = here;
    elsewhere.map_num = 3;
    NpcRecord unnumbered = here;
    unnumbered.number = 0;
    // x 30000 lies in chunk 58, beyond the rock at 20000 in chunk 39. The expected max_cx of 39
    // therefore shows that a character with number 0 is left out.
    unnumbered.x = 30000;
    d.data.npcs = {here, elsewhere, unnumbered};

    const std::vector<MapRecord> items = map_items(d.data, 2);
    // Fixed items come first, then movable ones, and the character is not among them; only the
    // footprint adds it.
    ASSERT_EQ(items.size(), 3u);  // the rock inside the bag is not on the map
    EXPECT_EQ(items[0].x, 600);
    EXPECT_EQ(items[1].shape, shape::bag);
    EXPECT_EQ(items[2].x, 20000);

    const MapFootprint fp(d.data, 2);
    EXPECT_EQ(fp.chunk_count, 4);
    EXPECT_EQ(fp.count_at(1, 1), 1);
    EXPECT_EQ(fp.count_at(9, 9), 1);   // the bag
    EXPECT_EQ(fp.count_at(17, 17), 1);  // the character
    EXPECT_EQ(fp.count_at(0, 0), 0);   // the bag's contents
    EXPECT_EQ(fp.max_cx, 39);
    EXPECT_EQ(fp.median_z, 30);  // 0, 10, 30, 50: the upper middle
}

TEST(MapFootprint, OnlyMapsWithFixedItemsHaveFootprints) {
    test::AtlasData d;
    // x 40000 is past the grid's end at 32768. Map 3 is therefore still listed as having fixed
    // items, but its footprint stays empty and is dropped from the full set.
    kit::MapItemDesc far = item(shape::rock, 40000, 100);
    d.set_maps({{1, {item(shape::rock, 100, 100)}}, {3, {far}}, {5, {item(shape::rock, 100, 100)}}},
               {{4, {item(shape::rock, 100, 100)}}});
    NpcRecord npc;
    npc.number = 3;
    npc.map_num = 2;
    d.data.npcs = {npc};
    // Map 2 has a character, map 4 movable items: neither has a FIXED.DAT record of 16 bytes.
    EXPECT_EQ(footprint_maps(d.data), (std::vector<std::uint32_t>{1, 3, 5}));
    const std::vector<MapFootprint> all = all_map_footprints(d.data);
    ASSERT_EQ(all.size(), 2u);  // map 3's items all lie off the grid
    EXPECT_EQ(all[0].map, 1u);
    EXPECT_EQ(all[1].map, 5u);

    test::AtlasData only_map_zero;
    only_map_zero.set_maps({});
    EXPECT_TRUE(footprint_maps(only_map_zero.data).empty());
    // Game data with nothing loaded gives an empty list.
    EXPECT_TRUE(all_map_footprints(GameData{}).empty());
}

}  // namespace
}  // namespace vr
