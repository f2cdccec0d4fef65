// The group part of the layout files: the model's lookups, every reader message, the exact text the
// writer produces, and files on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "kit/temporaries.h"
#include "layout/atlas_layout_file.h"
#include "layout/world_layout_file.h"
#include "samples/temp_dir.h"

namespace vr {
namespace {

// A group is found by its position in the list, with -1 for a map in no group; a seam is found by
// its two maps in either order, with null for no match.
TEST(WorldLayoutModel, GroupOfMapAndFindSeam) {
    WorldLayoutFile layout;
    EXPECT_EQ(layout.group_of_map(3), -1);
    EXPECT_EQ(layout.find_seam(7, 40), nullptr);
    layout.groups.resize(2);
    layout.groups[0].maps = {1, 2};
    layout.groups[1].maps = {7, 40};
    EXPECT_EQ(layout.group_of_map(40), 1);
    EXPECT_EQ(layout.group_of_map(2), 0);
    EXPECT_EQ(layout.group_of_map(9), -1);
    // The seam fields are a, b, dx, dy, dz. The last two join the same pair of maps, so the lookup
    // has to choose between them.
    layout.seams = {{3, 4, 1, 2, 3}, {7, 40, 5, 6, 0}, {7, 40, 9, 9, 0}};
    ASSERT_NE(layout.find_seam(40, 7), nullptr);
    EXPECT_EQ(layout.find_seam(40, 7), layout.find_seam(7, 40));
    EXPECT_EQ(layout.find_seam(40, 7)->dx, 5);  // the first in list order
    // Maps 3 and 40 each appear in some seam but never together, so matching one end is not
    // enough.
    EXPECT_EQ(layout.find_seam(3, 40), nullptr);
}

// Each text must fail with exactly the one message given, which pins both the wording and which
// check comes first.
TEST(AtlasLayoutFile, ReaderRefusesBadTextsWithOneLineAndKeepsTheTarget) {
    struct Case {
        const char* text;
        const char* error;
    };
    // The number cases sit just past a limit or have the wrong JSON type. 3.0 is refused although
    // it is whole, because the JSON library stores it as floating point. 2147483648 is one more
    // than a 32-bit integer holds, and 4294967297 would turn into layer 1 if it were cut to 32
    // bits. A map used twice is reported by its number, whether the repeat is inside one group or
    // across two.
    const Case cases[] = {
        {"", "not a JSON object"},
        {"// only a comment\n", "not a JSON object"},
        {"[1, 2]", "not a JSON object"},
        {"{\"groups\": [}", "not a JSON object"},
        {"{}", "no \"groups\" array"},
        {R"({"groups": {}})", "no \"groups\" array"},
        {R"({"groups": [3]})", "a group is not an object"},
        {R"({"groups": [{"name": "a"}]})", "group \"a\" has no maps"},
        {R"({"groups": [{"name": "a", "maps": []}]})", "group \"a\" has no maps"},
        {R"({"groups": [{"name": "a", "maps": 3}]})", "group \"a\" has no maps"},
        // The checks run in the table's order: no maps wins over a bad offset.
        {R"({"groups": [{"name": "a", "offset": [1]}]})", "group \"a\" has no maps"},
        {R"({"groups": [{"name": "a", "maps": [256]}]})", "group \"a\": bad map number"},
        {R"({"groups": [{"name": "a", "maps": [-1]}]})", "group \"a\": bad map number"},
        {R"({"groups": [{"name": "a", "maps": [3.0]}]})", "group \"a\": bad map number"},
        {R"({"groups": [{"name": "a", "maps": [3, 3]}]})", "map 3 is in two groups"},
        {R"({"groups": [{"maps": [1, 40]}, {"maps": [40]}]})", "map 40 is in two groups"},
        {R"({"groups": [{"name": "a", "maps": [1], "offset": [1]}]})",
         "group \"a\": offset must be [dx, dy] or [dx, dy, dz]"},
        {R"({"groups": [{"name": "a", "maps": [1], "offset": [1, 2, 3, 4]}]})",
         "group \"a\": offset must be [dx, dy] or [dx, dy, dz]"},
        {R"({"groups": [{"name": "a", "maps": [1], "offset": [1.5, 2]}]})",
         "group \"a\": offset must be [dx, dy] or [dx, dy, dz]"},
        {R"({"groups": [{"name": "a", "maps": [1], "offset": "0,0"}]})",
         "group \"a\": offset must be [dx, dy] or [dx, dy, dz]"},
        // Beyond 32 bits: refused, never cut to a wrapped value.
        {R"({"groups": [{"name": "a", "maps": [1], "offset": [2147483648, 0]}]})",
         "group \"a\": offset must be [dx, dy] or [dx, dy, dz]"},
        {R"({"groups": [{"name": "a", "maps": [1], "offset": [0, 0, -2147483649]}]})",
         "group \"a\": offset must be [dx, dy] or [dx, dy, dz]"},
        {R"({"groups": [{"name": "a", "maps": [1], "layer": 4294967297}]})", "group \"a\": layer must be an integer"},
        {R"({"groups": [{"name": "a", "maps": [1], "layer": "1"}]})", "group \"a\": layer must be an integer"},
        {R"({"groups": [{"name": "a", "maps": [1], "layer": 1.5}]})", "group \"a\": layer must be an integer"},
        // Wrong JSON types where text is expected.
        {R"({"comment": 5, "groups": []})", "\"comment\" must be a string"},
        {R"({"groups": [{"name": 5, "maps": [1]}]})", "a group's \"name\" must be a string"},
        {R"({"groups": [{"name": "a", "label": [], "maps": [1]}]})", "group \"a\": \"label\" must be a string"},
        {R"({"groups": [{"name": "a", "source": true, "maps": [1]}]})", "group \"a\": \"source\" must be a string"},
        {R"({"groups": [{"name": "a", "derived": null, "maps": [1]}]})",
         "group \"a\": \"derived\" must be a string"},
        {R"({"groups": [], "seams": [{"maps": [1, 2], "mode": 1}]})", "a seam's \"mode\" must be a string"},
        {R"({"groups": [], "seams": [{"maps": [1, "2"]}]})", "a seam needs \"maps\": [a, b]"},
        {R"({"groups": [], "seams": [{"maps": [1, 4294967296]}]})", "a seam needs \"maps\": [a, b]"},
    };
    for (const Case& c : cases) {
        AtlasLayout layout;
        // A marker value: if the reader stored anything before its last check, this comment would
        // be emptied or replaced.
        layout.comment = "untouched";
        std::string error;
        EXPECT_FALSE(read_atlas_layout(layout, c.text, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(layout.comment, "untouched") << c.text;
    }
}

// Nesting has its own limit and message, so a hostile depth ends in an ordinary error and not in
// an exhausted stack.
TEST(AtlasLayoutFile, ValuesNestedBeyondAnyLayoutAreRefusedWithoutRecursingIntoThem) {
    const std::string deep(20000, '[');
    const std::string text = R"({"groups": [{"maps": [1], "note": )" + deep + std::string(20000, ']') + "}]}";
    // The second text is only opening brackets and never closes. It still gets the depth message
    // and not "not a JSON object", so the depth is judged before the text is known to be complete.
    for (const std::string& t : {text, deep}) {
        AtlasLayout layout;
        std::string error;
        EXPECT_FALSE(read_atlas_layout(layout, t, error));
        EXPECT_EQ(error, "values nest deeper than 256 levels");
        // The whole-file reader must refuse the same texts; only its result is checked here, not
        // its message.
        WorldLayoutFile world;
        EXPECT_FALSE(read_world_layout(world, t, error));
    }
    AtlasLayout layout;
    std::string error;
    // The 250 lists lie inside an object, a list and another object, which makes 253 levels, just
    // under the limit. The unknown key "note" holds them, so extra values may be deep as long as
    // they stay within it.
    const std::string fine = R"({"groups": [{"maps": [1], "note": )" + std::string(250, '[') + std::string(250, ']') + "}]}";
    EXPECT_TRUE(read_atlas_layout(layout, fine, error)) << error;
}

// One hand-written text covers both comment styles, missing keys, unknown keys and seam entries
// that this reader passes over.
TEST(AtlasLayoutFile, ReadsGroupsWithDefaultsExtrasAndWalkSeams) {
    const std::string text = R"(// a hand-edited layout
{
  "comment": "two towns",
  "groups": [{"name": "town", "maps": [3, 40], "offset": [-512, 1024], "source": "data", "note": 7,
              "color": "red", "derived": "by hand"},
             /* the second group */ {"maps": [4], "offset": [5, -7, 256], "layer": 1, "source": "manual"}],
  "seams": [{"maps": [4, 2]}, {"maps": [5, 6], "mode": "teleport"}, {"maps": [1, 2, 3]}, 7,
            {"maps": [9, 8], "mode": "walk"}],
  "links": "ignored by this reader"
})";
    AtlasLayout layout;
    std::string error;
    ASSERT_TRUE(read_atlas_layout(layout, text, error)) << error;
    EXPECT_EQ(layout.comment, "two towns");
    ASSERT_EQ(layout.groups.size(), 2u);
    const MapGroup& town = layout.groups[0];
    // The text gives no label for this group, so the name stands in for it.
    EXPECT_EQ(town.label, "town");
    EXPECT_EQ(town.maps, (std::vector<std::uint32_t>{3, 40}));
    EXPECT_EQ(town.dx, -512);
    EXPECT_EQ(town.dy, 1024);
    // An offset of two numbers leaves dz at zero, and a missing layer is layer 0.
    EXPECT_EQ(town.dz, 0);
    EXPECT_EQ(town.layer, 0);
    EXPECT_TRUE(town.from_data);
    EXPECT_EQ(town.derived, "by hand");
    // Keys the reader does not know are gathered as compact JSON in key order, so "color" comes
    // before "note" although the text has them the other way round.
    EXPECT_EQ(town.extra, R"({"color":"red","note":7})");
    const MapGroup& second = layout.groups[1];
    EXPECT_EQ(second.name, "");
    EXPECT_EQ(second.dz, 256);
    EXPECT_EQ(second.layer, 1);
    EXPECT_FALSE(second.from_data);
    // Without unknown keys the field is an empty string, not "{}".
    EXPECT_TRUE(second.extra.empty());
    using Pair = std::pair<std::uint32_t, std::uint32_t>;
    // A seam without a mode counts as a walk seam. The teleport seam, the one with three maps and
    // the bare 7 are skipped without an error, and the pairs keep the order of their numbers as
    // written, so {4, 2} is not sorted.
    EXPECT_EQ(layout.walk_seams, (std::vector<Pair>{{4, 2}, {9, 8}}));

    // The same without the comment lines reads the same.
    AtlasLayout plain;
    // Starting at the first brace drops the leading comment line; the erase below removes the 22
    // characters of the block comment.
    std::string no_comments = text.substr(text.find('{'));
    no_comments.erase(no_comments.find("/* the second group */"), 22);
    ASSERT_TRUE(read_atlas_layout(plain, no_comments, error)) << error;
    EXPECT_EQ(plain, layout);

    // The target still holds the groups and seams of the previous read, so the empty lists show
    // that a read replaces them and does not append.
    ASSERT_TRUE(read_atlas_layout(plain, R"({"groups": []})", error)) << error;
    EXPECT_TRUE(plain.groups.empty());
    EXPECT_TRUE(plain.walk_seams.empty());
}

// The group reader also accepts a whole layout as its target. It must then leave the keys that
// belong to the whole-file reader as they were.
TEST(AtlasLayoutFile, ReadingIntoAWholeLayoutReplacesOnlyTheGroupPart) {
    WorldLayoutFile layout;
    std::string error;
    // The first read fills both parts. The text has "seams" but no "layout_revision", which is why
    // the revision checked at the end is 1.
    ASSERT_TRUE(read_world_layout(layout, R"({"groups": [{"maps": [1]}], "seams": [{"maps": [1, 2]}],
                                           "layers": {"1": "up"}})",
                                  error))
        << error;
    ASSERT_TRUE(read_atlas_layout(layout, R"({"comment": "new", "groups": [{"maps": [5]}]})", error)) << error;
    EXPECT_EQ(layout.comment, "new");
    EXPECT_EQ(layout.groups[0].maps, std::vector<std::uint32_t>{5});
    // The walk seams belong to the group part, so a text without "seams" empties them, while the
    // full seam list below keeps its entry.
    EXPECT_TRUE(layout.walk_seams.empty());
    EXPECT_EQ(layout.seams.size(), 1u);
    EXPECT_EQ(layout.layers.at(1), "up");
    EXPECT_EQ(layout.layout_revision, 1);
}

// Two groups that take the writer through its different forms: the first has no height or layer
// but has extra keys and comes from data, the second has both numbers and no extras. The walk seam
// is there to show that the writer leaves it out.
AtlasLayout two_groups() {
    AtlasLayout layout;
    layout.comment = "Über";
    MapGroup a;
    a.name = "a";
    a.label = "Map 5";
    a.maps = {3, 40};
    a.dx = 5;
    a.dy = -7;
    a.from_data = true;
    a.derived = "root";
    // The keys are deliberately out of order, since the writer is expected to sort them.
    a.extra = R"({"note":7,"color":"red"})";
    MapGroup b;
    b.name = "b";
    b.label = "b";
    b.maps = {4};
    b.dx = 5;
    b.dy = -7;
    b.dz = 256;
    b.layer = 1;
    layout.groups = {a, b};
    layout.walk_seams = {{3, 4}};
    return layout;
}

TEST(AtlasLayoutFile, WriterProducesTheFixedTextAndReadsBack) {
    const AtlasLayout layout = two_groups();
    // A zero dz shortens the offset to two numbers and a zero layer is left out. The extra keys
    // are spliced in between the offset and the source, and the non-ASCII letter is written as it
    // is, not escaped.
    const std::string expected =
        "{\n"
        "  \"comment\": \"Über\",\n"
        "  \"groups\": [\n"
        "    {\"name\": \"a\", \"label\": \"Map 5\", \"maps\": [3,40], \"offset\": [5, -7], \"color\": \"red\", "
        "\"note\": 7,\n"
        "     \"source\": \"data\", \"derived\": \"root\"},\n"
        "    {\"name\": \"b\", \"label\": \"b\", \"maps\": [4], \"offset\": [5, -7, 256], \"layer\": 1,\n"
        "     \"source\": \"manual\", \"derived\": \"\"}\n"
        "  ]\n"
        "}\n";
    EXPECT_EQ(write_atlas_layout(layout), expected);
    // With no groups the list still opens and closes on separate lines.
    EXPECT_EQ(write_atlas_layout(AtlasLayout{}), "{\n  \"comment\": \"\",\n  \"groups\": [\n  ]\n}\n");

    AtlasLayout back;
    std::string error;
    ASSERT_TRUE(read_atlas_layout(back, expected, error)) << error;
    // The round trip is not exact: the copy is adjusted in the two places where the written text
    // differs from the layout it came from.
    AtlasLayout want = layout;
    want.walk_seams.clear();                      // not written
    want.groups[0].extra = R"({"color":"red","note":7})";  // kept in key order
    EXPECT_EQ(back, want);
}

// Text that is not valid UTF-8 must not stop a save, so the broken bytes are replaced, while
// quotes, backslashes, line breaks and nul characters survive the round trip.
TEST(AtlasLayoutFile, WriterReplacesBadUtf8InsteadOfFailing) {
    AtlasLayout layout;
    layout.comment = "bad \xff byte";
    MapGroup g;
    // This is the first byte of a two-byte sequence with the string ending after it, a different
    // case from the stray byte in the comment above.
    g.name = "n\xc3";
    g.label = "quote \" and \\ and \n";
    // The explicit length of 12 is needed because a plain C string would end at the nul.
    g.derived = std::string("nul \0 inside", 12);
    g.maps = {1};
    layout.groups = {g};
    const std::string text = write_atlas_layout(layout);
    EXPECT_TRUE(nlohmann::json::accept(text)) << text;
    AtlasLayout back;
    std::string error;
    ASSERT_TRUE(read_atlas_layout(back, text, error)) << error;
    // The three bytes are U+FFFD, the replacement character, standing for the one bad byte.
    EXPECT_EQ(back.comment, "bad \xef\xbf\xbd byte");
    EXPECT_EQ(back.groups[0].label, g.label);
    EXPECT_EQ(back.groups[0].derived, g.derived);
}

TEST(AtlasLayoutFile, FilesOnDisk) {
    kit::TempDir dir;
    AtlasLayout layout;
    std::string error;
    const std::string missing = (dir.path() / "none.json").string();
    EXPECT_FALSE(load_atlas_layout(layout, missing, error));
    EXPECT_EQ(error, "cannot open " + missing);
    // A folder gives the same message as a missing file, not a parse error.
    EXPECT_FALSE(load_atlas_layout(layout, dir.path().string(), error));
    EXPECT_EQ(error, "cannot open " + dir.path().string());

    const std::string path = (dir.path() / "atlas_layout.json").string();
    ASSERT_TRUE(save_atlas_layout(two_groups(), path));
    // A finished save must leave no temporary file next to its target.
    EXPECT_FALSE(kit::has_temporary_of(path));
    ASSERT_TRUE(load_atlas_layout(layout, path, error)) << error;
    EXPECT_EQ(layout.groups.size(), 2u);
    // A missing parent folder makes the save fail; it is not created.
    EXPECT_FALSE(save_atlas_layout(two_groups(), (dir.path() / "no" / "such.json").string()));

    // One byte over 64 MiB. The content would not parse either, so the message shows that the size
    // is checked first.
    const std::string huge = dir.write_text("huge.json", "").string();
    std::filesystem::resize_file(huge, (std::uintmax_t{64} << 20) + 1);  // sparse: no disk
    EXPECT_FALSE(load_atlas_layout(layout, huge, error));
    EXPECT_EQ(error, huge + ": file too large");
}

}  // namespace
}  // namespace vr
