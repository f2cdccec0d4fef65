// Points of interest: the best-matching prefab near the point, or a marker.
#include <gtest/gtest.h>

#include <set>

#include "editor/dresser/dress.h"
#include "editor/dresser/dresser_fixture.h"
#include "editor/dresser/generator.h"

namespace vr {
namespace {

using dresser_test::phases_only;
using dresser_test::with_roles;

// The id stays empty, so results name these points by their place in the list, the first being
// poi1.
DresserPoi point(std::int32_t x, std::int32_t y, std::string note = {}, std::vector<std::string> tags = {},
                 std::string prefab = {}, std::int32_t radius = 2) {
    DresserPoi p;
    p.x = x;
    p.y = y;
    p.note = std::move(note);
    p.tags = std::move(tags);
    p.prefab = std::move(prefab);
    p.radius = radius;
    return p;
}

// The area is taken by value because its points are replaced here; the caller's copy can be used
// again with other points.
DressResult dress(DresserArea area, const std::vector<DresserPoi>& pois, const TileKit& kit,
                  std::uint32_t seed = 1) {
    area.pois = pois;
    return dress_area(area, kit, seed, phases_only);
}

// Seven columns by five rows, so the point 3,2 used by most tests is the middle cell, with open
// floor on all sides.
const std::vector<std::string> kOpen = {".......", ".......", ".......", ".......", "......."};

TEST(PoiWords, WordsAndSingulars) {
    // Words come out in lower case and break at anything but ASCII letters and digits. The two
    // bytes of the accented letter therefore end "caf", while "2nd" stays one word.
    EXPECT_EQ(dresser::name_words("Old, dusty BOOKS!"), (std::vector<std::string>{"old", "dusty", "books"}));
    EXPECT_TRUE(dresser::name_words("").empty());
    EXPECT_EQ(dresser::name_words("caf\xc3\xa9 2nd"), (std::vector<std::string>{"caf", "2nd"}));
    // An ending of ies becomes y in libraries, but the short ties loses only its s. Words like
    // glass and bus keep theirs, and boxes loses just the last letter, with no attempt at better
    // English.
    const std::pair<const char*, const char*> singulars[] = {
        {"libraries", "library"}, {"books", "book"}, {"glass", "glass"},
        {"ties", "tie"},          {"bus", "bus"},    {"boxes", "boxe"},
    };
    for (const auto& [word, single] : singulars) EXPECT_EQ(dresser::singular(word), single) << word;
}

TEST(PlacePois, ScoresPrefabsByTheirWords) {
    const TileKit kit = dresser_test::test_kit("phases_kit.json");
    // A word of the label counts 2 and a keyword 1, so old and chest from the note give 4, and
    // three adds nothing. A matching theme adds 1.5, words in tags count double (8), and a prefab
    // asked for by name scores 100 whatever the note says.
    const struct {
        const char* theme;
        DresserPoi poi;
        const char* prefab;
        double score;
    } cases[] = {
        {"brickhall", point(3, 2, "three old chests"), "chest", 4},
        {"hall", point(3, 2, "three old chests"), "chest", 5.5},  // the prefab's theme is the cell's
        {"brickhall", point(3, 2, "", {"old chests"}), "chest", 8},
        {"brickhall", point(3, 2, "nothing alike", {}, "wagon"), "wagon", 100},
        {"brickhall", point(3, 2, "a cart"), "wagon", 1},
    };
    for (const auto& c : cases) {
        const DressResult result = dress(dresser_test::area_of(kOpen, {}, c.theme), {c.poi}, kit);
        ASSERT_EQ(result.pois.size(), 1u);
        const PlacedPoi& placed = result.pois[0];
        EXPECT_TRUE(placed.placed) << c.poi.note;
        EXPECT_EQ(placed.prefab, c.prefab) << c.poi.note;
        EXPECT_DOUBLE_EQ(placed.score, c.score) << c.poi.note;
        EXPECT_EQ(placed.id, "poi1");
        EXPECT_TRUE(result.warnings.empty()) << testing::PrintToString(result.warnings);
    }
}

TEST(PlacePois, PrefabsAreCentredOnTheLatticeOfTheirBlock) {
    const TileKit kit = dresser_test::test_kit("phases_kit.json");
    const DressResult small =
        dress(dresser_test::area_of(kOpen, {}, "hall"), {point(3, 2, "old chest")}, kit);
    // Cell 3,2 starts at 384,256. A 64 x 64 block in a 128-unit cell leaves 32 on each side, so
    // the box runs from 416 to 479 and from 288 to 351, both ends included.
    EXPECT_EQ(std::vector<std::int32_t>(small.pois[0].box, small.pois[0].box + 4),
              (std::vector<std::int32_t>{416, 288, 479, 351}));
    const std::vector<DressItem> items = with_roles(small, {"poi"});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].x, 416 + 63);
    EXPECT_EQ(items[0].poi, "poi1");

    const DressResult wide =
        dress(dresser_test::area_of(kOpen, {}, "hall"), {point(3, 2, "", {}, "wagon")}, kit);
    // A block of 2 x 1 cells from the point's cell; the offsets 28 and 14 go down to the lattice's 0.
    EXPECT_EQ(std::vector<std::int32_t>(wide.pois[0].box, wide.pois[0].box + 4),
              (std::vector<std::int32_t>{384, 256, 583, 355}));
}

TEST(PlacePois, TheSearchRunsOneRingBeyondTheRadius) {
    const TileKit kit = dresser_test::test_kit("phases_kit.json");
    // The point stands on a wall; the nearest open floor is one ring out, then two rings out.
    const struct {
        std::vector<std::string> rows;
        std::int32_t radius;
        bool prefab;
    } cases[] = {
        {{".....", ".....", "..#..", ".....", "....."}, 0, true},
        {{".......", ".#####.", ".#####.", ".#####.", ".#####.", ".#####.", "......."}, 1, false},
        {{".......", ".#####.", ".#####.", ".#####.", ".#####.", ".#####.", "......."}, 2, true},
    };
    for (const auto& c : cases) {
        const std::int32_t middle = static_cast<std::int32_t>(c.rows.size() / 2);
        const DressResult result = dress(dresser_test::area_of(c.rows, {}, "hall"),
                                         {point(middle, middle, "chest", {}, {}, c.radius)}, kit);
        EXPECT_EQ(result.pois[0].prefab.empty(), !c.prefab) << c.radius;
        // Without a prefab the point still gets a marker, so it counts as placed in every case.
        EXPECT_TRUE(result.pois[0].placed);
    }
}

TEST(PlacePois, MarkersWarningsAndPointsThatGetNothing) {
    TileKit kit = dresser_test::test_kit("phases_kit.json");
    const DresserArea area = dresser_test::area_of(kOpen, {}, "hall");
    // An empty note matches nothing: a marker from the theme's lights, about the cell's middle.
    const DressResult marked = dress(area, {point(3, 2)}, kit);
    EXPECT_EQ(marked.pois[0].label, "marker (torch)");
    EXPECT_TRUE(marked.pois[0].prefab.empty());
    EXPECT_EQ(marked.warnings,
              (std::vector<std::string>{"POI poi1: no prefab matched \"\", placed a marker"}));
    std::vector<DressItem> items = with_roles(marked, {"poi"});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].x, 479);
    EXPECT_EQ(items[0].y, 351);

    // A footprint as large as the cell leaves no room to centre it, so the marker's far corner
    // must be the cell's last unit, 511,383.
    kit.shapes.at(260).fp = {128, 128, 24};
    items = with_roles(dress(area, {point(3, 2)}, kit), {"poi"});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].x, 511);
    EXPECT_EQ(items[0].y, 383);

    // A named prefab without items is never placed.
    const DressResult ghost = dress(area, {point(3, 2, "shrine", {}, "ghost")}, kit);
    EXPECT_TRUE(ghost.pois[0].prefab.empty());
    EXPECT_EQ(ghost.pois[0].label, "marker (torch)");

    // This theme offers no marker to fall back on, so the point is left unplaced and the warning
    // says so.
    const DressResult bare =
        dress(dresser_test::area_of(kOpen, {}, "barehall"), {point(3, 2, "nothing")}, kit);
    EXPECT_FALSE(bare.pois[0].placed);
    EXPECT_EQ(bare.warnings, (std::vector<std::string>{"POI poi1: nothing fitted"}));

    // The floor has only columns 0 to 6, so column 9 is outside the area. The point still gets an
    // entry with its own id and cell, but its box stays all zero.
    DresserPoi outside = point(9, 1, "old chest");
    outside.id = "far";
    const DressResult off = dress(area, {outside}, kit);
    ASSERT_EQ(off.pois.size(), 1u);
    EXPECT_EQ(off.pois[0].id, "far");
    EXPECT_EQ(off.pois[0].cell, (CellPos{9, 1}));
    EXPECT_FALSE(off.pois[0].placed);
    EXPECT_EQ(std::vector<std::int32_t>(off.pois[0].box, off.pois[0].box + 4),
              (std::vector<std::int32_t>(4, 0)));
    EXPECT_EQ(off.warnings, (std::vector<std::string>{"POI far is not on a floor cell"}));
}

TEST(PlacePois, TheFirstPointTakesTheCellsAndTheSecondLooksFurther) {
    const TileKit kit = dresser_test::test_kit("phases_kit.json");
    const DressResult result = dress(dresser_test::area_of(kOpen, {}, "hall"),
                                     {point(3, 2, "old chest"), point(3, 2, "old chest")}, kit);
    ASSERT_EQ(result.pois.size(), 2u);
    // The reported cell is the one the point asked for, not the one its prefab ended up in; only
    // the boxes show that the second chest had to move.
    EXPECT_EQ(result.pois[0].cell, result.pois[1].cell);
    EXPECT_EQ(result.pois[0].prefab, "chest");
    EXPECT_EQ(result.pois[1].prefab, "chest");
    EXPECT_EQ(result.pois[0].box[0], 416);
    EXPECT_NE(std::vector<std::int32_t>(result.pois[0].box, result.pois[0].box + 4),
              std::vector<std::int32_t>(result.pois[1].box, result.pois[1].box + 4));
}

TEST(PlacePois, NearlyEqualCandidatesAreTriedInAnOrderTheSeedDecides) {
    TileKit kit = dresser_test::test_kit("phases_kit.json");
    // Scores 4 (label "Old chest") and 3 ("Old crate" with the keyword chest) are near; 2 is not.
    KitPrefab crate = kit.prefabs[0];
    crate.id = "crate";
    crate.label = "Old crate";
    crate.keywords = {"chest"};
    // The copy would otherwise keep the chest's theme and earn the bonus for matching the hall.
    crate.theme = "";
    KitPrefab far = crate;
    far.id = "far";
    far.label = "Far";
    far.keywords = {"old", "chest"};
    // The weakest candidate stands first in the kit, so a search that simply followed the kit's
    // order would be noticed.
    kit.prefabs = {far, crate, kit.prefabs[0]};
    // With its theme the chest would score 5.5, too far ahead of the crate's 3 for the seed to
    // have a say.
    kit.prefabs[2].theme = "";
    std::set<std::string> first;
    for (std::uint32_t seed = 1; seed <= 40; ++seed)
        first.insert(dress(dresser_test::area_of(kOpen, {}, "hall"), {point(3, 2, "old chest")}, kit, seed)
                         .pois[0]
                         .prefab);
    // Over 40 seeds both near candidates must come first at least once, and the one scoring 2
    // never.
    EXPECT_EQ(first, (std::set<std::string>{"chest", "crate"}));
}

}  // namespace
}  // namespace vr
