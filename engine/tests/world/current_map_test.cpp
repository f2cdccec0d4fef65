/*
 * Checks a loaded map's item grid, its live area around the view, its roof and item lookups, and a
 * few free functions on archives, directions and map patches. Most tests build a MapData, put a
 * CurrentMap over it and place items, which puts each one in the map's id table and, if it lies on
 * the grid, in the list of its 512-unit chunk. Chunk lists hold ids only, so an item can leave the
 * grid and stay in the table. Live-area tests attach hooks before the first update, since the
 * order of logged calls is part of what they check.
 */
#include "world/current_map.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "data/compat.h"
#include "gamedata/fix_switches.h"
#include "gamedata/game_copy.h"
#include "world/actor.h"
#include "world/map_fixture.h"
#include "world/map_hooks.h"
#include "world/map_patches.h"

namespace vr {
namespace {

using test::MapData;
using test::place;
using test::record;
namespace shape = test::shape;

TEST(CurrentMapGrid, ListsOnlyItemsOnTheGridAndOnlyOnce) {
    MapData d;
    CurrentMap map(d.data);
    // The grid is 64 chunks of 512 units, so 32767 is the last coordinate on it and 32768 is one
    // past. The item still gets an id and can be looked up, but is marked as being in no chunk.
    const std::uint16_t off = place(map, shape::cup, 32768, 100);
    EXPECT_EQ(map.get_item(off)->grid_cell, -1);
    EXPECT_FALSE(map.get_item(off)->ext_flags & item_ext_flag::listed);

    const std::uint16_t a = place(map, shape::cup, 600, 1100);
    const std::uint16_t b = place(map, shape::cup, 700, 1200);
    // A cell number is chunk y times 64 plus chunk x: 600 / 512 = 1 and 1100 / 512 = 2 give 129.
    // chunk() takes x first, so the same list is chunk(1, 2).
    EXPECT_EQ(map.get_item(a)->grid_cell, 2 * 64 + 1);
    map.list_item(a, true);  // already listed: nothing
    EXPECT_EQ(map.chunk(1, 2), (std::vector<std::uint16_t>{a, b}));
    const std::uint16_t c = map.table.add(std::make_unique<Item>());
    map.get_item(c)->x = 520;
    map.get_item(c)->y = 1030;
    // The flag chooses the end of the list: true puts the id in front, while place() has added a
    // and b at the back. 520 and 1030 fall in the same chunk (1, 2), so c comes before both.
    map.list_item(c, true);
    EXPECT_EQ(map.chunk(1, 2), (std::vector<std::uint16_t>{c, a, b}));
    map.unlist_item(a);
    EXPECT_EQ(map.chunk(1, 2), (std::vector<std::uint16_t>{c, b}));
    EXPECT_EQ(map.get_item(a)->grid_cell, -1);
    // Chunk 64 is past the last column, and asking for it gives an empty list instead of the first
    // chunk of the next row.
    EXPECT_TRUE(map.chunk(64, 0).empty());
}

// The clear and the save walk only the chunks used since the last clear: in ascending order, the
// grid's corners and a chunk emptied again included, and none after a clear.
TEST(CurrentMapGrid, TheUsedChunksAreWalkedInOrderAndAClearEmptiesThem) {
    MapData d;
    CurrentMap map(d.data);
    // The highest cell is listed first and the lowest second, so the ascending walk below can't
    // come from the order of listing. 32767 / 512 = 63 on both axes gives 63 * 64 + 63 = 4095.
    const std::uint16_t last = place(map, shape::cup, 32767, 32767);
    const std::uint16_t first = place(map, shape::cup, 0, 0);
    const std::uint16_t middle = place(map, shape::cup, 600, 1100);
    const std::uint16_t front = map.table.add(std::make_unique<Item>());
    // Only x is set and y stays 0, so the item falls in cell 1100 / 512 = 2, on the grid's first
    // row.
    map.get_item(front)->x = 1100;
    map.list_item(front, true);
    // This empties cell 129, yet the walk below still reports it: a chunk counts as used from its
    // first listing until the next clear, so callers must cope with empty lists.
    map.unlist_item(middle);
    std::vector<std::int32_t> used;
    map.for_each_used_chunk([&](std::int32_t cell) { used.push_back(cell); });
    EXPECT_EQ(used, (std::vector<std::int32_t>{0, 2, 2 * 64 + 1, 4095}));
    EXPECT_TRUE(map.chunk(1, 2).empty());

    map.clear(7);
    used.clear();
    map.for_each_used_chunk([&](std::int32_t cell) { used.push_back(cell); });
    EXPECT_TRUE(used.empty());
    for (const auto& chunk : map.chunks) EXPECT_TRUE(chunk.empty());
    // The objects stay, unlisted only in the grid's lists: listed again, they are walked again.
    map.get_item(last)->grid_cell = map.get_item(first)->grid_cell = -1;
    // Resetting grid_cell by hand was needed first, because list_item does nothing for an item
    // that is still marked as listed.
    map.list_item(last, false);
    map.list_item(first, false);
    map.for_each_used_chunk([&](std::int32_t cell) { used.push_back(cell); });
    EXPECT_EQ(used, (std::vector<std::int32_t>{0, 4095}));
    EXPECT_EQ(map.chunk(63, 63), (std::vector<std::uint16_t>{last}));
}

// Taking the used chunks empties them at once, in chunk order and list order, and leaves the items
// marked as they were until each is marked off: only an item marked in the chunk it came from.
TEST(CurrentMapGrid, TakingTheUsedChunksEmptiesThemAndLeavesTheMarkingToTheWalk) {
    MapData d;
    CurrentMap map(d.data);
    const std::uint16_t b = place(map, shape::cup, 600, 1100);
    // Placed after b but in chunk 0, so it must come out before b and c, which share chunk 129 and
    // keep their order there.
    const std::uint16_t a = place(map, shape::cup, 10, 10);
    const std::uint16_t c = place(map, shape::cup, 700, 1200);
    std::vector<std::uint16_t> ids;
    std::vector<std::int16_t> cells;
    // The two vectors run in parallel: cells[i] is the chunk that ids[i] was taken from, which the
    // later call to unlist_taken needs.
    map.take_used_chunks(ids, cells);
    EXPECT_EQ(ids, (std::vector<std::uint16_t>{a, b, c}));
    EXPECT_EQ(cells, (std::vector<std::int16_t>{0, 2 * 64 + 1, 2 * 64 + 1}));
    for (const auto& chunk : map.chunks) EXPECT_TRUE(chunk.empty());
    EXPECT_EQ(map.get_item(b)->grid_cell, 2 * 64 + 1);
    EXPECT_TRUE(map.get_item(b)->ext_flags & item_ext_flag::listed);

    CurrentMap::unlist_taken(*map.get_item(b), cells[1]);
    EXPECT_EQ(map.get_item(b)->grid_cell, -1);
    EXPECT_FALSE(map.get_item(b)->ext_flags & item_ext_flag::listed);
    // a is marked in cell 0 and cells[1] is 129, so nothing changes. The comparison lets an item
    // that was listed elsewhere during the walk keep its new mark.
    CurrentMap::unlist_taken(*map.get_item(a), cells[1]);  // not the chunk it is marked in
    EXPECT_EQ(map.get_item(a)->grid_cell, 0);
    // Listed again once marked off, as after take_chunk.
    CurrentMap::unlist_taken(*map.get_item(a), cells[0]);
    map.list_item(a, false);
    map.list_item(b, false);
    EXPECT_EQ(map.chunk(1, 2), (std::vector<std::uint16_t>{b}));
    EXPECT_EQ(map.chunk(0, 0), (std::vector<std::uint16_t>{a}));
}

TEST(CurrentMapGrid, AMissingIdGivesNoWritableItem) {
    MapData d;
    CurrentMap map(d.data);
    EXPECT_EQ(map.get_item(700), nullptr);
    // 70000 doesn't fit in a 16-bit id; the lookup must give null for it as it does for an unused
    // id.
    EXPECT_EQ(map.get_item(70000), nullptr);
    // Checked at compile time: the fallback for a missing id is const, so a caller can't write
    // into the blank item by mistake.
    static_assert(std::is_same_v<decltype(map.item_or_empty(0)), const Item&>);
    const Item& blank = map.item_or_empty(700);
    EXPECT_EQ(blank.objid, 0);
    EXPECT_EQ(blank.grid_cell, -1);
    EXPECT_EQ(map.actor_of(1), nullptr);
}

TEST(CurrentMapLoad, StandAloneMapsKeepTheirOwnItems) {
    MapData d;
    kit::MapItemDesc content = record(shape::cup, 1, 77);  // depth 1, inside the bag before it
    // The first group holds the fixed items of each map and the second the nonfixed ones. The cup
    // must directly follow the bag, because a record with a depth belongs to the container before
    // it.
    d.set_maps({{1, {record(shape::table, 1000, 1000)}},
                {2, {record(shape::table, 2000, 2000), record(shape::roof, 2100, 2100)}}},
               {{1, {record(shape::bag, 1200, 1200), content}}});
    NpcRecord npc;
    npc.number = 3;
    npc.shape = shape::person;
    npc.x = 1500;
    npc.y = 1500;
    // Ties the character to map 1, which is why map 2 below loads only its two fixed items.
    npc.map_num = 1;
    npc.direction = 13;
    npc.flags = 0x2000;
    d.data.npcs.push_back(npc);

    CurrentMap one(d.data);
    CurrentMap two(d.data);
    one.load_map(1);
    two.load_map(2);
    EXPECT_EQ(one.table.object_count(), 4u);  // table, bag, cup, the character
    EXPECT_EQ(two.table.object_count(), 2u);
    EXPECT_EQ(one.map_number, 1u);

    const std::vector<std::uint16_t>& fixed_chunk = one.chunk(1, 1);
    ASSERT_EQ(fixed_chunk.size(), 1u);
    const Item& table_item = *one.get_item(fixed_chunk[0]);
    EXPECT_EQ(table_item.ext_flags, item_ext_flag::fixed | item_ext_flag::listed);
    EXPECT_EQ(table_item.origin, item_origin::fixed_data);

    // The bag and its content each keep a record here, although only the bag is listed in a chunk.
    ASSERT_EQ(one.nonfixed_records.size(), 2u);
    const Item& bag = *one.get_item(one.chunk(2, 2)[0]);
    ASSERT_EQ(bag.contents.size(), 1u);
    const Item& cup = *one.get_item(bag.contents[0]);
    // A contained item is tied to its container by parent and contents, not by the grid. Its
    // record's x of 1 was the depth, so x becomes 0, while y keeps the 77.
    EXPECT_EQ(cup.parent, bag.objid);
    EXPECT_EQ(cup.x, 0);
    EXPECT_EQ(cup.y, 77);
    EXPECT_EQ(cup.grid_cell, -1);
    EXPECT_EQ(cup.origin, item_origin::saved_list);

    // The record's number is used as the object id, so the character is found both as item 3 and
    // as actor 3.
    const Actor* person = one.get_item(3)->as_actor();
    ASSERT_NE(person, nullptr);
    // An exact comparison: loading alone must not mark the character as being in the fast area.
    EXPECT_EQ(person->flags, item_flag::kept);
    EXPECT_EQ(person->direction, 13);  // the stand-alone map keeps the byte as it is
    EXPECT_EQ(person->last_anim, 2);
    EXPECT_EQ(one.actor_of(3), person);

    one.load_map(2);  // reloading starts from an empty table
    EXPECT_EQ(one.table.object_count(), 2u);
}

// Records the hook calls; destroys through the table like a stand-alone map would.
class RecordingHooks : public MapHooks {
public:
    explicit RecordingHooks(CurrentMap& map) : m_map(map) {}
    void on_enter_fast_area(Item& item) override {
        log.push_back("enter " + std::to_string(item.objid));
        // One unit less on each axis keeps the new cup in the same chunk for the position used
        // below, so the list grows while the map is walking it.
        if (spawn_on_enter == item.objid) test::place(m_map, shape::cup, item.x - 1, item.y - 1);
    }
    void on_leave_fast_area(Item& item) override { log.push_back("leave " + std::to_string(item.objid)); }
    void destroy_object(std::uint16_t id) override {
        log.push_back("destroy " + std::to_string(id));
        // Removing the object from the table ends its life, so the id is logged first and no
        // reference to the item may be used afterwards.
        m_map.table.remove(id);
    }
    std::vector<std::string> log;
    // Id of the item whose enter creates another one; 0 matches none of the placed items, so
    // nothing is made by default.
    std::uint16_t spawn_on_enter = 0;

private:
    CurrentMap& m_map;
};

TEST(CurrentMapFastArea, SearchesSevenChunksAroundTheView) {
    MapData d;
    CurrentMap map(d.data);
    // 16384 / 512 = 32, the middle chunk, so seven chunks to either side give 25 to 39.
    const WorldPoint centre{16384, 16384, 0};
    map.update_fast_area(centre, centre, 640, 400);
    EXPECT_TRUE(map.in_fast_area(16384, 16384));
    // The window is chunks 25 to 39 on each axis; nothing outside it is ever in the area.
    for (std::int32_t c = 0; c < 64; ++c) {
        if (c < 25 || c > 39) {
            EXPECT_FALSE(map.in_fast_area(c * 512, 16384)) << c;
        }
    }
    EXPECT_FALSE(map.in_fast_area(-1, 0));
    EXPECT_FALSE(map.in_fast_area(0, 32768));
}

// Sums and differences of such centres don't fit in 32 bits, so the area has to be worked out
// without wrapping round to the wrong side of the grid.
TEST(CurrentMapFastArea, CentresNearTheIntLimitsKeepTheirScreenRectangle) {
    constexpr std::int32_t hi = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min();
    struct Case {
        const char* what;
        WorldPoint a, b;
        std::vector<std::pair<std::int32_t, std::int32_t>> in, out;  // chunks
    };
    const Case cases[] = {
        {"both far past the grid", {hi, hi, 0}, {hi, hi, 0}, {}, {{63, 63}, {0, 0}}},
        {"x and y at opposite limits", {lo, hi, 0}, {hi, lo, 0}, {{0, 0}, {63, 63}}, {{0, 63}, {63, 0}}},
        // From the origin to the far corner: the whole diagonal band down to chunk (63, 63).
        {"a view sweeping to the far corner",
         {0, 0, 0},
         {hi, hi, 0},
         {{0, 0}, {63, 63}, {60, 63}},
         {{63, 0}}},
        {"heights at both limits", {16384, 16384, lo}, {16384, 16384, hi}, {{26, 26}, {38, 38}}, {{20, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapData d;
        CurrentMap map(d.data);
        // The two centres differ in some cases; the area then covers the ground between them as
        // well, as the sweep to the far corner shows.
        map.update_fast_area(c.a, c.b, 320, 200);
        for (const auto& [cx, cy] : c.in)
            EXPECT_TRUE(map.in_fast_area(cx * 512, cy * 512)) << cx << "," << cy;
        for (const auto& [cx, cy] : c.out)
            EXPECT_FALSE(map.in_fast_area(cx * 512, cy * 512)) << cx << "," << cy;
    }
}

TEST(CurrentMapFastArea, GlobsComeAndGoWithTheirChunk) {
    MapData d;
    CurrentMap map(d.data);
    RecordingHooks hooks(map);
    map.hooks = &hooks;
    const std::uint16_t egg = place(map, shape::glob_egg, 16384 + 100, 16384 + 200, 8);
    map.get_item(egg)->quality = 0;
    const WorldPoint here{16384, 16384, 0};
    map.update_fast_area(here, here, 320, 200);

    // A copy, not a reference: the later updates change the chunk's list, and the old stone ids
    // are still needed for comparison.
    const std::vector<std::uint16_t> first = map.chunk(32, 32);
    ASSERT_EQ(first.size(), 3u);
    const Item& stone = *map.get_item(first[1]);
    // The stones lie 9 units from the chunk's corner at 16384, not from the egg, which is at 100,
    // 200 within the chunk. They do share its height of 8.
    EXPECT_EQ(stone.x, 16384 + 9);
    EXPECT_EQ(stone.y, 16384 + 9);
    EXPECT_EQ(stone.z, 8);
    EXPECT_EQ(stone.flags, item_flag::transient | item_flag::glob_part | item_flag::fast_area);
    EXPECT_EQ(stone.origin, item_origin::glob);
    // The stones were appended to the list being walked and got their own enter in the same pass.
    EXPECT_EQ(hooks.log,
              (std::vector<std::string>{"enter " + std::to_string(egg), "enter " + std::to_string(first[1]),
                                        "enter " + std::to_string(first[2])}));
    // Set by hand so that the reset to 0 on leaving can be seen.
    map.get_item(egg)->hatched = 1;

    const WorldPoint far{2000, 2000, 0};
    hooks.log.clear();
    map.update_fast_area(here, far, 320, 200);
    // The call before still had the old centre as one of its two, so only with both centres far
    // away is the old chunk sure to be out of the area. The egg then stays listed and its stones
    // are destroyed.
    map.update_fast_area(far, far, 320, 200);
    EXPECT_EQ(map.chunk(32, 32), std::vector<std::uint16_t>{egg});
    EXPECT_EQ(map.get_item(first[1]), nullptr);
    EXPECT_EQ(map.get_item(egg)->hatched, 0);
    EXPECT_FALSE(map.get_item(egg)->flags & item_flag::fast_area);
    EXPECT_EQ(hooks.log.size(), 5u);  // leave x3, destroy x2

    // Coming back makes the glob anew from the egg, with two new stones.
    map.update_fast_area(far, here, 320, 200);
    const std::vector<std::uint16_t> again = map.chunk(32, 32);
    ASSERT_EQ(again.size(), 3u);
    EXPECT_NE(again[1], first[1]);  // a freed id waits at the back of the queue
}

TEST(CurrentMapFastArea, ItemsMadeDuringAnEnterPassGetTheirOwnEnter) {
    MapData d;
    CurrentMap map(d.data);
    RecordingHooks hooks(map);
    map.hooks = &hooks;
    // 1000 / 512 = 1 on both axes, and the cup spawned at 999, 999 lands in the same chunk. Its
    // own id differs from spawn_on_enter, so the spawning stops after one.
    const std::uint16_t a = place(map, shape::cup, 1000, 1000);
    hooks.spawn_on_enter = a;
    map.enter_chunk(1, 1);
    ASSERT_EQ(map.chunk(1, 1).size(), 2u);
    const std::uint16_t made = map.chunk(1, 1)[1];
    EXPECT_EQ(hooks.log,
              (std::vector<std::string>{"enter " + std::to_string(a), "enter " + std::to_string(made)}));
    EXPECT_TRUE(map.get_item(made)->flags & item_flag::fast_area);
    map.enter_chunk(1, 1);  // already live
    EXPECT_EQ(hooks.log.size(), 2u);
}

TEST(CurrentMapRoofs, CountsRoofsAtLeastSixteenAboveButNeverTheAvatar) {
    MapData d;
    CurrentMap map(d.data);
    EXPECT_EQ(map.roof_cutoff(3000, 3000, 0), CurrentMap::no_roof);
    place(map, shape::roof, 3050, 3050, 15);
    EXPECT_EQ(map.roof_cutoff(3000, 3000, 0), CurrentMap::no_roof);
    // The higher roof is placed before the one at 16, so the result must be the lowest roof that
    // counts, not the first found. The one at 15 is lower still but less than 16 above the point.
    place(map, shape::roof, 3050, 3050, 40);
    place(map, shape::roof, 3050, 3050, 16);
    EXPECT_EQ(map.roof_cutoff(3000, 3000, 0), 16);
    EXPECT_EQ(map.roof_cutoff(3000 - 128, 3000, 0), CurrentMap::no_roof);  // beyond the footprint

    MapData d2;
    CurrentMap map2(d2.data);
    auto avatar = std::make_unique<Actor>();
    avatar->shape = shape::roof;
    avatar->x = 3050;
    avatar->y = 3050;
    // 20 would be high enough to count as a roof, and the shape is a roof too, so only being the
    // avatar, id 1, keeps it out.
    avatar->z = 20;
    std::unique_ptr<Item> owned = std::move(avatar);
    ASSERT_TRUE(map2.table.assign_id(1, std::move(owned)));
    map2.list_item(1, false);
    EXPECT_EQ(map2.roof_cutoff(3000, 3000, 0), CurrentMap::no_roof);
}

TEST(CurrentMapLookups, FindShapeNearTakesTheLowestIdNotTheNearest) {
    MapData d;
    CurrentMap map(d.data);
    // Exactly 100 away on each axis, so the search distance includes its limit. It is placed first
    // to get the lower id, and wins over the cup 1 unit away.
    const std::uint16_t far = place(map, shape::cup, 1100, 1100);
    place(map, shape::cup, 1001, 1001);
    EXPECT_EQ(map.find_shape_near(shape::cup, -1, 1000, 1000, 100)->objid, far);
    // The second argument narrows the search: -1 accepts every cup, while no cup here matches 3.
    EXPECT_EQ(map.find_shape_near(shape::cup, 3, 1000, 1000, 100), nullptr);
    EXPECT_EQ(map.find_shape_near(shape::cup, -1, 1000, 1000, 50)->objid, far + 1);
    // A square reaching past the grid's edge still finds what lies at the edge.
    const std::uint16_t edge = place(map, shape::cup, 32767, 0);
    // The square runs from 32600 to 32800 in x and from -60 to 140 in y, past the grid on two
    // sides. The cup is 67 and 40 away.
    EXPECT_EQ(map.find_shape_near(shape::cup, -1, 32700, 40, 100)->objid, edge);
    EXPECT_EQ(map.find_shape_near(shape::cup, -1, 1000, 1000, -1), nullptr);
}

TEST(MapsWithItems, MapsFromOneWhoseFixedEntryIsLargerThan255Bytes) {
    using Bytes = std::vector<std::uint8_t>;
    GameData data;
    EXPECT_TRUE(maps_with_items(data).empty()) << "no archives";

    kit::FlexDesc fixed;
    fixed.set(0, Bytes(1000, 1));  // map 0 is never offered
    // 256 bytes is the smallest size that counts; the 255 of map 2 just misses it.
    fixed.set(1, Bytes(256, 1));
    fixed.set(2, Bytes(255, 1));
    fixed.set(4, Bytes(300, 1));  // 3 is empty
    kit::FlexDesc nonfixed;
    nonfixed.set(0, Bytes(10, 1));
    ASSERT_TRUE(data.fixed.parse(kit::flex_bytes(fixed)));
    ASSERT_TRUE(data.nonfixed.parse(kit::flex_bytes(nonfixed)));
    EXPECT_EQ(maps_with_items(data), (std::vector<std::uint32_t>{1, 4})) << "FIXED.DAT is the longer archive";

    // Maps past the end of FIXED.DAT have no fixed items, however long NONFIXED.DAT is.
    nonfixed.set(9, Bytes(1000, 1));
    ASSERT_TRUE(data.nonfixed.parse(kit::flex_bytes(nonfixed)));
    EXPECT_EQ(maps_with_items(data), (std::vector<std::uint32_t>{1, 4}));
}

TEST(Directions, EightWaysAtTheDocumentedSlopes) {
    const struct {
        std::int32_t dx, dy, dir;
    } cases[] = {{0, 0, 1},     {0, 5, 4},      {0, -5, 0},     {100, 41, 2},    {100, 42, 3},  {100, 241, 3},
                 {100, 242, 4}, {-100, -41, 6}, {-100, 100, 5}, {-100, -100, 7}, {100, -100, 1}};
    for (const auto& c : cases) EXPECT_EQ(direction_of(c.dx, c.dy), c.dir) << c.dx << "," << c.dy;
}

TEST(MapFixes, AddAndMoveOnlyTheirOwnMapsRecords) {
    ScopedFixSwitches switches;
    map_patches() = named_spots();
    // The two records differ only in the last field, and only the one with 8 is moved: a patch
    // must match the whole record, not just the position.
    std::vector<MapRecord> map5 = {map_item(9151, 24127, 0, 71, 8), map_item(9151, 24127, 0, 71, 7)};
    check_fixed_dat(5, map5);
    EXPECT_EQ(map5[0], map_item(9343, 24319, 48, 71, 8));
    EXPECT_EQ(map5[1], map_item(9151, 24127, 0, 71, 7));

    std::vector<MapRecord> map7;
    check_fixed_dat(7, map7);
    ASSERT_EQ(map7.size(), 3u);
    EXPECT_EQ(map7[1].y, 21119);
    fix_switches().bug_fixes = false;
    // check_fixed_dat adds to the list it is given, so it is emptied before each new call.
    map7.clear();
    check_fixed_dat(7, map7);
    EXPECT_EQ(map7[1].y, 21157);

    std::vector<MapRecord> map62;
    check_fixed_dat(62, map62);
    EXPECT_EQ(map62.size(), 28u);
    fix_switches().bug_fixes = true;
    map62.clear();
    check_fixed_dat(62, map62);
    // Six of these records depend on the bug_fixes switch; the other 28 are added either way.
    EXPECT_EQ(map62.size(), 34u);

    std::vector<MapRecord> map8;
    check_fixed_dat(8, map8);
    EXPECT_TRUE(map8.empty());
}

TEST(MapFixes, AMapThatDiffersInThisCopyKeepsItsRecordsAndOnlyItsFixesGoOff) {
    ScopedFixSwitches switches;
    map_patches() = named_spots();
    // Tables under which this copy's FIXED.DAT entry of map 7 differs and every other entry matches.
    CopyFingerprint known;
    known.fixed_crc.assign(kKnownMapCount, 0);
    known.nonfixed_crc.assign(kKnownMapCount, 0);
    known.fixed_crc[7] = 1;
    // Swallows whatever identify prints, so that the log compared below holds only what
    // check_fixed_dat writes.
    testing::internal::CaptureStderr();
    GameCopy::identify(CopySource{}, known);
    testing::internal::GetCapturedStderr();

    testing::internal::CaptureStderr();
    std::vector<MapRecord> map7;
    check_fixed_dat(7, map7);
    // The second call for the same map checks that the notice is printed once, not at each load.
    check_fixed_dat(7, map7);
    std::vector<MapRecord> map5 = {map_item(9151, 24127, 0, 71, 8)};
    check_fixed_dat(5, map5);
    const std::string log = testing::internal::GetCapturedStderr();
    // What identify found is kept outside this test's own objects, so it is dropped here before it
    // can affect other tests.
    GameCopy::reset();

    EXPECT_TRUE(map7.empty());
    EXPECT_EQ(map5[0], map_item(9343, 24319, 48, 71, 8));
    EXPECT_EQ(log, "switched off: the map fixes of map 7 (its FIXED.DAT entry differs in this copy)\n");
}

}  // namespace
}  // namespace vr
