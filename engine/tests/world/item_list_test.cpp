/*
 * Checks how a map's item list goes from bytes to records, to a nested tree and into a save and
 * back. Raw 16-byte records are parsed first, straight from bytes or from an archive entry;
 * nesting then reads the depth in x and gives every record the index of its container, or -1 on
 * the map. The saved form keeps that index, so loading needs no container table. The last test
 * breaks a good save in three ways and expects the reader to report each.
 */
#include "world/item_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gamedata/flex.h"
#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "gamedata/type_flags.h"
#include "samples/byte_writer.h"
#include "samples/flex_writer.h"

namespace vr {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t chest = 10;  // a container shape in the tables below
constexpr std::uint16_t coin = 20;

TypeFlags tables_with_container(std::uint16_t shape) {
    TypeFlags types;
    TypeFlagRecord container;
    // The 6 in the high half of byte 1 is what makes nesting treat the shape as a container;
    // shapes without a record here, such as coin, hold nothing.
    container.bytes[1] = 6 << 4;
    types.set_record(shape, container);
    return types;
}

// For nesting, x is a depth when it fits the containers still open, and a map coordinate
// otherwise.
MapRecord at(std::uint16_t x, std::uint16_t shape) {
    return map_item(x, 0, 0, shape, 0);
}
std::vector<std::int32_t> containers(const std::vector<NestedRecord>& list) {
    std::vector<std::int32_t> out;
    for (const NestedRecord& n : list) out.push_back(n.container);
    return out;
}

TEST(ItemList, DecodesWholeRecordsFromTheByteLayout) {
    kit::ByteWriter w;
    // These fields fill exactly 16 bytes, each with a different value, so a swapped or misplaced
    // field shows up.
    w.u16(0x1234).u16(0x5678).u8(9).u16(0x0ABC).u8(3).u16(0x2008).u16(500).u8(7).u8(57).u16(0xFFFF);
    w.fill(16, 0x11).fill(8, 0xEE);  // a second record, then 8 stray bytes
    std::vector<MapRecord> list = parse_item_list(w.data());
    ASSERT_EQ(list.size(), 2u);
    MapRecord want{0x1234, 0x5678, 9, 0x0ABC, 3, 0x2008, 500, 7, 57, 0xFFFF};
    EXPECT_EQ(list[0], want);
    EXPECT_EQ(list[1].x, 0x1111);
    EXPECT_EQ(list[1].next, 0x1111);
    EXPECT_TRUE(parse_item_list(Bytes(15, 1)).empty());
}

TEST(ItemList, AMapsListIsTheArchiveEntryOfItsNumber) {
    kit::FlexDesc desc;
    // Each u16 sets x and the 14 bytes after it pad the record to 16, so the entry holds two
    // records.
    desc.set(2, kit::ByteWriter().u16(7).fill(14).u16(8).fill(14).take());
    Flex archive;
    ASSERT_TRUE(archive.parse(kit::flex_bytes(desc)));
    std::vector<MapRecord> list = read_item_list(archive, 2);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].x, 8);
    EXPECT_TRUE(read_item_list(archive, 1).empty());
    EXPECT_TRUE(read_item_list(archive, 99).empty());
}

TEST(ItemList, NestingFollowsTheDepthInX) {
    TypeFlags types = tables_with_container(chest);
    struct Case {
        const char* name;
        std::vector<MapRecord> records;
        std::vector<std::int32_t> want;
    };
    // In the second case the chests are records 0 and 1. Depth 2 puts the first coin in chest 1,
    // and the following depth 1 closes that chest, so the last coin goes into chest 0.
    const Case cases[] = {
        {"two items in a chest, then one on the map",
         {at(100, chest), at(1, coin), at(1, coin), at(200, coin)},
         {-1, 0, 0, -1}},
        {"a chest in a chest", {at(10, chest), at(1, chest), at(2, coin), at(1, coin)}, {-1, 0, 1, 0}},
        {"a depth deeper than the open containers lies on the map", {at(100, chest), at(2, coin)}, {-1, -1}},
        {"depth 1 after a chest is inside it, whatever its place", {at(1, chest), at(1, coin)}, {-1, 0}},
        {"a shape that is no container holds nothing", {at(100, coin), at(1, coin)}, {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<NestedRecord> list = nest_item_list(c.records, types);
        EXPECT_EQ(containers(list), c.want);
        ASSERT_EQ(list.size(), c.records.size());
        EXPECT_EQ(list.back().record, c.records.back());
    }
}

std::vector<NestedRecord> sample_list() {
    MapRecord chest_record{1000, 2000, 16, chest, 2, 0x0040, 77, 3, 5, 0x1234};
    MapRecord coin_record{1, 0, 0, coin, 0, 0x0008, 12, 0, 0, 0};
    return {{chest_record, -1}, {coin_record, 0}};
}

TEST(ItemList, SavedListsRoundTripWithoutTheNextField) {
    SaveWriter w;
    save_nested_list(w, sample_list());
    // A count of 4 bytes, then 18 per record: the 16 bytes of the map layout less the 2 of next,
    // plus a 4-byte container index.
    EXPECT_EQ(w.size(), 4u + 2 * 18);
    SaveReader r(w.bytes());
    std::vector<NestedRecord> back = load_nested_list(r);
    EXPECT_FALSE(r.bad());
    EXPECT_EQ(r.remaining(), 0u);
    std::vector<NestedRecord> want = sample_list();
    want[0].record.next = 0;
    EXPECT_EQ(back, want);
}

TEST(ItemList, DamagedSavedListsFailTheReader) {
    SaveWriter good;
    save_nested_list(good, sample_list());
    Bytes huge_count = good.bytes();
    huge_count[0] = huge_count[1] = huge_count[2] = huge_count[3] = 0xFF;
    Bytes forward_link = good.bytes();
    // Byte 36 lies past the count (4), the chest's record (18) and the coin's own fields (14),
    // where its container index begins.
    forward_link[4 + 18 + 14] = 5;  // the coin's container points past itself
    Bytes cut = good.bytes();
    cut.pop_back();
    for (const Bytes& bytes : {huge_count, forward_link, cut}) {
        SaveReader r(bytes);
        load_nested_list(r);
        EXPECT_TRUE(r.bad());
    }
}

}  // namespace
}  // namespace vr
