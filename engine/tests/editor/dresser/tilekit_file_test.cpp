// The tile-kit file: reading, its error texts, and writing back.
#include <gtest/gtest.h>

#include <string>

#include "editor/dresser/dresser_fixture.h"
#include "editor/dresser/json_width_layout.h"
#include "editor/dresser/tilekit_file.h"

namespace vr {
namespace {

// A kit text of the given sections after the format.
std::string kit_text(const std::string& sections) {
    // The comma is added only when sections follow, because a trailing comma is bad JSON to the
    // reader.
    return R"({"format": "voren-tilekit")" + (sections.empty() ? "" : ", " + sections) + "}";
}

// Reads a text that must be accepted. On a failure it reports the error with the text and still
// returns the kit as far as it was filled, so the caller's own checks run on it.
TileKit read_ok(const std::string& text) {
    TileKit kit;
    std::string error;
    EXPECT_TRUE(read_tilekit(text, kit, error)) << error << "\n" << text;
    return kit;
}

// The counterpart for texts that must be refused: the half-filled kit is dropped and the error
// text handed back.
std::string read_error(const std::string& text) {
    TileKit kit;
    std::string error;
    EXPECT_FALSE(read_tilekit(text, kit, error)) << text;
    return error;
}

TEST(TilekitRead, AFormatAloneIsAnEmptyKit) {
    const TileKit kit = read_ok(kit_text(""));
    // Compares with a default kit, so every field left out of the text must keep its default.
    EXPECT_EQ(kit, TileKit{});
    EXPECT_EQ(kit.version, 1);
    EXPECT_EQ(kit.cell, 128);
}

TEST(TilekitRead, FailuresBeforeTheSectionsLeaveTheKitAlone) {
    const struct {
        std::string text;
        std::string error_start;
    } cases[] = {
        {"", "tilekit: bad JSON: "},
        {R"({"format": "voren-tilekit",})", "tilekit: bad JSON: "},
        {R"({"format": "voren-tilekit" /* no comments */})", "tilekit: bad JSON: "},
        {R"({"format": "voren-tilekit "})", "tilekit: not a voren-tilekit file"},
        {R"({"version": 1})", "tilekit: not a voren-tilekit file"},
        {R"(["voren-tilekit"])", "tilekit: bad field: "},
    };
    for (const auto& c : cases) {
        TileKit kit;
        // A mark that shows whether the reader touched the kit: these failures are found before
        // the kit is reset.
        kit.source = "kept";
        std::string error;
        EXPECT_FALSE(read_tilekit(c.text, kit, error)) << c.text;
        // Searching backwards from position 0 is a test for a prefix. The JSON library's own
        // message follows the colon, so the rest of the text is not compared.
        EXPECT_EQ(error.rfind(c.error_start, 0), 0u) << c.text << ": " << error;
        EXPECT_EQ(kit.source, "kept") << c.text;
    }
    TileKit kit;
    std::string error;
    // A file that cannot be opened is reported with its path, in place of a JSON error about empty
    // text.
    EXPECT_FALSE(load_tilekit("/nonexistent/tilekit.json", kit, error));
    EXPECT_EQ(error, "tilekit: cannot open /nonexistent/tilekit.json");
}

TEST(TilekitRead, BadFieldsNameWhereTheyLieAndWhatWasWanted) {
    // Each text fails with "tilekit: bad field: " and then this.
    const struct {
        // Placed after the format member by kit_text, so each text passes the format check and
        // fails in its section.
        std::string sections;
        // The path runs from the section inwards, and list positions count from 1: the second of
        // two floors is "floors 2". Range errors are the exception, as they give the number and no
        // path. Their values sit just past an edge, such as 2147483648, one more than a 32-bit
        // signed number holds.
        std::string after_prefix;
    } cases[] = {
        {R"("themes": {"cave": {"shore": {"x": []}}})",
         "themes cave: shore \"x\": expected a number as the key"},
        {R"("shapes": {"twelve": {}})", "shapes \"twelve\": expected a number as the key"},
        {R"("shapes": {"99999999999": {}})", "shapes \"99999999999\": expected a number as the key"},
        {R"("floors": [{"edge": {"": []}}])", "floors 1: edge \"\": expected a number as the key"},
        {R"("themes": {"cave": {"area_maps": {"a": 1}}})",
         "themes cave: area_maps \"a\": expected a number as the key"},
        {R"("version": "2")", "version: expected a number, found text"},
        {R"("source": 3)", "source: expected text, found a number"},
        {R"("cell": null)", "cell: expected a number, found null"},
        {R"("walls": [{"land_top": 1}])", "walls 1: land_top: expected true or false, found a number"},
        {R"("themes": {"cave": []})", "themes cave: expected an object, found a list"},
        {R"("themes": [])", "themes: expected an object, found a list"},
        {R"("floors": [{}, 3])", "floors 2: expected an object, found a number"},
        {R"("floors": {"a": {"pairs": [3]}})", "floors 1: pairs 1: expected a list, found a number"},
        {R"("floors": [{"pairs": [[1, 2, "3", 4]]}])", "floors 1: pairs 1: 3: expected a number, found text"},
        {R"("floors": [{"tiles": [[1, 2], [1, "2"]]}])",
         "floors 1: tiles: 2: frame: expected a number, found text"},
        {R"("themes": {"cave": {"shore": {"4": [{"weight": "x"}]}}})",
         "themes cave: shore 4: 1: weight: expected a number, found text"},
        {R"("walls": [{"ew": {"2": [[1, 2, null]]}}])",
         "walls 1: ew 2: 1: weight: expected a number, found null"},
        {R"("walls": [{"themes": {"cave": "most"}}])",
         "walls 1: themes: cave: expected a number, found text"},
        {R"("prefabs": [{"keywords": ["a", 1]}])", "prefabs 1: keywords 2: expected text, found a number"},
        {R"("prefabs": [{"items": [[1, 2, 3, 4, 5, "f"]]}])",
         "prefabs 1: items 1: flags: expected a number, found text"},
        {R"("themes": {"cave": {"maps": {}}})", "themes cave: maps: expected a list, found an object"},
        {R"("shapes": {"1": {"fp": {"x": 1, "y": 2, "z": 3}}})",
         "shapes 1: fp: expected a list, found an object"},
        {R"("adjacency": [["wall", 1, 2, 3, 4, 5, "6"]])",
         "adjacency 1: count: expected a number, found text"},
        // Numbers beyond their field's range are bad fields too, not values cut at random.
        {R"("cell": 2147483648)", "number 2147483648 out of range"},
        {R"("version": -2147483649)", "number -2147483649 out of range"},
        {R"("counts": {"maps": 1e300})", "number 1e+300 out of range"},
        {R"("floors": [{"footprint": 3e9}])", "number 3000000000.0 out of range"},
        {R"("shapes": {"1": {"tflags": 4294967296}})", "number 4294967296 out of range"},
        {R"("floors": [{"tiles": [[18446744073709551615, 0]]}])", "number 18446744073709551615 out of range"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read_error(kit_text(c.sections)), "tilekit: bad field: " + c.after_prefix) << c.sections;
}

TEST(TilekitRead, ABadFieldLeavesTheKitResetAndPartlyFilled) {
    TileKit kit;
    // An old value that must be gone afterwards: once the sections are being read, the kit has
    // already been reset.
    kit.source = "old";
    std::string error;
    EXPECT_FALSE(read_tilekit(kit_text(R"("counts": {"a": 1}, "themes": {"cave": 3})"), kit, error));
    EXPECT_EQ(kit.source, "");
    // The counts come before the themes, so they are already in when the bad theme stops the
    // reading. After a failure the kit therefore holds neither the old content nor all of the new.
    EXPECT_EQ(kit.counts.at("a"), 1);
    EXPECT_TRUE(kit.themes.empty());
}

// Eight entries must give eight pieces. Entries that are no piece, or too short like [4], become
// the default {0, 0, 1.0} and are not dropped, so the pieces after them keep their index.
TEST(TilekitRead, PiecesTakeEveryFormAndKeepTheirPlace) {
    const TileKit kit =
        read_ok(kit_text(R"("floors": [{"tiles": [[3, 0], {"shape": 3, "frame": 1, "weight": 2.5}, 7,
        "x", [4], null, [70000, -1, 0.5, 9], true]}, {"tiles": {"a": [1, 2]}}])"));
    ASSERT_EQ(kit.floors.size(), 2u);
    const KitFloor& f = kit.floors[0];
    EXPECT_EQ(f.id, "");
    EXPECT_EQ(f.footprint, 128);
    // Shape and frame are cut to 16 bits: 70000 - 65536 = 4464, and -1 becomes 65535. The fourth
    // value of that entry is ignored.
    const PieceList expected = {{3, 0, 1.0}, {3, 1, 2.5}, {0, 0, 1.0},        {0, 0, 1.0},
                                {0, 0, 1.0}, {0, 0, 1.0}, {4464, 65535, 0.5}, {0, 0, 1.0}};
    EXPECT_EQ(f.tiles, expected);
    // A tiles member that is an object, not a list, counts as no tiles and is not an error.
    EXPECT_TRUE(kit.floors[1].tiles.empty());
}

// Shore keys are read as numbers from their start, so "7x" lands in mask 7, while 16 and -1 lie
// outside the masks and are dropped. Wall lengths must match as text: "01" does not replace the
// list of "1", and "5" is dropped. A null in place of the length lists is accepted.
TEST(TilekitRead, MaskAndLengthListsKeepOnlyTheirKeys) {
    const TileKit kit =
        read_ok(kit_text(R"("themes": {"cave": {"shore": {"3": [[1, 2]], "16": [[4, 5]], " -1": [[6, 7]],
        "7x": [[8, 9]]}}}, "walls": [{"ew": {"1": [[10, 0]], "5": [[11, 0]], "01": [[12, 0]]}, "ns": null}])"));
    const KitTheme& cave = kit.themes.at("cave");
    // Goes through all masks, so a list that strayed into a wrong slot would show up.
    for (std::size_t mask = 0; mask < mask_count; ++mask) {
        if (mask == 3)
            EXPECT_EQ(cave.shore[mask], (PieceList{{1, 2, 1.0}}));
        else if (mask == 7)
            EXPECT_EQ(cave.shore[mask], (PieceList{{8, 9, 1.0}}));
        else
            EXPECT_TRUE(cave.shore[mask].empty()) << mask;
    }
    const KitWall& wall = kit.walls.at(0);
    EXPECT_EQ(wall.ew[1], (PieceList{{10, 0, 1.0}}));
    for (std::size_t length = 2; length < wall_lengths; ++length) EXPECT_TRUE(wall.ew[length].empty());
}

// A prefab item needs at least five values; the remaining four default to 0 and a tenth is
// ignored. An adjacency needs all seven, so the floor entry with six is skipped. Entries that are
// no list are skipped too, without an error.
TEST(TilekitRead, ShortItemsAndAdjacenciesAreSkipped) {
    const TileKit kit = read_ok(kit_text(R"("prefabs": [{"items": [[100, 2, 0, 0, 0], [100, 2, 0, 0], 5,
        [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]]}], "adjacency": [["floor", 1, 2, 3, 4, 5], ["wall", 1, 2, 3, 4, 5, 6], 7])"));
    const std::vector<KitPrefabItem>& items = kit.prefabs.at(0).items;
    // Stops here on a wrong count, because the lines below index the list.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], (KitPrefabItem{100, 2, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(items[1], (KitPrefabItem{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    ASSERT_EQ(kit.adjacency.size(), 1u);
    EXPECT_EQ(kit.adjacency[0].kind, "wall");
}

// Both "7" and "007" read as shape 7, and the later one in the text replaces the earlier, which
// leaves two shapes in all.
TEST(TilekitRead, ShapesAreKeyedByNumberAndLaterMembersWin) {
    const TileKit kit =
        read_ok(kit_text(R"("shapes": {"12": {"role": "Wall", "name": "a"}, "7": {"role": "egg"},
        "007": {"role": "door", "uses": 3}})"));
    // Role names are matched by case, so "Wall" gives no role, and that is not an error.
    EXPECT_EQ(kit.shapes.at(12).role, PieceRole::none);
    // The shape's number comes from its key and is copied into the record.
    EXPECT_EQ(kit.shapes.at(12).shape, 12);
    EXPECT_EQ(kit.shapes.at(7).role, PieceRole::door);
    EXPECT_EQ(kit.shapes.at(7).uses, 3);
    EXPECT_EQ(kit.shapes.size(), 2u);
}

// A footprint a game shape cannot have (a typing slip of 1e9 made every dressing take seconds) is
// held to the largest one, with a warning naming the shape and the key.
TEST(TilekitRead, FootprintsAreHeldToWhatAShapeCanHave) {
    const struct {
        const char* fp;
        KitTriple held;
        // Null means that no warning may come, an empty text that one must come with the usual
        // start, and any other text is compared whole.
        const char* warning;
    } cases[] = {
        {"[480, 480, 120]", {480, 480, 120}, nullptr},
        {"[0, 32, 0]", {0, 32, 0}, nullptr},
        {"[1e9, 64, 8]",
         {480, 64, 8},
         "tilekit: shape 5: \"fp\" [1000000000, 64, 8] held to [480, 64, 8] (a footprint reaches 0 to [480, "
         "480, 120])"},
        {"[481, 2147483647, 121]", {480, 480, 120}, ""},
        {"[-1, -1e9, -8]", {0, 0, 0}, ""},
    };
    for (const auto& c : cases) {
        // The value is spliced in as raw JSON text, so forms like 1e9 reach the reader as they are
        // written.
        const TileKit kit = read_ok(kit_text(std::string(R"("shapes": {"5": {"fp": )") + c.fp + "}}"));
        EXPECT_EQ(kit.shapes.at(5).fp, c.held) << c.fp;
        if (!c.warning) {
            EXPECT_TRUE(kit.warnings.empty()) << c.fp;
            continue;
        }
        // Three values out of range in one footprint still give a single warning for the shape.
        ASSERT_EQ(kit.warnings.size(), 1u) << c.fp;
        if (*c.warning) {
            EXPECT_EQ(kit.warnings[0], c.warning);
        }
        EXPECT_EQ(kit.warnings[0].rfind("tilekit: shape 5: \"fp\" ", 0), 0u) << kit.warnings[0];
    }
    // The held kit writes back what it holds, and reads again without a warning.
    const TileKit held =
        read_ok(kit_text(R"("shapes": {"5": {"fp": [1e9, 1e9, 1e9]}, "6": {"fp": [9, 9, 9]}})"));
    // Shape 6 is within range and adds nothing, so the one warning belongs to shape 5.
    EXPECT_EQ(held.warnings.size(), 1u);
    EXPECT_TRUE(read_ok(write_tilekit(held)).warnings.empty());
}

TEST(TilekitRead, PairsWithFewerThanFourValuesAreSkipped) {
    const TileKit kit = read_ok(
        kit_text(R"("floors": [{"tiles": [[1, 0]], "pairs": [[0, 0, 1, 2], [0, 1], [], [5, 6, 7, 8, 9]]}])"));
    // The pairs with two and no values vanish, and the fifth value of the last one is cut off: two
    // pairs remain of four.
    EXPECT_EQ(kit.floors.at(0).pairs, (std::vector<KitPair>{{0, 0, 1, 2}, {5, 6, 7, 8}}));
}

TEST(TilekitRead, TheHandWrittenKitReadsWhole) {
    const TileKit kit = dresser_test::test_kit();
    EXPECT_EQ(kit.version, 2);
    EXPECT_EQ(kit.counts.at("pieces"), 120);
    EXPECT_EQ(kit.themes.size(), 4u);
    EXPECT_EQ(kit.floors.size(), 8u);
    const KitTheme& cave = kit.themes.at("cave");
    // Kept as a list of number pairs, although the file has them as an object with number keys.
    EXPECT_EQ(cave.area_maps, (std::vector<std::pair<std::int32_t, std::int32_t>>{{5, 2}, {7, 1}}));
    EXPECT_EQ(cave.trim_void[0], (PieceList{{151, 0, 1.0}}));
    EXPECT_TRUE(cave.trim_void[1].empty());
    const KitWall& rock = kit.walls.at(0);
    EXPECT_TRUE(rock.land_top);
    EXPECT_EQ(rock.door_ns, (KitPiece{181, 1, 1.0}));
    // Theme shares are a list too, so their order is part of the comparison.
    EXPECT_EQ(rock.themes, (std::vector<ThemeShare>{{"cave", 0.75}, {"crypt", 0.25}}));
    EXPECT_EQ(kit.floors[2].pairs.size(), 5u);  // the two-value pair is left out
    EXPECT_EQ(kit.shapes.count(199), 0u);       // named by the stone tiles only
    // The fixture kit has no footprint out of range; a warning here would mean that the fixture or
    // the limits have changed.
    EXPECT_TRUE(kit.warnings.empty());
}

// Piece weights are written with two decimals, shares, scatter and roof fractions with three. The
// values sit halfway between two steps and must go up: 0.125 becomes 0.13 and 0.0625 becomes
// 0.063.
TEST(TilekitWrite, RoundsWeightsSharesAndFractions) {
    TileKit kit;
    KitFloor floor;
    floor.tiles = {{1, 2, 0.125}};
    floor.roof_fraction = 0.0005;
    kit.floors.push_back(floor);
    kit.themes["cave"].scatter = 0.0625;
    kit.shapes[5].themes = {{"cave", 0.0005}};
    KitWall wall;
    kit.walls.push_back(wall);
    const OrderedJson doc = OrderedJson::parse(write_tilekit(kit));
    // Parsed from text and compared as JSON, so the layout of the file plays no part.
    EXPECT_EQ(doc["floors"][0]["tiles"][0], OrderedJson::parse("[1,2,0.13]"));
    EXPECT_EQ(doc["floors"][0]["roof_fraction"].get<double>(), 0.001);
    EXPECT_EQ(doc["themes"]["cave"]["scatter"].get<double>(), 0.063);
    EXPECT_EQ(doc["shapes"]["5"]["themes"]["cave"].get<double>(), 0.001);
    // Lengths without pieces are left out, but the object itself is still written.
    EXPECT_EQ(doc["walls"][0]["ew"], OrderedJson::object());
    // A shape without a name gets no name member, not an empty one.
    EXPECT_FALSE(doc["shapes"]["5"].contains("name"));
    EXPECT_EQ(doc["doc"].size(), 16u);
}

TEST(TilekitWrite, KeysComeInTheFileOrder) {
    const OrderedJson doc = OrderedJson::parse(write_tilekit(dresser_test::test_kit()));
    // Joins the member names in the order they stand. This works because OrderedJson keeps the
    // order of the text, where a sorting JSON type would hide a wrong one.
    const auto keys = [](const OrderedJson& object) {
        std::string all;
        for (const auto& [key, value] : object.items()) all += key + " ";
        return all;
    };
    EXPECT_EQ(keys(doc),
              "format version doc cell source counts themes floors walls prefabs shapes adjacency ");
    EXPECT_EQ(keys(doc["themes"]), "cave crypt dungeon forest ");
    EXPECT_EQ(keys(doc["themes"]["cave"]),
              "label maps area_maps areas floor interior_floor floors_alt water lava roof wall ledge scatter "
              "lights "
              "plants trees decor clutter furniture trim_void shore fallback ");
    EXPECT_EQ(keys(doc["themes"]["cave"]["trim_void"]), "n e s w ");
    // Masks with an empty list are not written, so just the two filled ones appear.
    EXPECT_EQ(keys(doc["themes"]["cave"]["shore"]), "7 14 ");
    EXPECT_EQ(keys(doc["floors"][2]),
              "id kind label count z footprint roof_fraction tiles accents pairs edge ");
    EXPECT_EQ(keys(doc["walls"][0]),
              "id label height count land_top ew ns post jamb door_ew door_ns door_quality themes ");
    EXPECT_EQ(keys(doc["walls"][0]["ew"]), "1 4 ");
    EXPECT_EQ(keys(doc["prefabs"][0]), "id label keywords theme map at size items ");
    // Shapes are ordered as numbers: 12 comes before 100, which a sort by text would turn round.
    EXPECT_EQ(keys(doc["shapes"]), "12 100 101 102 110 120 121 122 130 131 140 150 151 152 160 ");
    EXPECT_EQ(keys(doc["shapes"]["100"]), "role name fp tflags family uses nonfixed z frames themes ");
    EXPECT_EQ(doc["doc"][0], "Tile kit for the map dresser (engine/src/editor/dresser, docs/area_format).");
    // The last of the 16 lines of the doc list, checked with the first to pin both ends.
    EXPECT_EQ(doc["doc"][15],
              "adjacency: the most common piece-to-piece offsets (kind, a, b, dx, dy, dz, count).");
    // All nine values are written out, even when the trailing ones are 0 and the reader would fill
    // them in.
    EXPECT_EQ(doc["prefabs"][0]["items"][0], OrderedJson::parse("[150,0,0,0,0,0,0,0,0]"));
}

TEST(TilekitWrite, ReadWriteReadKeepsTheKitAndTheTextWritesBackByteForByte) {
    const TileKit kit = dresser_test::test_kit();
    // The first write may round numbers; from then on, reading and writing must change nothing.
    const std::string text = write_tilekit(kit);
    ASSERT_EQ(text.back(), '\n');
    // Breaking lines at a width of 110 must leave the content as it is: parsing the laid-out text
    // gives the same document.
    EXPECT_EQ(OrderedJson::parse(json_width_layout(OrderedJson::parse(text), 110)).dump(),
              OrderedJson::parse(text).dump());
    // With a width that nothing exceeds, the layout puts it all on one line, the same as a plain
    // dump.
    EXPECT_EQ(json_width_layout(OrderedJson::parse(text), 1 << 30), OrderedJson::parse(text).dump());
    const TileKit again = read_ok(text);
    // Only the rounded numbers change: the cave's scatter of 0.125 and the stone's fraction.
    TileKit rounded = kit;
    rounded.themes.at("cave").scatter = 0.125;
    rounded.floors[2].roof_fraction = 0.001;
    EXPECT_EQ(again, rounded);
    // Rounding a number that is already rounded gives the same number, so the second text equals
    // the first byte for byte.
    EXPECT_EQ(write_tilekit(again), text);
    const TileKit sample = dresser_test::test_kit("sample_kit.json");
    // This kit comes back equal without any adjustment, so writing must not alter a single value
    // in it.
    EXPECT_EQ(read_ok(write_tilekit(sample)), sample);
}

TEST(TilekitWrite, PiecesAndSharesAsArraysAndObjects) {
    // A weight of one is written as 1.0, not left out or shortened to 1.
    EXPECT_EQ(piece_to_json({3, 4, 1.0}).dump(), "[3,4,1.0]");
    EXPECT_EQ(pieces_to_json({}).dump(), "[]");
    // The order of the list is kept: "b" stays ahead of "a" in both directions.
    EXPECT_EQ(theme_shares_to_json({{"b", 0.5}, {"a", 0.25}}).dump(), R"({"b":0.5,"a":0.25})");
    EXPECT_EQ(theme_shares_from_json(OrderedJson::parse(R"({"b":0.5,"a":1})")),
              (std::vector<ThemeShare>{{"b", 0.5}, {"a", 1.0}}));
    // A list where an object is expected gives no shares and no error.
    EXPECT_TRUE(theme_shares_from_json(OrderedJson::parse("[1]")).empty());
    // The absent shape and weight take their defaults, 0 and 1.0.
    EXPECT_EQ(piece_from_json(OrderedJson::parse(R"({"frame": 2})")), (KitPiece{0, 2, 1.0}));
}

}  // namespace
}  // namespace vr
