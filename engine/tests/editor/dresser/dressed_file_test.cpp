// The dressed-area file: written, read back as map records, and the records of a result.
#include <gtest/gtest.h>

#include <array>

#include "editor/dresser/dress.h"
#include "editor/dresser/dressed_file.h"
#include "editor/dresser/dresser_fixture.h"
#include "editor/dresser/json_width_layout.h"

namespace vr {
namespace {

using dresser_test::area_of;

// What one call of read_dressed hands back. The list starts empty and the origin at zero, so a
// text that sets neither shows as those values.
struct Read {
    bool ok = false;
    std::vector<MapRecord> items;
    std::array<std::int32_t, 3> origin{};
    std::string error;
};

Read read(const std::string& text) {
    Read r;
    r.ok = read_dressed(text, r.items, r.origin, r.error);
    return r;
}

// A dressed text with these items and further members.
std::string dressed_text(const std::string& items, const std::string& members = "") {
    // The items text goes inside the list's brackets as it stands, so "3" gives a list holding a
    // bare number. Further members follow the list, with a comma only when there are some.
    return R"({"format": "voren-dressed", "origin": [10, 20, 30], "items": [)" + items + "]" +
           (members.empty() ? "" : ", " + members) + "}";
}

// Positions in the error texts count from 1: a bad x in the second item is "items 2: x", and the
// middle number of the origin is "origin 2".
TEST(ReadDressed, FailuresGiveTheirTextsAndLeaveTheListBeforeTheFormat) {
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"",
         "dressed: [json.exception.parse_error.101] parse error at line 1, column 1: syntax error while "
         "parsing value - unexpected end of input; expected '[', '{', or a literal"},
        {R"({"format": "voren-area"})", "dressed: format is not \"voren-dressed\""},
        {R"({"items": []})", "dressed: format is not \"voren-dressed\""},
        {"[]", "dressed: the file: expected an object, found a list"},
        {R"({"format": ["voren-dressed"]})", "dressed: format: expected text, found a list"},
        {dressed_text("3"), "dressed: items 1: expected an object, found a number"},
        {dressed_text(R"({}, {"x": "1"})"), "dressed: items 2: x: expected a number, found text"},
        {dressed_text(R"({"frame": false, "flags": {}})"),
         "dressed: items 1: flags: expected a number, found an object"},
        {R"({"format": "voren-dressed", "origin": [1, "2", 3]})",
         "dressed: origin 2: expected a number, found text"},
        {dressed_text(R"({"shape": 1e300})"), "dressed: number 1e+300 out of range"},
        {R"({"format": "voren-dressed", "origin": [1, 2, 4294967296]})",
         "dressed: number 4294967296 out of range"},
    };
    for (const auto& c : cases) {
        // The outputs start with two records and the origin 7, 8, 9, so a failure that touches
        // them can be told from one that does not.
        std::vector<MapRecord> items(2);
        std::array<std::int32_t, 3> origin{7, 8, 9};
        std::string error;
        EXPECT_FALSE(read_dressed(c.text, items, origin, error)) << c.text;
        // The whole text is compared. The first case includes the JSON library's own message, so a
        // change of its wording breaks this check.
        EXPECT_EQ(error, c.error) << c.text;
        // Untouched outputs are checked for the empty text and the wrong or missing format alone.
        // After a failure in a later field the test promises nothing about the list or origin, so
        // callers should not use them.
        if (c.error == "dressed: format is not \"voren-dressed\"" || c.text.empty()) {
            EXPECT_EQ(items.size(), 2u);
            EXPECT_EQ(origin, (std::array<std::int32_t, 3>{7, 8, 9}));
        }
    }
}

// Position and the other numbers are treated differently. An x or y outside 0 to 65535, or a z
// outside 0 to 255, drops the item without an error, while an oversized shape, frame or flags
// value is cut to its low bits and the item stays.
TEST(ReadDressed, ItemsOutsideTheRecordsRangesAreLeftOut) {
    const Read r =
        read(dressed_text(R"({"x": 65536}, {"z": 256}, {"x": -1}, {"y": 4294967296}, {"x": 65536.5},
        {"x": 65535, "y": 65535, "z": 255, "shape": 70000, "frame": 300, "flags": -1, "quality": 65537, "npcnum": 257,
         "mapnum": 511, "role": "roof"}, {}, {"x": 3.9, "z": 0.5})"));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.origin, (std::array<std::int32_t, 3>{10, 20, 30}));
    // Of the eight items the first five are dropped for their position. Even 4294967296 as a y
    // only drops its item, though the same number in the origin fails the read.
    ASSERT_EQ(r.items.size(), 3u);
    MapRecord full;
    full.x = full.y = 65535;
    full.z = 255;
    // 70000 - 65536 leaves 4464. In the same way frame 300 keeps 300 - 256 = 44, flags -1 becomes
    // 0xFFFF, and mapnum 511 becomes 255.
    full.shape = 70000 & 0xFFFF;
    full.frame = 44;
    full.flags = 0xFFFF;
    full.quality = 1;
    full.npcnum = 1;
    full.mapnum = 255;
    EXPECT_EQ(r.items[0], full);
    // An item without members is still a record, with the default in each field.
    EXPECT_EQ(r.items[1], MapRecord{});
    // Fractions are cut, not rounded: x 3.9 gives 3 and z 0.5 gives 0.
    EXPECT_EQ(r.items[2], map_item(3, 0, 0, 0, 0));
}

TEST(ReadDressed, OriginNeedsThreeNumbersAndItemsMayBeMissing) {
    const Read short_origin = read(R"({"format": "voren-dressed", "origin": [1, 2]})");
    ASSERT_TRUE(short_origin.ok);
    // Two numbers are too few, so neither is taken and the read still succeeds. A fourth number,
    // as in the text below, is ignored.
    EXPECT_EQ(short_origin.origin, (std::array<std::int32_t, 3>{0, 0, 0}));
    EXPECT_TRUE(short_origin.items.empty());
    EXPECT_EQ(read(R"({"format": "voren-dressed", "origin": [1, 2, 3, 4]})").origin,
              (std::array<std::int32_t, 3>{1, 2, 3}));
}

TEST(DressedItems, PositionsAreHeldAndRoofsLeftOutUnlessKept) {
    DressResult result;
    // Out of range on each axis: x -5 is held at 0, y 65536 at 65535 and z 300 at 255, where the
    // file reader would drop such an item. The frame is cut instead, 300 to 44.
    result.items.push_back(DressItem::make(5, 300, -5, 65536, 300, "roof", 0, 0));
    // The role is compared exactly, so "roofs" and "Roof" do not count as roofs and stay in both
    // lists.
    result.items.push_back(DressItem::make(6, 1, 1, 2, 3, "roofs", 0, 0));
    result.items.push_back(DressItem::make(7, 1, 1, 2, 3, "Roof", 0, 0));
    result.items[1].quality = 9;
    result.items[1].npcnum = 4;
    result.items[1].mapnum = 5;
    result.items[1].flags = 0x20;
    const std::vector<MapRecord> kept = dressed_items(result, true);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0], map_item(0, 65535, 255, 5, 44));
    MapRecord second = map_item(1, 2, 3, 6, 1);
    second.flags = 0x20;
    second.quality = 9;
    second.npcnum = 4;
    second.mapnum = 5;
    EXPECT_EQ(kept[1], second);
    const std::vector<MapRecord> no_roofs = dressed_items(result, false);
    ASSERT_EQ(no_roofs.size(), 2u);
    EXPECT_EQ(no_roofs[0].shape, 6);
    EXPECT_EQ(no_roofs[1].shape, 7);
}

TEST(WriteDressed, AnEmptyResultHoldsEveryKey) {
    const DresserArea area = area_of({});
    // Seed 0 takes the area's seed, which is 1 here. The empty kit has no "cave" theme, yet that
    // gives no warning because the area has no cells to dress.
    const std::string text = write_dressed(area, dress_area(area, TileKit{}, 0, {0, 0, 0}));
    // The comparison is of the exact text, so key order, the one-space indent, lists kept on one
    // line and the closing newline are all part of the format.
    EXPECT_EQ(text, R"({
 "format": "voren-dressed",
 "version": 1,
 "name": "",
 "theme": "cave",
 "seed": 1,
 "cell": 128,
 "origin": [0,0,0],
 "size": [0,0],
 "items": [],
 "pois": [],
 "entrances": [],
 "warnings": [],
 "validation": {
  "ok": false,
  "floor_covered": false,
  "walls_closed": false,
  "overlaps": 0,
  "unsupported": 0,
  "walkable": false,
  "unreachable_pois": [],
  "floor_cells": 0,
  "uncovered_cells": 0,
  "wall_links": 0,
  "wall_gaps": 0,
  "positions": 0,
  "reachable": 0,
  "problems": []
 }
}
)");
}

TEST(WriteDressed, ScoresAreRoundedToTwoDecimalsAwayFromZero) {
    DressResult result;
    // 0.125 is exact in binary, so it is a true tie: rounding to even would give 0.12, and away
    // from zero gives 0.13. The 2.0 shows that a whole score keeps its decimal point.
    for (const double score : {0.125, -0.125, 2.0}) {
        PlacedPoi poi;
        poi.id = "p";
        poi.score = score;
        poi.cell = {1, 2};
        poi.box[2] = 5;
        result.pois.push_back(poi);
    }
    result.entrances = {{1, 2}, {3, 4}};
    // The parsed document keeps the members in the order written, so the dump below checks the
    // order of a point's keys as well as their values.
    const OrderedJson doc = OrderedJson::parse(write_dressed(area_of({"."}), result));
    EXPECT_EQ(
        doc["pois"][0].dump(),
        R"({"id":"p","note":"","prefab":"","label":"","score":0.13,"placed":false,"cell":[1,2],"box":[0,0,5,0]})");
    EXPECT_EQ(doc["pois"][1]["score"].dump(), "-0.13");
    EXPECT_EQ(doc["pois"][2]["score"].dump(), "2.0");
    EXPECT_EQ(doc["entrances"].dump(), "[[1,2],[3,4]]");
}

TEST(WriteDressed, WrittenItemsReadBackAsTheResultsRecords) {
    const TileKit kit = dresser_test::test_kit();
    DresserArea area = area_of({"#...#", "~~.x.", "..=.."}, {"00110", "", "2"}, "cave", 12);
    area.name = "test";
    area.origin[0] = 100;
    area.origin[1] = 200;
    area.origin[2] = 8;
    // Seed 0 resolves to the area's 12, which is why the texts for seeds 12 and 0 can be compared
    // further down.
    DressResult result = dress_area(area, kit, 0, {});
    result.items.push_back(DressItem::make(9, 9, -1, 5, 5, "decor", 0, 0));  // beyond the reader's range
    result.items.back().quality = 3;
    const std::string text = write_dressed(area, result);
    const Read back = read(text);
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(back.origin, (std::array<std::int32_t, 3>{100, 200, 8}));
    // Roofs are kept here because the reader takes items whatever their role.
    std::vector<MapRecord> expected = dressed_items(result, true);
    // The last item has x -1. dressed_items holds it at 0 and keeps it, but the file carries the
    // position unheld and the reader drops it, so it has to go from the expected list.
    expected.pop_back();
    EXPECT_EQ(back.items, expected);
    // Byte for byte the same for the same inputs, and every line what the library reads back.
    EXPECT_EQ(write_dressed(area, dress_area(area, kit, 12, {})),
              write_dressed(area, dress_area(area, kit, 0, {})));
    // At a width of 1 << 30 nothing needs to be broken over lines, so the layout must equal the
    // library's compact dump.
    EXPECT_EQ(json_width_layout(OrderedJson::parse(text), 1 << 30), OrderedJson::parse(text).dump());
}

}  // namespace
}  // namespace vr
