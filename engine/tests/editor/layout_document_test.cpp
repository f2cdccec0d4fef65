// The layout document's file: the member order, the reader's messages and what it carries through,
// area ids and area entries.
#include <gtest/gtest.h>

#include "editor/layout_document.h"

namespace vr {
namespace {

// Supplies the written and read-back document of the first test, and the target that a failed read
// must leave alone. The values reach the less plain paths of the writer: quotes inside a name,
// negative offsets and layers, and an area whose offset and layer are all zero and still written
// out.
LayoutDocumentFile sample_file() {
    LayoutDocumentFile f;
    f.layout.comment = "c";
    MapGroup g;
    g.name = "map40";
    g.label = "Map 40";
    g.maps = {40};
    g.from_data = true;
    g.derived = "plan";
    f.layout.groups = {g};
    // An entry holds id, name, offset and layer, but no path: the golden text's areas/crypt.json
    // follows from the id crypt.
    f.area_entries = {{"crypt", "Old \"Crypt\"", {1, -2, 3}, -1}, {"b", "b", {}, 0}};
    f.revision = 4;
    // These keys are deliberately out of alphabetical order, since the golden text lists them
    // sorted: layers, layout_revision, links, note, seams. It also puts each seam on a line of its
    // own, while the layers object stays on one line.
    f.other_keys =
        R"({"seams":[{"maps":[5,6]},{"maps":[7,40]}],"layout_revision":2,"links":[],"note":"text","layers":{"0":"surface"}})";
    return f;
}

// To refresh: print LayoutDocument::write(sample_file()) and check the order by eye.
const char* const golden =
    "{\n"
    "  \"comment\": \"c\",\n"
    "  \"groups\": [\n"
    "    {\"name\": \"map40\", \"label\": \"Map 40\", \"maps\": [40], \"offset\": [0, 0],\n"
    "     \"source\": \"data\", \"derived\": \"plan\"}\n"
    "  ],\n"
    "  \"format\": \"voren-world-layout\",\n"
    "  \"version\": 1,\n"
    "  \"revision\": 4,\n"
    "  \"areas\": [\n"
    "    {\"id\": \"crypt\", \"name\": \"Old \\\"Crypt\\\"\", \"file\": \"areas/crypt.json\", "
    "\"offset\": [1, -2, 3], \"layer\": -1},\n"
    "    {\"id\": \"b\", \"name\": \"b\", \"file\": \"areas/b.json\", \"offset\": [0, 0, 0], \"layer\": 0}\n"
    "  ],\n"
    "  \"layers\": {\"0\":\"surface\"},\n"
    "  \"layout_revision\": 2,\n"
    "  \"links\": [],\n"
    "  \"note\": \"text\",\n"
    "  \"seams\": [\n"
    "    {\"maps\":[5,6]},\n"
    "    {\"maps\":[7,40]}\n"
    "  ]\n"
    "}\n";

TEST(LayoutDocumentFile, WritesItsMembersInOrderAndReadsThemBack) {
    const LayoutDocumentFile f = sample_file();
    const std::string text = LayoutDocument::write(f);
    EXPECT_EQ(text, golden);
    LayoutDocumentFile back;
    std::string error;
    ASSERT_TRUE(LayoutDocument::read(back, text, error)) << error;
    EXPECT_EQ(back.area_entries, f.area_entries);
    EXPECT_EQ(back.revision, 4);
    EXPECT_EQ(back.layout.groups, f.layout.groups);
    EXPECT_EQ(back.layout.walk_seams.size(), 2u) << "the group reader sees the seams among the other keys";
    // Writing the read document again covers what is not compared above, such as the comment and
    // the text of the other keys.
    EXPECT_EQ(LayoutDocument::write(back), text);
}

TEST(LayoutDocumentFile, WithoutAreasOrOtherKeys) {
    LayoutDocumentFile f;
    const std::string text = LayoutDocument::write(f);
    // The closing brace right after the empty array shows that nothing follows areas when there
    // are no other keys.
    EXPECT_NE(text.find("\"areas\": []\n}\n"), std::string::npos) << text;
    f.other_keys = "[1, 2]";  // not an object: no members are written
    EXPECT_EQ(LayoutDocument::write(f), text);

    LayoutDocumentFile back;
    std::string error;
    // The members stand in a different order from the one write uses, so reading must not depend
    // on position.
    ASSERT_TRUE(LayoutDocument::read(back, R"({"groups": [], "format": "voren-world-layout", "version": 1,
        "comment": "", "revision": 2, "areas": []})",
                                     error))
        << error;
    EXPECT_EQ(back.other_keys, "") << "all six members are the document's own";
    EXPECT_EQ(back.revision, 2);
}

// A missing name falls back to the id, and a missing offset or layer to zero. An offset is read
// number by number: [5, 6] gets 0 for its third part, and in [1.5, 2, 3] the fraction becomes 0,
// not 1, while 2 and 3 stay. The comment inside the JSON is accepted as well.
TEST(LayoutDocumentFile, ReadsEntriesLeniently) {
    LayoutDocumentFile f;
    std::string error;
    ASSERT_TRUE(LayoutDocument::read(f, R"({"groups": [], /* kept */ "areas": [
        {"id": "a"}, {"id": "b", "offset": [5, 6], "layer": 2}, {"id": "c", "offset": [1.5, 2, 3], "file": "x"}]})",
                                     error))
        << error;
    ASSERT_EQ(f.area_entries.size(), 3u);
    EXPECT_EQ(f.area_entries[0], (AreaEntry{"a", "a", {0, 0, 0}, 0}));
    EXPECT_EQ(f.area_entries[1], (AreaEntry{"b", "b", {5, 6, 0}, 2}));
    EXPECT_EQ(f.area_entries[2], (AreaEntry{"c", "c", {0, 2, 3}, 0}));
}

// A wrong type in revision, name or layer fails the whole read, unlike a fractional offset. The
// messages are compared in full, so rewording one in the reader means changing it here.
TEST(LayoutDocumentFile, BadTextsFailWithAMessageAndKeepTheTarget) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Most texts carry a valid groups array, so that the failure comes from the member under test.
    // The layer 4294967296 is 2 to the power 32, which would turn into 0 if it were cut to 32 bits
    // instead of being refused.
    const Case cases[] = {
        {R"({"groups": [], "areas": {}})", "\"areas\" is not an array"},
        {R"({"groups": [], "areas": [{"name": "x"}]})", "an area entry has no id"},
        {R"({"groups": [], "areas": [7]})", "an area entry has no id"},
        {R"({"groups": [], "revision": "3"})", "\"revision\" must be a 32-bit integer"},
        {R"({"groups": [], "revision": 1.5})", "\"revision\" must be a 32-bit integer"},
        {R"({"groups": [], "areas": [{"id": "a", "name": 4}]})", "area \"a\": \"name\" must be a string"},
        {R"({"groups": [], "areas": [{"id": "a", "layer": "top"}]})",
         "area \"a\": \"layer\" must be a 32-bit integer"},
        {R"({"groups": [], "areas": [{"id": "a", "layer": 4294967296}]})",
         "area \"a\": \"layer\" must be a 32-bit integer"},
        {R"([1])", "not a JSON object"},
        {R"({"groups": [}, "x": 1)", "not a JSON object"},
        {R"({"areas": []})", "no \"groups\" array"},
    };
    for (const Case& c : cases) {
        // The target starts filled, because an empty one could not show that a failed read had
        // cleared or partly overwritten it.
        LayoutDocumentFile f = sample_file();
        std::string error;
        EXPECT_FALSE(LayoutDocument::read(f, c.text, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(f, sample_file()) << c.text;
    }
}

// Letters become lower case, a run of spaces or punctuation becomes one underscore, and none is
// left at either end. When nothing remains the id is "area", and 40 letters are cut to 32.
TEST(LayoutDocument, UniqueAreaIds) {
    LayoutDocument doc;
    EXPECT_EQ(doc.unique_area_id("Old Crypt"), "old_crypt");
    EXPECT_EQ(doc.unique_area_id("  My--Cave!! "), "my_cave");
    EXPECT_EQ(doc.unique_area_id("???"), "area");
    EXPECT_EQ(doc.unique_area_id("K\xC3\xB6nig"), "knig") << "bytes of other characters are dropped";
    EXPECT_EQ(doc.unique_area_id(std::string(40, 'Q')), std::string(32, 'q'));
    // With old_crypt and old_crypt_2 both taken, the suffix counts on to 3. The ids are compared
    // with those in areas, not with the file's entries.
    doc.areas.resize(2);
    doc.areas[0].id = "old_crypt";
    doc.areas[1].id = "old_crypt_2";
    EXPECT_EQ(doc.unique_area_id("Old Crypt"), "old_crypt_3");
    EXPECT_EQ(doc.find_area("old_crypt_2"), 1);
    EXPECT_EQ(doc.find_area("nothing"), -1);
}

// The entries are rebuilt from areas, so the stale one must disappear, and b is listed although it
// has no cells.
TEST(LayoutDocument, SyncAreaEntriesNormalisesAndListsEveryArea) {
    LayoutDocument doc;
    doc.file.area_entries = {{"stale", "stale", {}, 0}};
    Area a;
    a.id = "a";
    a.name = "A";
    a.layer = -1;
    a.origin = {1000, 2000, 8};
    // The area's one cell lies away from (0, 0), which gives the sync something to normalise.
    a.set_cell(-2, 3, {'.', 0, ""});
    Area b;
    b.id = "b";
    doc.areas = {a, b};
    doc.sync_area_entries();
    ASSERT_EQ(doc.file.area_entries.size(), 2u);
    // Moving cell (-2, 3) to (0, 0) shifts the origin by 128 units a cell, -2 * 128 = -256 and 3 *
    // 128 = 384, so the cell keeps its place in the world. The height 8 is untouched.
    EXPECT_EQ(doc.file.area_entries[0], (AreaEntry{"a", "A", {1000 - 256, 2000 + 384, 8}, -1}));
    EXPECT_EQ(doc.areas[0].cell_at(0, 0)->kind, '.');
    for (std::size_t i = 0; i < doc.areas.size(); ++i)
        EXPECT_EQ(doc.file.area_entries[i].offset, doc.areas[i].origin);
    // Normalising moves cells and origins but must not count as a change to the document.
    EXPECT_EQ(doc.changes, 0);
}

}  // namespace
}  // namespace vr
