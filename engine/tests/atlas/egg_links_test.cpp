// Teleport connections collected from the game data, and the offset vote on identical items.
#include <gtest/gtest.h>

#include "atlas/egg_links.h"
#include "atlas_fixture.h"

namespace vr {
namespace {

using test::egg;
using test::item;
namespace shape = test::shape;

// The table gives each map's eggs as position, frame, number, target map and height. Frame 0 sends
// and frame 1 receives, so a link needs a sender on one map and a receiver with the same number on
// the map it names. The vectors are compared by index, so link order counts too: map 1's link
// comes before map 2's.
TEST(CollectMapEggs, LinksEachTeleporterToTheFirstDestinationWithItsNumber) {
    test::AtlasData d;
    d.set_maps({
        {1,
         {egg(100, 200, 0, 7, 2, 8), egg(300, 300, 0, 9, 1),  // the second leads to its own map
          egg(400, 400, 1, 9, 1), egg(500, 500, 3, 8, 2)}},
        {2, {egg(1000, 1100, 1, 7, 2, 16), egg(2000, 2100, 1, 7, 2), egg(3000, 3000, 0, 9, 1)}},
        {3, {egg(10, 20, 1, 8, 3)}},  // number 8 lies on map 3, not on map 2
    });
    const std::vector<EggLink> links = collect_map_eggs(d.data);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0], (EggLink{1, 2, 7, 100, 200, 8, 1000, 1100, 16}));  // the first destination 7
    // Map 2's sender 9 names map 1, where receiver 9 stands at (400, 400). Map 1's own sender 9
    // matches the same receiver but yields no link.
    EXPECT_EQ(links[1], (EggLink{2, 1, 9, 3000, 3000, 0, 400, 400, 0}));
}

TEST(CollectMapEggs, NothingWithoutBothKinds) {
    test::AtlasData d;
    d.set_maps({{1, {egg(100, 200, 0, 7, 2)}}, {2, {item(shape::teleport_egg, 5, 5, 0, 2)}}});
    // A sender without a receiver yields nothing, and neither do two receivers without a sender
    // below.
    EXPECT_TRUE(collect_map_eggs(d.data).empty());
    d.set_maps({{1, {egg(100, 200, 1, 7, 2)}}, {2, {egg(100, 200, 1, 7, 1)}}});
    EXPECT_TRUE(collect_map_eggs(d.data).empty());
    // A family-8 egg only counts while its shape is in that family.
    d.set_maps({{1, {egg(100, 200, 0, 7, 2)}}, {2, {egg(5, 5, 1, 7, 2)}}});
    // This single link is the baseline: the next check runs on the same maps, so only the changed
    // family can empty the result.
    EXPECT_EQ(collect_map_eggs(d.data).size(), 1u);
    d.set_family(shape::teleport_egg, 4);
    EXPECT_TRUE(collect_map_eggs(d.data).empty());
}

// The defaults make two records identical apart from position, so a row in the table below names
// z, shape or frame only where it matters.
MapRecord rec(std::uint16_t x, std::uint16_t y, std::uint8_t z = 0, std::uint16_t shape = 5, std::uint8_t frame = 0) {
    return map_item(x, y, z, shape, frame);
}

// An offset is the position in a minus the position in b, and a pair votes when that offset lies
// within 768 of the expected one on both axes. For 5000 against 1000 it is 4000, which is 500 from
// the expected 3500 and so counts. In the row with several votes, offsets 10 and 74 both get two,
// and the smaller wins.
TEST(VoteItemOffset, CountsPairsWithinTheWindowAndBreaksTiesBySmallestOffset) {
    struct Case {
        const char* what;
        std::vector<MapRecord> a, b;
        std::int32_t expected_dx, expected_dy;
        std::int32_t votes, dx, dy;
    };
    const Case cases[] = {
        {"768 off on both axes votes", {rec(1768, 2768)}, {rec(1000, 2000)}, 0, 0, 1, 768, 768},
        {"769 off in x does not", {rec(1769, 2000)}, {rec(1000, 2000)}, 0, 0, 0, -1, -1},
        {"769 off in y does not", {rec(1000, 1231)}, {rec(1000, 2000)}, 0, 0, 0, -1, -1},
        {"around the expectation", {rec(5000, 5000)}, {rec(1000, 1000)}, 3500, 3500, 1, 4000, 4000},
        {"another z never votes", {rec(1000, 1000, 8)}, {rec(1000, 1000, 0)}, 0, 0, 0, -1, -1},
        {"another frame never votes", {rec(1000, 1000, 0, 5, 1)}, {rec(1000, 1000)}, 0, 0, 0, -1, -1},
        {"ties: (-5, 7) before (-5, 9) and (3, -100)",
         {rec(995, 1009, 0, 6), rec(1003, 900, 0, 7), rec(995, 1007)},
         {rec(1000, 1000, 0, 6), rec(1000, 1000, 0, 7), rec(1000, 1000)},
         0, 0, 1, -5, 7},
        {"the most votes win; one item may vote several times",
         {rec(1010, 1000), rec(1074, 1000), rec(1138, 1000)},
         {rec(1000, 1000), rec(1064, 1000)},
         0, 0, 2, 10, 0},
        {"nothing to match", {}, {rec(1, 1)}, 0, 0, 0, -1, -1},
    };
    for (const Case& c : cases) {
        // The start value -1 shows whether the outputs were written: rows without a vote expect it
        // back unchanged.
        std::int32_t dx = -1;
        std::int32_t dy = -1;
        EXPECT_EQ(vote_item_offset(c.a, c.b, c.expected_dx, c.expected_dy, dx, dy), c.votes) << c.what;
        EXPECT_EQ(dx, c.dx) << c.what;
        EXPECT_EQ(dy, c.dy) << c.what;
    }
}

TEST(VoteMapOffset, VotesOnTheFixedItemsAlone) {
    test::AtlasData d;
    std::vector<kit::MapItemDesc> a, b;
    for (std::int32_t i = 0; i < 5; ++i) {
        // Rocks 64 apart also match their neighbours, but a shift by one rock pairs only four of
        // them. The true offset (4000, 500) pairs all five and lies within the window around
        // (4100, 400).
        a.push_back(item(shape::rock, 20000 + 64 * i, 3000));
        b.push_back(item(shape::rock, 16000 + 64 * i, 2500));
    }
    d.set_maps({{7, a}, {8, b}}, {{8, {item(shape::rock, 16000, 2600)}}});
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    EXPECT_EQ(vote_map_offset(d.data, 7, 8, 4100, 400, dx, dy), 5);
    EXPECT_EQ(dx, 4000);
    EXPECT_EQ(dy, 500);
    // Map 9 was given no items, so there is nothing to vote.
    EXPECT_EQ(vote_map_offset(d.data, 7, 9, 0, 0, dx, dy), 0);
}

}  // namespace
}  // namespace vr
