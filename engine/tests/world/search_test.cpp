/*
 * Checks the loop script evaluator, the area and surface searches over a map, and the pool that
 * lends id lists. The search tests build map data, lay a current map over it, place items by id
 * and compare the ids found, order included. The result list is shared by the searches of one test
 * and is cleared before each one that follows a search with hits.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "world/containment.h"
#include "world/id_lists.h"
#include "world/loop_script.h"
#include "world/map_fixture.h"
#include "world/map_search.h"

namespace vr {
namespace {

using test::MapData;
using test::place;
using test::put_inside;
namespace shape = test::shape;

// Takes ints so that character opcodes and numbers such as 0xFF can stand in one braced list; each
// value keeps only its low eight bits.
std::vector<std::uint8_t> bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

TEST(LoopScript, StackRulesAndOperators) {
    MapData d;
    Item item;
    // The five field values all differ, so an operator that pushed the wrong field would fail its
    // comparison below.
    item.shape = 20;
    item.frame = 3;
    item.quality = 7;
    item.npcnum = 9;
    item.flags = 0x0040;
    const struct {
        std::vector<std::uint8_t> script;
        bool result;
    } cases[] = {
        {{}, false},
        {bytes({'$'}), true},
        {bytes({0x01, 0x00, '&', '$'}), false},
        {bytes({0x00, '!', '$'}), true},
        {bytes({'&', '$'}), false},  // 1 and an absent 0
        {bytes({'%', 3, 0, '%', 5, 0, '<', '$'}), true},
        {bytes({'%', 3, 0, '%', 5, 0, '>', '$'}), false},
        {bytes({'%', 5, 0, '%', 5, 0, '[', '$'}), true},
        {bytes({'%', 5, 0, '%', 5, 0, ']', '$'}), true},
        {bytes({'%', 0xFF, 0xFF, '%', 1, 0, '>', '$'}), true},  // unsigned comparison
        {bytes({'B', 10, 0, 20, 0, '$'}), true},
        {bytes({'B', 10, 0, 21, 0, '$'}), false},
        {bytes({'a', 3, 0, '$'}), true},
        {bytes({'@', '%', 20, 0, '=', '$'}), true},
        {bytes({'`', '%', 3, 0, '=', '$'}), true},
        {bytes({'*', '%', 7, 0, '=', '#', '%', 9, 0, '=', '&', '$'}), true},
        {bytes({'?', '%', 0x40, 0, '=', '$'}), true},
        {bytes({':', '!', '$'}), true},  // shape 20 is past the table: family 0
        {bytes({0x00, 0x00, '+', '$'}), false},
        {bytes({0x01}), false},  // runs off the end
        {bytes({'x', '$'}), false},
        {bytes({'Q', '$'}), false},  // an unknown byte
        {bytes({'%', 1}), false},    // a cut literal
    };
    for (const auto& c : cases) {
        // Built from the iterator pair, since a zero byte inside a script would end a C string
        // early.
        std::string shown(c.script.begin(), c.script.end());
        EXPECT_EQ(loop_script_test(item, d.data.type_flags, c.script), c.result) << shown;
    }
    // A list cut short by the script's end reads nothing past it; the script then runs off its end.
    for (std::uint16_t shape : {0, 10}) {
        // Shape 0 would match if the missing second word were read as zero. Shape 10 does match
        // the first word, yet the result stays false because no '$' is reached.
        item.shape = shape;
        EXPECT_FALSE(loop_script_test(item, d.data.type_flags, bytes({'B', 10, 0})));
    }
    item.shape = 10;
    // With the second word present the '$' is reached, and the match on the first word, 10,
    // counts.
    EXPECT_TRUE(loop_script_test(item, d.data.type_flags, bytes({'B', 10, 0, 0, 0, '$'})));
}

TEST(AreaSearch, FindsPointsInTheBoxWithExtentsAndContents) {
    MapData d;
    CurrentMap map(d.data);
    const std::uint16_t in = place(map, shape::cup, 1000, 1000);
    const std::uint16_t edge = place(map, shape::cup, 1100, 900);      // on the box's bounds
    const std::uint16_t out = place(map, shape::cup, 1101, 1000);      // past x + range
    const std::uint16_t by_extent = place(map, shape::cup, 850, 950);  // reached only through xe
    const std::uint16_t hidden = place(map, shape::cup, 1010, 1010);
    // This cup lies inside the box, so only the sprite flag keeps it out of the results.
    map.get_item(hidden)->ext_flags |= item_ext_flag::sprite;
    const std::uint16_t bag = place(map, shape::bag, 1050, 1050);
    const std::uint16_t inner = map.table.add(std::make_unique<Item>());
    const std::uint16_t deeper = map.table.add(std::make_unique<Item>());
    put_inside(map.table, inner, bag);
    put_inside(map.table, deeper, inner);
    (void)out;

    std::vector<std::uint16_t> found;
    // The box runs from 900 to 1100 on both axes, bounds included.
    area_search(map, 1000, 1000, 100, false, found, 0, 0);
    EXPECT_EQ(found, (std::vector<std::uint16_t>{in, edge, bag}));
    found.clear();
    area_search(map, 1000, 1000, 100, true, found, 60, 0);
    // Chunks are 512 units wide, so 1000,1000 and 850,950 share chunk 1,1, 1100,900 is in chunk
    // 2,1 and the bag in 2,2; hence this order. The x extent of 60 helps on the low side only: 850
    // + 60 reaches 900, while 1101 stays out.
    EXPECT_EQ(found, (std::vector<std::uint16_t>{in, by_extent, edge, bag, inner, deeper}));  // row by row
    found.clear();
    area_search(map, -200, 50, 100, false, found, 0, 0);
    EXPECT_TRUE(found.empty());
    // Near the origin the walk starts at chunk 0.
    const std::uint16_t corner = place(map, shape::cup, 3, 4);
    area_search(map, 0, 0, 10, false, found, 0, 0);
    EXPECT_EQ(found, std::vector<std::uint16_t>{corner});
}

TEST(AreaSearch, ACycleOfContainersEndsTheRecursiveSearch) {
    MapData d;
    CurrentMap map(d.data);
    const std::uint16_t bag = place(map, shape::bag, 1000, 1000);
    const std::uint16_t a = map.table.add(std::make_unique<Item>());
    const std::uint16_t b = map.table.add(std::make_unique<Item>());
    put_inside(map.table, a, bag);
    put_inside(map.table, b, a);
    map.table.find(b)->contents.push_back(a);    // damaged: a inside b inside a
    map.table.find(b)->contents.push_back(bag);  // and the bag inside its own content
    std::vector<std::uint16_t> found;
    area_search(map, 1000, 1000, 10, true, found, 0, 0);
    // Each id appears once although the contents lists lead back to both the bag and a.
    EXPECT_EQ(found, (std::vector<std::uint16_t>{bag, a, b}));
    // The damage was done to contents lists alone, so the way outwards from b still ends at the
    // bag.
    EXPECT_EQ(root_holder(map.table, b), bag);

    // A chain far deeper than any game nests is walked without recursion.
    std::uint16_t holder = b;
    std::vector<std::uint16_t> chain;
    for (int i = 0; i < 20000; ++i) {
        const std::uint16_t next = map.table.add(std::make_unique<Item>());
        // Every new item goes into the one before it, which makes a single chain hanging from b.
        put_inside(map.table, next, holder);
        holder = next;
    }
    found.clear();
    append_contents(map.table, bag, found);
    // The 20000 chained items plus a and b; the bag is not listed as its own content.
    EXPECT_EQ(found.size(), 20002u);
}

TEST(SurfaceSearch, FindsWhatRestsOnTopAndWhatCarries) {
    MapData d;
    CurrentMap map(d.data);
    // Items are anchored at their largest x and y, so this covers x 1873..2000 and y 1937..2000,
    // with its top at z 16.
    const std::uint16_t table = place(map, shape::table, 2000, 2000, 0);  // 128 x 64 x 16
    const std::uint16_t cup = place(map, shape::cup, 1950, 1990, 16);
    place(map, shape::cup, 1950, 1990, 17);  // floating
    place(map, shape::cup, 2032, 1990, 16);  // only touches the edge in x
    const std::uint16_t flipped = place(map, shape::table, 1900, 2040, 16, item_flag::flipped);  // 64 x 128
    std::vector<std::uint16_t> found;
    surface_search(map, table, true, found);
    EXPECT_EQ(found, (std::vector<std::uint16_t>{cup, flipped}));
    found.clear();
    // With false the search looks downwards, from the cup to what carries it.
    surface_search(map, cup, false, found);
    EXPECT_EQ(found, std::vector<std::uint16_t>{table});
    found.clear();
    map.unlist_item(table);
    // The cup still lies at the same place, but a table taken off the map's lists no longer finds
    // it.
    surface_search(map, table, true, found);
    EXPECT_TRUE(found.empty());
}

}  // namespace
TEST(IdLists, NestedLoansGetListsOfTheirOwnAndKeepTheirStorage) {
    IdLists lists;
    const std::uint16_t* kept = nullptr;
    for (int round = 0; round < 2; ++round) {
        auto outer = lists.lend();
        EXPECT_TRUE(outer->empty()) << "a list comes back empty";
        // A hundred entries force a real allocation, whose address the second round can compare.
        outer->assign(100, 7);
        {
            auto inner = lists.lend();
            inner->push_back(9);
            EXPECT_NE(&*inner, &*outer);
        }
        // The inner loan has ended here, so this also shows that giving a list back does not
        // disturb one still on loan.
        EXPECT_EQ(outer->size(), 100u) << "an inner loan leaves the outer list alone";
        if (round == 0) kept = outer->data();
        else EXPECT_EQ(outer->data(), kept) << "the storage of the first round serves again";
    }
}

}  // namespace vr
