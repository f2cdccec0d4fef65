// The stitched keys of world_layout.json: seams, links, variants, layers and the layout revision,
// the reader's messages, the exact text of the writers and the round trip through a whole file.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "layout/world_layout_file.h"
#include "samples/temp_dir.h"

namespace vr {
namespace {

// Reads a text that is expected to be good. It uses EXPECT because the fatal ASSERT macros need a
// function returning void; on a failure the text and error are reported and the caller goes on
// with whatever layout there is.
WorldLayoutFile read_ok(const std::string& text) {
    WorldLayoutFile layout;
    std::string error;
    EXPECT_TRUE(read_world_layout(layout, text, error)) << text << " -> " << error;
    return layout;
}

TEST(WorldLayoutFile, ReadsTheStitchedKeysWithTheirDefaults) {
    // The object is left open on purpose, so that each check below can append its own keys and the
    // closing brace.
    const std::string groups = R"({"groups": [{"maps": [7]}, {"maps": [40], "offset": [15, -2650]}])";
    // The revision is 0 without stitched keys, and 1 as soon as a "seams" key exists, even one
    // that is no list. An explicit "layout_revision" wins over both.
    EXPECT_EQ(read_ok(groups + "}").layout_revision, 0);
    EXPECT_EQ(read_ok(groups + R"(, "seams": []})").layout_revision, 1);
    EXPECT_EQ(read_ok(groups + R"(, "seams": 3})").layout_revision, 1);
    EXPECT_EQ(read_ok(groups + R"(, "layout_revision": 2})").layout_revision, 2);
    EXPECT_EQ(read_ok(groups + R"(, "seams": [], "layout_revision": 2})").layout_revision, 2);

    // Each list mixes full entries, sparse ones and ones to be skipped, so one read shows the
    // defaults and the filtering together.
    const WorldLayoutFile layout = read_ok(groups + R"(,
      "seams": [{"maps": [40, 7], "offset": [-15, 2650, 0]},
                {"maps": [5, 6], "mode": "teleport"},
                {"maps": [9, 8], "offset": [10, 20], "votes": 41, "basis": "teleport edge",
                 "strip": [1, 2, 3, 4], "derived": "d",
                 "portals": [{"map": 9, "to_map": 8, "id": 3, "at": [100, 200, 8]}, {"at": [1, 2]}]},
                {"maps": [1, 2], "offset": [1], "strip": [1, 2, 3]}],
      "links": [{"from_map": 3, "to_map": 4, "id": 2, "from": [1, 2, 3], "to": [4, 5, 6],
                 "condition": {"global": [52, 2]}, "derived": "egg 2"},
                7, {"from_map": 5, "from": [1, 2], "to": [1, 2, 3, 4]}],
      "variants": [{"group": "town", "global": [60, 1], "when_zero": 3, "when_nonzero": 9}, "x", {}],
      "layers": {"1": "caves", "-1": "deep", "x": "none", "2": 5},
      "format": "kept by other readers"})");
    // Four seams are given and the teleport one is dropped, so index 1 below is the third entry of
    // the text.
    ASSERT_EQ(layout.seams.size(), 3u);
    // A seam is stored with the smaller map first, and turning it round negates its offset: [40,
    // 7] with (-15, 2650) becomes 7, 40 with (15, -2650).
    const LayoutSeam& swapped = layout.seams[0];
    EXPECT_EQ(swapped.a, 7u);
    EXPECT_EQ(swapped.b, 40u);
    EXPECT_EQ(swapped.dx, 15);
    EXPECT_EQ(swapped.dy, -2650);
    EXPECT_EQ(swapped.dz, 0);
    EXPECT_EQ(swapped.votes, 0);
    EXPECT_EQ(swapped.basis, "votes");
    EXPECT_EQ(swapped.strip, (std::array<std::int32_t, 4>{}));
    // This seam is turned round as well, from 9, 8 to 8, 9, but only its offset changes sign.
    const LayoutSeam& full = layout.seams[1];
    EXPECT_EQ(full.a, 8u);
    EXPECT_EQ(full.dx, -10);
    EXPECT_EQ(full.dy, -20);
    EXPECT_EQ(full.votes, 41);
    EXPECT_EQ(full.basis, "teleport edge");
    EXPECT_EQ(full.strip, (std::array<std::int32_t, 4>{1, 2, 3, 4}));  // kept as given
    ASSERT_EQ(full.portals.size(), 2u);
    // A portal keeps its own direction, from map 9 to map 8, even though the seam around it was
    // turned.
    EXPECT_EQ(full.portals[0], (SeamPortal{9, 8, 3, 100, 200, 8}));
    // An "at" of two numbers is not usable, and the other keys are missing, so the whole portal
    // equals a default one.
    EXPECT_EQ(full.portals[1], SeamPortal{});
    EXPECT_EQ(layout.seams[2].dx, 0);  // unusable arrays take their defaults
    EXPECT_EQ(layout.seams[2].strip, (std::array<std::int32_t, 4>{}));
    // The group part counts the same three walk seams, including the one whose offset could not be
    // used.
    EXPECT_EQ(layout.walk_seams.size(), 3u);

    // The bare 7 between the two links is skipped without an error.
    ASSERT_EQ(layout.links.size(), 2u);
    EXPECT_TRUE(layout.links[0].has_from);
    EXPECT_EQ(layout.links[0].to, (std::array<std::int32_t, 3>{4, 5, 6}));
    // The condition is not interpreted, only kept as compact JSON text.
    EXPECT_EQ(layout.links[0].condition, R"({"global":[52,2]})");
    EXPECT_EQ(layout.links[0].mode, "teleport");
    // This "from" has two numbers where three are needed, so the link counts as having no starting
    // point.
    EXPECT_FALSE(layout.links[1].has_from);
    EXPECT_EQ(layout.links[1].kind, "egg");
    EXPECT_EQ(layout.links[1].id, -1);
    // The text entry is skipped, but the empty object is kept and takes every default, including
    // the global {52, 2}.
    ASSERT_EQ(layout.variants.size(), 2u);
    EXPECT_EQ(layout.variants[0].global, (std::array<std::uint32_t, 2>{60, 1}));
    EXPECT_EQ(layout.variants[1].global, (std::array<std::uint32_t, 2>{52, 2}));
    // A layer key that is not a number reads as 0, and a layer whose value is not text is dropped,
    // so "2" is missing here.
    EXPECT_EQ(layout.layers, (std::map<std::int32_t, std::string>{{-1, "deep"}, {0, "none"}, {1, "caves"}}));

    // Keys are read in text order, so the later of two that read as one number wins.
    EXPECT_EQ(read_ok(groups + R"(, "layers": {"1": "later?", " +01": "yes"}})").layers.at(1), "yes");
}

// The whole-file reader is stricter than the group reader about seams: an entry without exactly
// two maps is an error here, where the group reader alone skips it.
TEST(WorldLayoutFile, ReaderRefusesBadSeamsAndWrongTypesWithOneLine) {
    struct Case {
        const char* stitched;
        const char* error;
    };
    // Messages name a seam by its maps in the order written, so [6, 5] is reported as 6-5, and
    // links and variants by their index from 0. The offset -2147483648 fits in 32 bits by itself,
    // but this seam has to be turned round and the negated value does not fit. A teleport seam has
    // its maps checked too, although it would not be kept.
    const Case cases[] = {
        {R"("seams": [{"maps": [5]}])", "a seam needs \"maps\": [a, b]"},
        {R"("seams": [3])", "a seam needs \"maps\": [a, b]"},
        {R"("seams": [{"maps": [5, 6, 7], "mode": "teleport"}])", "a seam needs \"maps\": [a, b]"},
        {R"("seams": [{"maps": [5, 6], "votes": "3"}])", "seam 5-6: \"votes\" must be a 32-bit integer"},
        {R"("seams": [{"maps": [5, 6], "votes": 4294967296}])", "seam 5-6: \"votes\" must be a 32-bit integer"},
        {R"("seams": [{"maps": [5, 6], "basis": 1}])", "seam 5-6: \"basis\" must be a string"},
        {R"("seams": [{"maps": [5, 6], "derived": {}}])", "seam 5-6: \"derived\" must be a string"},
        {R"("seams": [{"maps": [6, 5], "offset": [1, 2.5]}])", "seam 6-5: \"offset\" must hold 32-bit integers"},
        {R"("seams": [{"maps": [6, 5], "offset": [1, -2147483648]}])",
         "seam 6-5: \"offset\" must hold 32-bit integers"},
        {R"("seams": [{"maps": [5, 6], "strip": [0, 0, 0, 8589934592]}])",
         "seam 5-6: \"strip\" must hold 32-bit integers"},
        {R"("seams": [{"maps": [5, 6], "portals": [3]}])", "seam 5-6: a portal is not an object"},
        {R"("seams": [{"maps": [5, 6], "portals": [{"id": -1}]}])",
         "seam 5-6: portal: \"id\" must be an unsigned 32-bit integer"},
        {R"("seams": [{"maps": [5, 6], "portals": [{"at": [1, "2", 3]}]}])",
         "seam 5-6: portal: \"at\" must hold 32-bit integers"},
        {R"("links": [{"id": "x"}])", "link 0: \"id\" must be a 32-bit integer"},
        {R"("links": [{}, {"to_map": -4}])", "link 1: \"to_map\" must be an unsigned 32-bit integer"},
        {R"("links": [{"kind": 8}])", "link 0: \"kind\" must be a string"},
        {R"("links": [{"from": [1, 2, 3.5]}])", "link 0: \"from\" must hold 32-bit integers"},
        {R"("variants": [{"global": [-1, 2]}])", "variant 0: \"global\" must hold unsigned 32-bit integers"},
        {R"("variants": [{"when_zero": "40"}])", "variant 0: \"when_zero\" must be an unsigned 32-bit integer"},
        {R"("layout_revision": "2")", "\"layout_revision\" must be a 32-bit integer"},
        {R"("layers": {"99999999999": "far"})", "layer \"99999999999\" is not a 32-bit number"},
        // The group part is read first; its messages pass through.
        {R"("groups": 3)", "no \"groups\" array"},
    };
    for (const Case& c : cases) {
        // One marker from the group part and one from the stitched part. In most cases the group
        // part reads well before the fault is met, so an unchanged comment shows that nothing is
        // stored until the whole text has passed.
        WorldLayoutFile layout;
        layout.comment = "untouched";
        layout.layout_revision = 9;
        // The valid group comes first so that only the added key can fail. In the last case the
        // text holds "groups" twice, and the JSON library keeps the later value, which is the bad
        // one.
        const std::string text = std::string(R"({"groups": [{"maps": [5]}], )") + c.stitched + "}";
        std::string error;
        EXPECT_FALSE(read_world_layout(layout, text, error)) << text;
        EXPECT_EQ(error, c.error) << text;
        EXPECT_EQ(layout.comment, "untouched");
        EXPECT_EQ(layout.layout_revision, 9);
    }
}

// This writer produces the stitched keys alone, without comment or groups and without a final line
// break. Empty lists and a zero revision are still written.
TEST(WorldLayoutFile, AnEmptyLayoutWritesEightLines) {
    EXPECT_EQ(write_world_layout(WorldLayoutFile{}),
              "{\"layout_revision\": 0,\n"
              "  \"seams\": [\n"
              "  ],\n"
              "  \"links\": [\n"
              "  ],\n"
              "  \"variants\": [\n"
              "  ],\n"
              "  \"layers\": {}}");
}

// A layout that uses both the short and the long form of most entries. The writer test compares it
// with a fixed text and the round trip reads it back, so a change here has to be carried into
// both.
WorldLayoutFile stitched_sample() {
    WorldLayoutFile layout;
    layout.comment = "sample";
    layout.groups.resize(2);
    layout.groups[0].name = layout.groups[0].label = "west";
    layout.groups[0].maps = {7};
    layout.groups[1].name = layout.groups[1].label = "east";
    layout.groups[1].maps = {40};
    layout.groups[1].dx = 15;
    layout.layout_revision = 2;
    // The zero height is the short case: the offset is written with two numbers, while the raised
    // seam below needs three.
    LayoutSeam flat{7, 40, 15, -2650, 0};
    flat.votes = 40;
    flat.portals = {{7, 40, 3, 1, 2, 3}, {40, 7, 4, -1, 0, 255}};
    flat.derived = "seam";
    LayoutSeam raised{1, 2, 0, 0, 256};
    raised.basis = "teleport edge";
    raised.strip = {1, 2, 3, 4};
    layout.seams = {flat, raised};
    LayoutLink plain;
    plain.from_map = 3;
    plain.to_map = 4;
    plain.to = {4, 5, 6};
    // A copy of the plain link plus each optional part, so the two written links differ only by
    // those parts.
    LayoutLink full = plain;
    full.id = 2;
    full.has_from = true;
    full.from = {1, 2, 3};
    full.condition = R"({"global":[52,2]})";
    full.derived = "egg";
    layout.links = {plain, full};
    LayoutVariant variant;
    // The global and when_zero are left alone so that their defaults show up in the written text.
    variant.group = "east";
    variant.when_nonzero = 41;
    layout.variants = {variant};
    // Given out of order on purpose; the map sorts its keys, so -1 is written first.
    layout.layers = {{1, "caves"}, {-1, "deep"}};
    return layout;
}

// Pins which parts may be missing from the text: a link without id, starting point or condition
// omits those keys, whereas a seam writes its strip and portals even when they are zero or empty.
// The condition goes in as JSON, not as a quoted string.
TEST(WorldLayoutFile, WriterProducesTheFixedTextOfEveryList) {
    EXPECT_EQ(write_world_layout(stitched_sample()),
              "{\"layout_revision\": 2,\n"
              "  \"seams\": [\n"
              "    {\"maps\": [7, 40], \"offset\": [15, -2650], \"votes\": 40, \"basis\": \"votes\", "
              "\"strip\": [0, 0, 0, 0], \"mode\": \"walk\", \"portals\": [{\"map\": 7, \"to_map\": 40, \"id\": 3, "
              "\"at\": [1, 2, 3]}, {\"map\": 40, \"to_map\": 7, \"id\": 4, \"at\": [-1, 0, 255]}],\n"
              "     \"derived\": \"seam\"},\n"
              "    {\"maps\": [1, 2], \"offset\": [0, 0, 256], \"votes\": 0, \"basis\": \"teleport edge\", "
              "\"strip\": [1, 2, 3, 4], \"mode\": \"walk\", \"portals\": [],\n"
              "     \"derived\": \"\"}\n"
              "  ],\n"
              "  \"links\": [\n"
              "    {\"from_map\": 3, \"to_map\": 4, \"kind\": \"egg\", \"to\": [4, 5, 6], \"mode\": \"teleport\",\n"
              "     \"derived\": \"\"},\n"
              "    {\"from_map\": 3, \"to_map\": 4, \"kind\": \"egg\", \"id\": 2, \"from\": [1, 2, 3], "
              "\"to\": [4, 5, 6], \"mode\": \"teleport\", \"condition\": {\"global\":[52,2]},\n"
              "     \"derived\": \"egg\"}\n"
              "  ],\n"
              "  \"variants\": [\n"
              "    {\"group\": \"east\", \"global\": [52, 2], \"when_zero\": 0, \"when_nonzero\": 41, "
              "\"derived\": \"\"}\n"
              "  ],\n"
              "  \"layers\": {\"-1\": \"deep\", \"1\": \"caves\"}}");
}

// Spoils three fields on purpose, then checks how the parts are joined and that the reader gets
// back everything else unchanged.
TEST(WorldLayoutFile, AWholeFileReadsBackToTheSameLayout) {
    WorldLayoutFile layout = stitched_sample();
    // A missing id also reads as -1, so a negative id has no value of its own in the file.
    layout.links[0].id = -7;  // comes back as -1
    // Text that does not parse cannot be pasted in as JSON, so it is written as a JSON string and
    // comes back with quotes around it.
    layout.links[1].condition = "not json";
    layout.seams[0].derived = "bad \xfe";
    const std::string text = write_world_layout_file(layout);
    EXPECT_TRUE(nlohmann::json::accept(text)) << text;
    // The comment and the groups lead the file, and the stitched keys follow in the same object,
    // each list beginning on its own line.
    EXPECT_EQ(text.substr(0, text.find("\"groups\"")), "{\n  \"comment\": \"sample\",\n  ");
    EXPECT_NE(text.find("\"derived\": \"\"}\n  ],\n  \"layout_revision\": 2,\n  \"seams\": [\n"), std::string::npos)
        << text;
    // The whole file ends with its brace on a line of its own and a line break, unlike the
    // stitched text by itself, which ends in "}}".
    const std::string end = "\n  \"layers\": {\"-1\": \"deep\", \"1\": \"caves\"}\n}\n";
    EXPECT_EQ(text.substr(text.size() - end.size()), end);

    WorldLayoutFile back;
    std::string error;
    ASSERT_TRUE(read_world_layout(back, text, error)) << error;
    // Starts from the layout that was written and applies just the differences a round trip is
    // allowed to make.
    WorldLayoutFile want = layout;
    want.links[0].id = -1;
    want.links[1].condition = "\"not json\"";
    want.seams[0].derived = "bad \xef\xbf\xbd";
    // The sample never sets the walk seams; the reader derives them from the two seams in the
    // text.
    want.walk_seams = {{7, 40}, {1, 2}};
    EXPECT_EQ(back, want);
}

// A file that cannot be opened is named in the message, whereas a fault inside the text comes back
// as the reader's bare message, without the path.
TEST(WorldLayoutFile, LoadNamesTheFile) {
    kit::TempDir dir;
    WorldLayoutFile layout;
    std::string error;
    const std::string missing = (dir.path() / "none.json").string();
    EXPECT_FALSE(load_world_layout(layout, missing, error));
    EXPECT_EQ(error, "cannot open " + missing);
    const std::string bad = dir.write_text("bad.json", "{\"groups\": 3}").string();
    EXPECT_FALSE(load_world_layout(layout, bad, error));
    EXPECT_EQ(error, "no \"groups\" array");
    // Covers the way over the disk with the full writer's text; the contents themselves are
    // compared in the round trip test.
    const std::string good = dir.write_text("good.json", write_world_layout_file(stitched_sample())).string();
    ASSERT_TRUE(load_world_layout(layout, good, error)) << error;
    EXPECT_EQ(layout.seams.size(), 2u);
}

}  // namespace
}  // namespace vr
