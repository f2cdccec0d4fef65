// The editor bundle: its spliced text, a round trip, and the all-or-nothing import of a bundle or of
// a single area file.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "editor/area_file.h"
#include "editor/editor_bundle.h"

namespace vr {
namespace {

// Builds small layout documents in memory and checks that a bundle written from one reads back
// into another unchanged, and that an import either happens whole or leaves the document as it
// was. Two painted areas and one undo step form the sample; hand-made bundles are spliced from the
// JSON text of single areas. The tests pass such text to import_bundle, then compare areas,
// layout, change count and undo history with the state before or with a fresh sample. Documents
// are built anew for each case, so the cases do not depend on each other.
Area painted(const std::string& id, AreaOffset origin) {
    Area a;
    a.id = id;
    a.name = "The " + id;
    a.origin = origin;
    a.set_cell(0, 0, {'#', 0, ""});
    a.set_cell(1, 0, {'.', 3, "lava"});
    return a;
}

// A document with a stitched key the editor does not model, a group and two areas, the second with
// markers; its history holds one step.
LayoutDocument sample_document() {
    LayoutDocument doc;
    MapGroup g;
    g.name = "start";
    g.maps = {40, 41};
    doc.file.layout.groups = {g};
    doc.file.layout.comment = "two maps";
    // The round trip compares this member as plain text, so its spacing matters as much as its
    // values.
    doc.file.other_keys = R"({"seams":[{"maps":[40,41]}]})";
    // The layout gets revision 3 and the first area 2, so a mix-up between the two would show
    // after a round trip.
    doc.file.revision = 3;
    doc.areas = {painted("crypt", {1024, 2048, 16}), painted("hall", {-512, 0, 0})};
    doc.areas[0].revision = 2;
    doc.areas[1].pois.push_back({"p1", 1, 0, "a chest", {"chest", "gold"}, "", 2});
    doc.areas[1].pois.push_back({"p2", 0, 0, "", {}, "oldchest", 3});
    doc.areas[1].layer = 1;
    // Leaves exactly one undo step. The failed imports expect to find that one step again, and the
    // import of an area file expects it to grow to two.
    doc.begin_step("seed");
    doc.touch_area("crypt");
    doc.areas[0].seed = 9;
    doc.commit_step();
    return doc;
}

// The area file text with its members changed through the JSON, for hand-made bundles.
std::string area_json(const Area& a, const std::function<void(nlohmann::ordered_json&)>& change = {}) {
    // The ordered type keeps the members in the order write_area gave them; the plain json type
    // would sort them by key.
    nlohmann::ordered_json j = nlohmann::ordered_json::parse(write_area(a));
    if (change) change(j);
    return j.dump();
}

// The members go straight behind the version number, so a non-empty argument must begin with its
// own comma: `, "areas": []` gives `"version": 1, "areas": []}`.
std::string bundle_of(const std::string& members) {
    return R"({"format": "voren-editor-bundle", "version": 1)" + members + "}";
}

TEST(EditorBundle, ExportedTextIsValidJsonSplicedFromTheFileTexts) {
    LayoutDocument doc = sample_document();
    const std::string text = write_editor_bundle(doc);
    const std::string head = "{\n\"format\": \"voren-editor-bundle\",\n\"version\": 1,\n\"layout\": ";
    ASSERT_EQ(text.substr(0, head.size()), head);
    // Each part keeps its own file's text; the commas and the list's end stand on lines of their own.
    const std::string expected = head + LayoutDocument::write(doc.file) + ",\n\"areas\": [\n" +
                                 write_area(doc.areas[0]) + ",\n" + write_area(doc.areas[1]) + "]\n}\n";
    EXPECT_EQ(text, expected);
    // The two false arguments turn off exceptions and comments: bad text comes back as discarded,
    // and a comment inside the bundle would count as bad text.
    const auto parsed = nlohmann::json::parse(text, nullptr, false, false);
    ASSERT_FALSE(parsed.is_discarded());
    // Writing rebuilt the entries from the areas.
    ASSERT_EQ(doc.file.area_entries.size(), 2u);
    EXPECT_EQ(doc.file.area_entries[1], (AreaEntry{"hall", "The hall", {-512, 0, 0}, 1}));

    LayoutDocument empty;
    const std::string none = write_editor_bundle(empty);
    // The layout text ends with a line break of its own, which is why the comma starts a line. An
    // empty list is closed on the same line instead of being spread over several.
    EXPECT_TRUE(none.ends_with("}\n,\n\"areas\": []\n}\n")) << none;
    LayoutDocument other = sample_document();
    std::string error;
    // The target is filled on purpose: an empty list has to remove its two areas, and an empty
    // layout its group.
    ASSERT_TRUE(other.import_bundle(none, error)) << error;
    EXPECT_TRUE(other.areas.empty());
    EXPECT_EQ(other.file.layout.groups, empty.file.layout.groups);
}

TEST(EditorBundle, ImportGivesBackTheDocumentAndForgetsTheJournal) {
    LayoutDocument doc = sample_document();
    const std::string text = write_editor_bundle(doc);
    LayoutDocument back;
    // The target starts with an area that the bundle lacks, so the count of two below shows that
    // the import replaces the list and does not add to it.
    back.new_area("Stray", {0, 0, 0}, 0, "cave");
    const std::int32_t changes = back.changes;
    std::string error;
    ASSERT_TRUE(back.import_bundle(text, error)) << error;
    ASSERT_EQ(back.areas.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(back.areas[i].same_content(doc.areas[i])) << i;
        EXPECT_EQ(back.areas[i].revision, doc.areas[i].revision) << i;
    }
    EXPECT_EQ(back.file.area_entries, doc.file.area_entries);
    EXPECT_EQ(back.file.revision, doc.file.revision);
    EXPECT_EQ(back.file.other_keys, doc.file.other_keys);
    EXPECT_EQ(back.file.layout.comment, doc.file.layout.comment);
    EXPECT_EQ(back.file.layout.groups, doc.file.layout.groups);
    // The whole import counts as one change, however many areas it brings, and the counter goes on
    // from its old value instead of starting over.
    EXPECT_EQ(back.changes, changes + 1);
    EXPECT_FALSE(back.undo());
    EXPECT_FALSE(back.redo());
}

TEST(EditorBundle, BundleImportCases) {
    const Area shrine = painted("shrine", {0, 0, 0});
    const std::string shrine_text = area_json(shrine);
    // The id is listed twice. Offset 1, 1, 1 with layer 5 must lose to the later 4096, 8192, 16
    // with layer 2, and that must in turn win over the origin 0, 0, 0 in the area's own text.
    const std::string layout_with_shrine =
        R"(, "layout": {"groups": [{"name": "west", "maps": [7]}], "areas": [
            {"id": "shrine", "offset": [1, 1, 1], "layer": 5},
            {"id": "shrine", "offset": [4096, 8192, 16], "layer": 2}]})";
    // Positions count from one, so the second area, whose id was erased, becomes area2. A missing
    // layout keeps the group "start" of the sample, but missing areas, or areas given as an
    // object, still remove the sample's two.
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> ids;  // the areas after the import
        std::string group;             // the first group's name after the import
    } cases[] = {
        {"no layout keeps the layout", bundle_of(R"(, "areas": [)" + shrine_text + "]"), {"shrine"}, "start"},
        {"no areas removes every area", bundle_of(R"(, "layout": {"groups": []})"), {}, ""},
        {"areas of another type read as none", bundle_of(R"(, "areas": {"a": 1})"), {}, "start"},
        {"empty ids are numbered by position",
         bundle_of(R"(, "areas": [)" + shrine_text + "," + area_json(shrine, [](auto& j) { j.erase("id"); }) +
                   "]"),
         {"shrine", "area2"},
         "start"},
        {"the last entry of an id places it",
         bundle_of(layout_with_shrine + R"(, "areas": [)" + shrine_text + "]"),
         {"shrine"},
         "west"},
    };
    for (const auto& c : cases) {
        LayoutDocument doc = sample_document();
        std::string error;
        ASSERT_TRUE(doc.import_bundle(c.text, error)) << c.what << ": " << error;
        std::vector<std::string> ids;
        for (const Area& a : doc.areas) ids.push_back(a.id);
        EXPECT_EQ(ids, c.ids) << c.what;
        EXPECT_EQ(doc.file.layout.groups.empty() ? "" : doc.file.layout.groups[0].name, c.group) << c.what;
    }
    // The table compares only ids and group names, so the last case runs again here to check where
    // the area was placed.
    LayoutDocument doc;
    std::string error;
    ASSERT_TRUE(
        doc.import_bundle(bundle_of(layout_with_shrine + R"(, "areas": [)" + shrine_text + "]"), error));
    EXPECT_EQ(doc.areas[0].origin, (AreaOffset{4096, 8192, 16}));
    EXPECT_EQ(doc.areas[0].layer, 2);
}

TEST(EditorBundle, FailedImportsChangeNothing) {
    const Area a = painted("crypt", {0, 0, 0});
    const Area b = painted("hall", {0, 0, 0});
    // 1.0 equals 1 as a number but is stored as a float in JSON, and the version has to be an
    // integer.
    const std::string bad_version = area_json(b, [](auto& j) { j["version"] = 1.0; });
    // Inside a bundle the message names the part, "area: " or "layout: "; the same fault in a lone
    // area file comes without it, as bad_version shows in both forms. In several cases a good area
    // stands before the bad one, so an import that applied areas one by one would leave a trace.
    // An area without an id in second place becomes area2 and so clashes with one that carries
    // that id.
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"[1, 2]", "not a JSON object"},
        {"{\"format\": ", "not a JSON object"},
        {R"({"format": "voren-world-layout", "version": 1, "groups": []})",
         "not an editor bundle or an area file"},
        {R"({"format": 7})", "not an editor bundle or an area file"},
        {bundle_of(R"(, "areas": [)" + area_json(a) + "," + bad_version + "]"), "area: bad version"},
        {bundle_of(R"(, "areas": [7])"), "area: not a JSON object"},
        {bundle_of(R"(, "layout": {"groups": [], "revision": "x"})"),
         "layout: \"revision\" must be a 32-bit integer"},
        // Two areas of one id would be saved to one file, the second over the first.
        {bundle_of(R"(, "areas": [)" + area_json(a) + "," + area_json(a) + "]"),
         "area: duplicate id \"crypt\""},
        {bundle_of(R"(, "areas": [)" + area_json(a, [](auto& j) { j["id"] = "../x"; }) + "]"),
         "area: bad id \"../x\""},
        {bundle_of(R"(, "areas": [)" + area_json(a, [](auto& j) { j["id"] = "area2"; }) + "," +
                   area_json(a, [](auto& j) { j.erase("id"); }) + "]"),
         "area: duplicate id \"area2\""},
        {bad_version, "bad version"},
        {bundle_of(R"(, "areas": [)" + area_json(a, [](auto& j) { j["theme"] = 3; }) + "]"),
         "area: bad field: theme: expected text, found a number"},
        {area_json(a, [](auto& j) { j["seed"] = "1"; }), "bad field: seed: expected a number, found text"},
        {area_json(a, [](auto& j) { j["id"] = "a/b"; }), "bad id \"a/b\""},
    };
    for (const auto& c : cases) {
        LayoutDocument doc = sample_document();
        const LayoutDocumentFile file = doc.file;
        const std::vector<Area> areas = doc.areas;
        const std::int32_t changes = doc.changes;
        std::string error;
        EXPECT_FALSE(doc.import_bundle(c.text, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(doc.file, file);
        EXPECT_EQ(doc.areas.size(), areas.size());
        // Bounded by both sizes, since the size check above does not stop the test and a shorter
        // list would be read past its end.
        for (std::size_t i = 0; i < areas.size() && i < doc.areas.size(); ++i) {
            EXPECT_TRUE(doc.areas[i].same_content(areas[i]));
            EXPECT_EQ(doc.areas[i].revision, areas[i].revision);
        }
        EXPECT_EQ(doc.changes, changes);
        // The step from the sample is still there: a refused import neither clears the history nor
        // adds to it.
        EXPECT_EQ(doc.undo_steps.size(), 1u);
    }
}

TEST(EditorBundle, AnAreaFileReplacesOrAddsOneAreaAsOneStep) {
    LayoutDocument doc = sample_document();
    // Has the id of the sample's first area but another origin, another seed and one more cell, so
    // both the replacement and its undo can be seen.
    Area crypt = painted("crypt", {0, 0, 0});
    crypt.set_cell(5, 5, {'~', 0, ""});
    std::string error;
    // A lone area file leaves the other areas in place and adds an undo step, where a bundle
    // replaces the list and drops the history.
    ASSERT_TRUE(doc.import_bundle(write_area(crypt), error)) << error;
    ASSERT_EQ(doc.areas.size(), 2u);
    EXPECT_TRUE(doc.areas[0].same_content(crypt));
    ASSERT_EQ(doc.undo_steps.size(), 2u);
    EXPECT_EQ(doc.undo_steps.back().label, "import area");
    EXPECT_EQ(doc.file.area_entries.size(), 0u);  // entries wait for the next sync
    ASSERT_TRUE(doc.undo());
    // The fresh sample already has seed 9, so this undo takes back the import alone and not the
    // seed step before it.
    EXPECT_TRUE(doc.areas[0].same_content(sample_document().areas[0]));

    // Without id or name the id comes from "area", made unique.
    doc.new_area("area", {0, 0, 0}, 0, "cave");
    Area nameless;
    nameless.set_cell(0, 0, {'.', 0, ""});
    ASSERT_TRUE(doc.import_bundle(write_area(nameless), error)) << error;
    ASSERT_EQ(doc.areas.size(), 4u);
    EXPECT_EQ(doc.areas.back().id, "area_2");
    // With a name but no id, the id comes from the name.
    Area named = nameless;
    named.name = "Deep Well";
    ASSERT_TRUE(doc.import_bundle(write_area(named), error)) << error;
    // The letters are lowered and the blank becomes an underscore.
    EXPECT_EQ(doc.areas.back().id, "deep_well");
}

}  // namespace
}  // namespace vr
