// The "voren-area" file: written, read and written again to the same text, and the reader's errors.
#include <gtest/gtest.h>

#include "editor/area_file.h"

namespace vr {
namespace {

// Checks the text form of an area in both directions. The first test writes an area with negative
// cells and a marker, matches parts of the text, then reads it and writes it again to the same
// text. The second feeds faulty texts to the reader, which must return false with an exact message
// and leave the target area as it was. It ends with a sparse but valid text, to pin what the
// reader fills in.
TEST(AreaFile, WritesNormalisedAndRoundTrips) {
    Area a;
    a.id = "crypt";
    a.name =
        "Cr\xff"
        "ypt";  // not UTF-8: written with a replacement, never thrown
    a.origin = {1000, 2000, 8};
    // The cells and the marker span columns -3 to -1 and rows 2 to 4. Writing moves that corner to
    // 0, 0 and shifts the origin to match: 1000 - 3 * 128 = 616 and 2000 + 2 * 128 = 2256. The
    // marker at -2, 4 becomes 1, 2.
    a.set_cell(-3, 2, {'#', 0, ""});
    a.set_cell(-1, 2, {'.', 12, "lava"});
    a.pois.push_back({"p1", -2, 4, "door", {"lava"}, "", 2});
    const std::string text = write_area(a);
    EXPECT_NE(text.find("\"origin\": [616, 2256, 8],"), std::string::npos) << text;
    // Trailing void is cut from each row, so the two rows that only the marker reaches are empty
    // strings, while the gap inside the first row stays a space.
    EXPECT_NE(text.find("\"rows\": [\n    \"# .\",\n    \"\",\n    \"\"\n  ],"), std::string::npos) << text;
    // Height 12 is the digit c, and the void cell between the two counts as 0.
    EXPECT_NE(text.find("\"heights\": [\n    \"00c\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"theme_legend\": {\"a\":\"lava\"}"), std::string::npos) << text;
    // The marker's empty text and its final 2 are left out of the written form.
    EXPECT_NE(text.find("{\"id\":\"p1\",\"note\":\"door\",\"tags\":[\"lava\"],\"x\":1,\"y\":2}"),
              std::string::npos)
        << text;
    Area back;
    std::string error;
    ASSERT_TRUE(read_area(back, text, error)) << error;
    // Equal texts mean that the area read back is already normalised, so a second write shifts
    // nothing.
    EXPECT_EQ(write_area(back), text);

    Area empty;
    // An area without cells has no heights entry at all, but it keeps its empty lists.
    EXPECT_EQ(write_area(empty).find("\"heights\""), std::string::npos);
    EXPECT_NE(write_area(empty).find("  \"rows\": [],\n  \"pois\": []\n}\n"), std::string::npos);
}

TEST(AreaFile, ReaderErrorsAndBounds) {
    // Left open on purpose: each case adds one more field and the closing brace. The W is no known
    // cell kind, which matters for the valid text at the end.
    const std::string head = R"({"format": "voren-area", "version": 1, "rows": ["#W"], )";
    struct Case {
        std::string text, error;
    };
    // The version must be a whole number, so 1.0 is refused although it equals 1. Messages count
    // markers from 1, and a missing y is reported differently from a y that is null.
    const std::vector<Case> cases = {
        {"[1]", "not a JSON object"},
        {R"({"format": "x", "version": 1, "rows": []})", "format is not \"voren-area\""},
        {R"({"format": "voren-area", "version": 1.0, "rows": []})", "bad version"},
        {R"({"format": "voren-area", "version": 0, "rows": []})", "bad version"},
        {R"({"format": "voren-area", "version": 1})", "no \"rows\" array"},
        {head + R"("cell": 0})", "bad cell size"},
        {head + R"("cell": 99999999})", "bad cell size"},
        {head + R"("origin": [1]})", "origin must be [x, y, z]"},
        {head + R"("origin": 5})", "origin must be [x, y, z]"},
        {head + R"("pois": [{"x": 1}]})", "a POI has no x / y"},
        {head + R"("pois": [{"x": 2000000000, "y": 0}]})", "bad field: a marker lies beyond 4096 cells"},
        // A value of the wrong kind names its key and the kind wanted.
        {head + R"("cell": "big"})", "bad field: cell: expected a number, found text"},
        {head + R"("seed": [1]})", "bad field: seed: expected a number, found a list"},
        {head + R"("name": 4})", "bad field: name: expected text, found a number"},
        {head + R"("id": ["a"]})", "bad field: id: expected text, found a list"},
        {head + R"("pois": [{"x": 0, "y": 0}, {"x": 0, "y": null}]})",
         "bad field: pois 2: y: expected a number, found null"},
        {head + R"("pois": [{"x": 0, "y": 0, "note": {}}]})",
         "bad field: pois 1: note: expected text, found an object"},
        {head + R"("pois": [{"x": 0, "y": 0, "radius": "2"}]})",
         "bad field: pois 1: radius: expected a number, found text"},
    };
    for (const Case& c : cases) {
        Area a;
        // A value set beforehand shows whether a failed read has touched the area.
        a.id = "kept";
        std::string error;
        EXPECT_FALSE(read_area(a, c.text, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(a.id, "kept");
    }
    Area a;
    std::string error;
    // An origin of two numbers gets z 0, the unknown kind W is read as floor, and the height
    // digits ? and D give 0 and 13. A marker without an id is named after its place in the list,
    // so the second one is poi2.
    ASSERT_TRUE(read_area(
        a, head + R"("origin": [1, 2], "heights": ["?D"], "pois": [{"x":0,"y":0},{"x":1,"y":0}]})", error))
        << error;
    EXPECT_EQ(a.origin, (AreaOffset{1, 2, 0}));
    EXPECT_EQ(a.cell_at(1, 0)->kind, '.');
    EXPECT_EQ(a.cell_at(1, 0)->height, 13);
    EXPECT_EQ(a.cell_at(0, 0)->height, 0);
    EXPECT_EQ(a.pois[1].id, "poi2");
}

}  // namespace
}  // namespace vr
