// Placing dressed items into a map.
#include <gtest/gtest.h>

#include <map>

#include "editor/dresser/place_dressed.h"
#include "kit/loaded_sample.h"
#include "world/map_hooks.h"
#include "world/object_table.h"

namespace vr {
namespace {

// Counts the enter events each item gets.
class EnterCounter : public MapHooks {
public:
    // Events are counted by object id, so a second event for the same item shows as 2.
    void on_enter_fast_area(Item& item) override { ++entered[item.objid]; }
    void on_leave_fast_area(Item&) override {}
    void destroy_object(std::uint16_t) override {}
    std::map<std::uint16_t, int> entered;
};

class PlaceDressed : public testing::Test {
protected:
    // The body runs after both members are built, so the map gets a pointer to a finished hooks
    // object. Each test has its own map and counter.
    PlaceDressed() {
        map.clear(255);
        map.hooks = &hooks;
    }
    CurrentMap map{kit::loaded_sample_game()};
    EnterCounter hooks;
};

TEST_F(PlaceDressed, RecordsOutsideTheMapAreLeftOut) {
    // The range is tested on the sum of record and offset: x and y must land in 0 to 32767 and z
    // in 0 to 255. So 250 + 5 = 255 is placed and 250 + 6 = 256 is not, and the last record, far
    // outside by itself, is placed because its offsets bring it to 0,0,0.
    const struct {
        MapRecord record;
        std::int32_t dx, dy, dz;
        bool placed;
    } cases[] = {
        {map_item(768, 0, 0, 10, 0), 32000, 0, 0, false},  // x 32768
        {map_item(767, 0, 0, 10, 0), 32000, 0, 0, true},   // x 32767
        {map_item(0, 767, 0, 10, 0), 0, 32000, 0, true},
        {map_item(0, 768, 0, 10, 0), 0, 32000, 0, false},
        {map_item(0, 0, 250, 10, 0), 0, 0, 6, false},
        {map_item(0, 0, 250, 10, 0), 0, 0, 5, true},
        {map_item(5, 0, 0, 10, 0), -6, 0, 0, false},
        {map_item(5, 5, 5, 10, 0), 0, -6, 0, false},
        {map_item(5, 5, 5, 10, 0), 0, 0, -6, false},
        {map_item(65535, 65535, 255, 10, 0), -65535, -65535, -255, true},
    };
    for (const auto& c : cases) {
        const std::vector<std::uint16_t> ids = place_dressed_items(map, {c.record}, c.dx, c.dy, c.dz);
        // A record left out gives no id, not a zero one. The ASSERT also guards the ids[0] below.
        ASSERT_EQ(ids.size(), c.placed ? 1u : 0u)
            << c.record.x << "," << c.record.y << "," << int(c.record.z);
        if (!c.placed) continue;
        const Item* item = map.get_item(ids[0]);
        EXPECT_EQ(item->x, c.record.x + c.dx);
        EXPECT_EQ(item->y, c.record.y + c.dy);
        EXPECT_EQ(item->z, c.record.z + c.dz);
    }
}

TEST_F(PlaceDressed, ItemsAreFixedListedAndTheirChunksEntered) {
    MapRecord crate = map_item(100, 200, 8, 20, 0);
    crate.flags = 0x2000 | 0x20;
    crate.quality = 7;
    const std::vector<MapRecord> records = {crate, map_item(300, 400, 0, 10, 0), map_item(600, 10, 0, 10, 0)};
    // An offset of 4096 is 8 chunks of 512 units. The x values become 4196, 4396 and 4696, which
    // lie in chunks 8, 8 and 9; all three y values lie in chunk 8.
    const std::vector<std::uint16_t> ids = place_dressed_items(map, records, 4096, 4096, 0);
    ASSERT_EQ(ids.size(), 3u);
    const Item* first = map.get_item(ids[0]);
    EXPECT_EQ(first->shape, 20);
    EXPECT_EQ(first->flags, 0x20 | item_flag::fast_area);  // the record's fast-area bit is the enter pass's
    EXPECT_EQ(first->quality, 7);
    EXPECT_EQ(first->origin, item_origin::fixed_data);
    EXPECT_NE(first->ext_flags & item_ext_flag::fixed, 0);
    // Two items share chunk (8, 8): each enters once; the third is alone in chunk (9, 8).
    EXPECT_EQ(map.chunk(8, 8), (std::vector<std::uint16_t>{ids[0], ids[1]}));
    EXPECT_EQ(map.chunk(9, 8), (std::vector<std::uint16_t>{ids[2]}));
    EXPECT_TRUE(map.in_fast_area(4096, 4096));
    EXPECT_TRUE(map.in_fast_area(4696, 4106));
    // 5200 lies in chunk 10, where nothing was placed, so only chunks that received an item are
    // entered.
    EXPECT_FALSE(map.in_fast_area(5200, 4106));
    // The whole map is compared, so a missing, doubled or stray event would fail.
    EXPECT_EQ(hooks.entered, (std::map<std::uint16_t, int>{{ids[0], 1}, {ids[1], 1}, {ids[2], 1}}));

    // Placing the same list again makes new items; the chunks are already entered.
    const std::vector<std::uint16_t> again = place_dressed_items(map, records, 4096, 4096, 0);
    ASSERT_EQ(again.size(), 3u);
    for (std::size_t n = 0; n < 3; ++n) EXPECT_NE(again[n], ids[n]);
    // The first two items of each call share this chunk, and the second call adds to the list
    // without replacing it.
    EXPECT_EQ(map.chunk(8, 8).size(), 4u);
    // The new items get no enter event, since events come when a chunk is entered and these chunks
    // already were.
    EXPECT_EQ(hooks.entered.size(), 3u);
}

TEST_F(PlaceDressed, AnEmptyListTouchesNothing) {
    EXPECT_TRUE(place_dressed_items(map, {}, 0, 0, 0).empty());
    // With no items there is no chunk to enter, so not one fast-area bit may be set.
    EXPECT_FALSE(map.fast.any());
}

}  // namespace
}  // namespace vr
