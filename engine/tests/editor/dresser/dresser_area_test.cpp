// Reading a painted area's "voren-area" text.
#include <gtest/gtest.h>

#include <string>

#include "editor/dresser/dresser_area.h"

namespace vr {
namespace {

// An area text with rows ["#.#"] and the given further members.
std::string area_text(const std::string& members = "") {
    // The grid is fixed at one row of three cells, so tests that use this text can look at
    // cells[0] to see what a further member did.
    return R"({"format": "voren-area", "rows": ["#.#"])" + (members.empty() ? "" : ", " + members) + "}";
}

// Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
// After a failed read the test goes on with whatever the area then holds.
DresserArea read_ok(const std::string& text) {
    DresserArea area;
    std::string error;
    EXPECT_TRUE(read_dresser_area(text, area, error)) << error << "\n" << text;
    return area;
}

// Joins the cells' kinds row by row without separators, so the padding of short rows shows up as
// spaces.
std::string kinds(const DresserArea& area) {
    std::string out;
    for (const DresserCell& cell : area.cells) out += cell.kind;
    return out;
}

// Unreadable JSON, including comments and text after the end, gives "bad JSON". A wrong format,
// missing rows or another cell size have texts of their own. A value of the wrong type gives "bad
// field" with its path, counted from 1: "pois 2: tags 2" is the second tag of the second point.
TEST(DresserAreaRead, FailuresGiveTheirTexts) {
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {R"({"format": "voren-area", "rows": []})"
         "x",
         "area: bad JSON: "},
        {R"({"format": "voren-area", /* c */ "rows": []})", "area: bad JSON: "},
        {R"({"format": "voren-dressed", "rows": []})", "area: format is not \"voren-area\""},
        {R"({"rows": []})", "area: format is not \"voren-area\""},
        {R"({"format": "voren-area"})", "area: no rows"},
        {R"({"format": "voren-area", "rows": "#.#"})", "area: no rows"},
        {area_text(R"("cell": 64)"), "area: only cell 128 is supported"},
        {"[1]", "area: bad field: the file: expected an object, found a list"},
        {R"({"format": "voren-area", "rows": [1]})",
         "area: bad field: rows 1: expected text, found a number"},
        {R"({"format": 3, "rows": []})", "area: bad field: format: expected text, found a number"},
        {area_text(R"("version": "1")"), "area: bad field: version: expected a number, found text"},
        {area_text(R"("seed": "7")"), "area: bad field: seed: expected a number, found text"},
        {area_text(R"("origin": [0, null])"), "area: bad field: origin 2: expected a number, found null"},
        {area_text(R"("theme": 5)"), "area: bad field: theme: expected text, found a number"},
        {area_text(R"("pois": [3])"), "area: bad field: pois 1: expected an object, found a number"},
        {area_text(R"("pois": [{}, {"tags": ["a", 2]}])"),
         "area: bad field: pois 2: tags 2: expected text, found a number"},
        {area_text(R"("pois": [{"x": "1"}])"), "area: bad field: pois 1: x: expected a number, found text"},
        {area_text(R"("themes": ["a"], "theme_legend": 4)"),
         "area: bad field: theme_legend: expected an object, found a number"},
        {area_text(R"("themes": ["a"], "theme_legend": [1])"),
         "area: bad field: theme_legend: expected an object, found a list"},
        {area_text(R"("themes": ["a"], "theme_legend": {"a": 1})"),
         "area: bad field: theme_legend a: expected text, found a number"},
        {area_text(R"("themes": [true])"), "area: bad field: themes 1: expected text, found true or false"},
        // Numbers beyond their field are bad fields, never cut.
        {area_text(R"("seed": 4294967296)"), "area: bad field: number 4294967296 out of range"},
        {area_text(R"("seed": -1)"), "area: bad field: number -1 out of range"},
        {area_text(R"("base_z": 2147483648)"), "area: bad field: number 2147483648 out of range"},
        {area_text(R"("level_z": -1e10)"), "area: bad field: number -10000000000.0 out of range"},
        {area_text(R"("origin": [1e40, 0])"), "area: bad field: number 1e+40 out of range"},
        {area_text(R"("pois": [{"x": 9e18, "y": 0}])"), "area: bad field: number 9e+18 out of range"},
        {area_text(R"("pois": [{"radius": 2147483648}])"), "area: bad field: number 2147483648 out of range"},
    };
    for (const auto& c : cases) {
        DresserArea area;
        std::string error;
        EXPECT_FALSE(read_dresser_area(c.text, area, error)) << c.text;
        // An expected text that ends in a space is only a beginning, as the JSON library's own
        // message follows it. rfind from position 0 returns 0 just when the error starts with that
        // text.
        if (c.error.back() == ' ')
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << ": " << error;
        else
            EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(DresserAreaRead, DefaultsAndWholeNumbers) {
    const DresserArea area = read_ok(area_text());
    EXPECT_EQ(area.theme, "cave");
    EXPECT_EQ(area.seed, 1u);
    EXPECT_EQ(area.cell_size, 128);
    EXPECT_EQ(area.base_z, 0);
    EXPECT_EQ(area.level_z, 8);
    EXPECT_EQ(area.name, "");
    // The seed is the largest that fits 32 bits. Fractions are cut toward zero, so -8.9 gives -8
    // and a cell of 128.5 passes as 128, and true counts as 1.
    const DresserArea given = read_ok(
        area_text(R"("seed": 4294967295, "base_z": -8.9, "level_z": true, "cell": 128.5, "version": 7.5)"));
    EXPECT_EQ(given.seed, 4294967295u);
    EXPECT_EQ(given.base_z, -8);
    EXPECT_EQ(given.level_z, 1);
}

TEST(DresserAreaRead, GridKindsAndHeights) {
    // An empty list of rows is a valid area of 0 by 0 cells, while a text without "rows" is
    // refused.
    const DresserArea empty = read_ok(R"({"format": "voren-area", "rows": []})");
    EXPECT_EQ(empty.columns, 0);
    EXPECT_EQ(empty.rows, 0);
    EXPECT_TRUE(empty.cells.empty());

    const DresserArea area =
        read_ok(R"({"format": "voren-area", "rows": ["#A?~", "x/", " +=."], "heights": ["0a Z", "zz9"]})");
    EXPECT_EQ(area.columns, 4);
    EXPECT_EQ(area.rows, 3);
    // The unknown kinds 'A' and '?' become '.', and the short row "x/" is filled with two spaces
    // up to the widest row's four cells.
    EXPECT_EQ(kinds(area), "#..~x/   +=.");
    // Heights are single digits up to 35, with letters in either case: a is 10 and Z is 35. A
    // space gives 0, as does a row without heights text. The 9 of "zz9" falls on a padding cell,
    // which stays at 0.
    const std::int32_t heights[] = {0, 10, 0, 35, 35, 35, 0, 0, 0, 0, 0, 0};
    for (std::size_t i = 0; i < area.cells.size(); ++i) EXPECT_EQ(area.cells[i].height, heights[i]) << i;
}

TEST(DresserAreaRead, HeightsThatAreNoArrayAreIgnored) {
    // Neither an error nor a height of 9: text in place of the list leaves the cells at 0.
    EXPECT_EQ(read_ok(area_text(R"("heights": "999")")).cells[0].height, 0);
}

// With two numbers z stays 0, a third sets it and a fourth is ignored. A list that is too short,
// or an object, leaves the origin at zero without failing the read; a null inside the list does
// fail it.
TEST(DresserAreaRead, OriginNeedsTwoNumbers) {
    const struct {
        const char* origin;
        std::int32_t x, y, z;
    } cases[] = {
        {"[100, 200]", 100, 200, 0}, {"[5]", 0, 0, 0}, {"[1, 2, 3, 4]", 1, 2, 3}, {"{\"x\": 1}", 0, 0, 0}};
    for (const auto& c : cases) {
        const DresserArea area = read_ok(area_text(std::string(R"("origin": )") + c.origin));
        EXPECT_EQ(area.origin[0], c.x) << c.origin;
        EXPECT_EQ(area.origin[1], c.y) << c.origin;
        EXPECT_EQ(area.origin[2], c.z) << c.origin;
    }
}

TEST(DresserAreaRead, ThemesAreCutToTheGridAndTheLastLetterWins) {
    // The grid is 2 by 2, so the x of "abx" and the third themes row fall outside it. The legend
    // also holds the keys "ab" and "", but the letters a and b end up with the names under their
    // own one-letter keys, swamp and dungeon.
    const DresserArea area = read_ok(R"({"format": "voren-area", "rows": ["..", "."], "theme": "crypt",
        "themes": ["abx", "b", "aa"], "theme_legend": {"ab": "forest", "a": "swamp", "": "none", "b": "dungeon"}})");
    ASSERT_EQ(area.cells.size(), 4u);
    EXPECT_EQ(area.cells[0].theme, "swamp");
    EXPECT_EQ(area.cells[1].theme, "dungeon");
    EXPECT_EQ(area.cells[2].theme, "dungeon");
    EXPECT_EQ(area.cells[3].theme, "");  // beyond the row's text: the area's theme
    // A legend of null or an empty list counts as no legend, so the letter names no theme. A
    // number or a list with entries is refused instead.
    for (const char* legend : {"null", "[]"}) {
        const DresserArea plain =
            read_ok(area_text(std::string(R"("themes": ["a"], "theme_legend": )") + legend));
        EXPECT_EQ(plain.cells[0].theme, "") << legend;
    }
}

TEST(DresserAreaRead, PoisAndStyles) {
    const DresserArea area = read_ok(area_text(R"("pois": [{"id": "p", "x": 2, "y": 1, "note": "altar",
        "tags": ["a", "b"], "prefab": "altar"}, {"tags": "a", "radius": 5}],
        "styles": {"wall": "rock", "floor": 3, "lava": "magma"})"));
    ASSERT_EQ(area.pois.size(), 2u);
    // The last value is the radius, which is 2 when the text gives none.
    EXPECT_EQ(area.pois[0], (DresserPoi{"p", 2, 1, "altar", {"a", "b"}, "altar", 2}));
    // Tags given as plain text are ignored rather than refused, unlike a list holding something
    // other than text.
    EXPECT_EQ(area.pois[1], (DresserPoi{"", 0, 0, "", {}, "", 5}));
    // The floor style is a number, so that entry is left out and the others are kept.
    EXPECT_EQ(area.styles, (std::map<std::string, std::string>{{"lava", "magma"}, {"wall", "rock"}}));
    EXPECT_TRUE(read_ok(area_text(R"("styles": ["a"])")).styles.empty());
}

// Matters to a caller that reads into an area it already used: members missing from the text go
// back to their defaults and do not keep their old values.
TEST(DresserAreaRead, AReadReplacesTheWholeArea) {
    DresserArea area;
    area.name = "old";
    area.styles["floor"] = "sand";
    area.pois.push_back({});
    std::string error;
    ASSERT_TRUE(read_dresser_area(area_text(), area, error)) << error;
    EXPECT_EQ(area.name, "");
    EXPECT_TRUE(area.styles.empty());
    EXPECT_TRUE(area.pois.empty());
}

TEST(DresserAreaCell, OutsideTheGridIsOneSharedVoid) {
    const DresserArea area({"cave"}, {".#", "~"}, {"12"}, 1);
    EXPECT_EQ(area.cell(1, 0).kind, '#');
    EXPECT_EQ(area.cell(1, 0).height, 2);
    EXPECT_EQ(area.cell(1, 1).kind, ' ');  // padding of the short row
    const DresserCell& outside = area.cell(-1, 0);
    // Addresses are compared, not values. The same object answers for positions past each side and
    // for a different, empty area, so it cannot belong to any one grid.
    EXPECT_EQ(&outside, &area.cell(2, 0));
    EXPECT_EQ(&outside, &area.cell(0, 2));
    EXPECT_EQ(&outside, &DresserArea().cell(0, 0));
    EXPECT_EQ(outside, DresserCell{});
}

TEST(DresserAreaRead, AGridBeyondAnyMapIsRefused) {
    // One wide row and many empty ones: a short text for a huge grid.
    std::string rows = "\"" + std::string(5000, '.') + "\"";
    // The widest row sets the width, so about 8 KB of text asks for 5000 x 1001 = 5,005,000 cells.
    // A limit on the length of the text would not catch this.
    for (int r = 0; r < 1000; ++r) rows += ",\"\"";
    DresserArea area;
    std::string error;
    EXPECT_FALSE(read_dresser_area(R"({"format": "voren-area", "rows": [)" + rows + "]}", area, error));
    EXPECT_EQ(error, "area: too many cells");
}

}  // namespace
}  // namespace vr
