// `--write-world-layout FILE`: the stitched layout derived from the layout sample with its plan maps,
// merged into a layout file that the editor has written, and read back by the stitched world.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "atlas/world_layout_derivation.h"
#include "editor/layout_document.h"
#include "gamedata/file_read.h"
#include "kit/loaded_sample.h"
#include "kit/temporaries.h"
#include "layout/world_layout_file.h"
#include "samples/layout_sample.h"
#include "shell/program_run.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

// Holds both kinds of content: the groups, seams and links, which the derivation replaces, and the
// areas, the revision and the unknown key my_note, which must survive. The second area leaves out
// its name and layer and has an offset of two numbers.
const char* const editor_file = R"({"groups": [{"name": "old", "maps": [40]}], "revision": 7, "areas": [
  {"id": "old_crypt", "name": "Old Crypt", "offset": [1000, 2000, 8], "layer": -1},
  {"id": "garden", "offset": [5, 6]}], "my_note": {"keep": true}, "seams": [], "links": [{"from_map": 1}]})";

// Opens with a comment line, which strict JSON does not allow, so the reader has to accept it. The
// entries differ in what they leave out: the first has no from_map, the third no kind.
const char* const map_links = R"(// links the usecode makes
{"links": [
  {"to_map": 40, "kind": "recall", "note": "the recall spell"},
  {"from_map": 5, "to_map": 16, "kind": "usecode", "note": "a boat"},
  {"from_map": 5, "to_map": 6, "note": "no kind"}
]})";

// Runs the tool from a working folder of its own that holds data/map_links.json. Tests put a
// layout file there or leave it out, write a sample game, run the tool and then read the result
// back.
class WorldLayoutTool : public SampleGameRun {
protected:
    WorldLayoutTool() {
        fs::create_directories(work / "data");
        std::ofstream(work / "data" / "map_links.json") << map_links;
        // The old folder must be noted before the change below, or the destructor would have
        // nowhere to return to.
        saved = fs::current_path();
        fs::current_path(work);
    }
    ~WorldLayoutTool() override { fs::current_path(saved); }

    // The number of seam items decides how maps 7 and 8 are joined. With 40 the tests expect 3
    // seams and 8 teleport links, with 39 they expect 2 seams and 9 links.
    static kit::SampleGameDesc stitched_game(std::uint32_t seam_items) {
        kit::SampleGameDesc game = kit::sample_game();
        kit::LayoutSampleDesc desc;
        desc.seam_items = seam_items;
        desc.plan_maps = true;
        kit::add_layout_sample(game, desc);
        return game;
    }
    std::string write_game(std::uint32_t seam_items) {
        const kit::SampleGameDesc game = stitched_game(seam_items);
        // The count is part of the folder's name, so games with different counts do not overwrite
        // each other.
        const std::string dir = (folder.path() / ("stitched" + std::to_string(seam_items))).string();
        std::string error;
        EXPECT_TRUE(kit::write_game_files(dir, kit::game_files(game), error)) << error;
        return dir;
    }
    static std::string text_of(const std::string& path) {
        std::vector<std::uint8_t> bytes;
        // The cap is 1 << 22 = 4194304 bytes. A failed read is reported here, but the function
        // still returns, so later checks in the test run as well.
        EXPECT_EQ(read_file_capped(path, 1 << 22, bytes), FileRead::ok) << path;
        return {bytes.begin(), bytes.end()};
    }

    // Uses the base class's folder, which is already built when this member is initialised.
    fs::path work = folder.path() / "work";
    fs::path saved;
    // A relative name on purpose: the program finds it through the current folder and repeats it
    // in its messages as w.json, while the tests write the same file as work / out.
    const std::string out = "w.json";
};

TEST_F(WorldLayoutTool, MergesIntoTheEditorsFileAndReportsTheCheck) {
    std::ofstream(work / out) << editor_file;
    const std::string game = write_game(40);
    const RunOutput r = run({"--game", game, "--write-world-layout", out});
    // The code is 1 although the file is written: problems found by the check are enough to fail
    // the run.
    EXPECT_EQ(r.exit_code, 1) << r.err;
    // The sample's maps 7 and 8 line up as a seam, while the plan keeps them apart.
    EXPECT_TRUE(has_line(r.err, "layout check: seam 7/8: group heights differ by -40, the seam says 0"))
        << r.err;
    EXPECT_TRUE(has_line(
        r.err, "layout check: seam 7/8: group offsets differ by -39319,22137, the seam says 4000,500"));
    // The layers add up to the groups, 1 + 9 = 10, and the 2 problems are the two seam 7/8 lines
    // above.
    EXPECT_TRUE(
        has_line(r.err,
                 "wrote w.json: 10 groups (per layer -1:1 0:9), 3 seams, 8 teleport links, 1 variants, "
                 "2 problems"))
        << r.err;
    // The old file could be read and was merged, so no copy of it is kept.
    EXPECT_FALSE(fs::exists(work / (out + ".bak")));

    const std::string text = text_of(out);
    // The result is read twice: as the editor's document, for what had to be kept, and then as the
    // stitched world's layout, for what was derived.
    LayoutDocumentFile doc;
    std::string error;
    ASSERT_TRUE(LayoutDocument::read(doc, text, error)) << error;
    EXPECT_EQ(doc.revision, 7);
    ASSERT_EQ(doc.area_entries.size(), 2u);
    EXPECT_EQ(doc.area_entries[0], (AreaEntry{"old_crypt", "Old Crypt", {1000, 2000, 8}, -1}));
    // A key that the program does not know is carried along as text, with its spaces removed.
    EXPECT_NE(doc.other_keys.find(R"("my_note":{"keep":true})"), std::string::npos) << doc.other_keys;

    WorldLayoutFile layout;
    ASSERT_TRUE(read_world_layout(layout, text, error)) << error;
    EXPECT_EQ(layout.groups.size(), 10u);
    EXPECT_EQ(layout.groups[layout.group_of_map(26)].name, "map16_26");
    // A number separate from the document's revision, which is still 7.
    EXPECT_EQ(layout.layout_revision, 2);
    ASSERT_EQ(layout.seams.size(), 3u);
    EXPECT_EQ(layout.seams[0].a, 5u);
    EXPECT_NE(layout.seams[0].strip, (std::array<std::int32_t, 4>{}))
        << "the road and the cemetery share ground";
    // An ASSERT, because the next check reads index 6 and must not run on a shorter list.
    ASSERT_EQ(layout.links.size(), 8u);
    // The recall link has no from_map, which the text renders as "from any map".
    EXPECT_EQ(layout.links[6].derived,
              "usecode (critical path map_links.json): from any map: the recall spell; kept as a teleport");
    EXPECT_EQ(layout.variants.size(), 1u);

    // What the file holds is the derivation, whole.
    kit::TempDir data_dir;
    GameData data;
    // The same game is loaded afresh and derived directly with the same links text. Comparing each
    // part shows that merging neither lost anything nor left the old group of map 40 behind.
    ASSERT_TRUE(kit::load_kept_game_files(data_dir, kit::game_files(stitched_game(40)), data));
    const WorldLayoutFile derived = derive_world_layout(data, map_links);
    EXPECT_EQ(layout.groups, derived.groups);
    EXPECT_EQ(layout.comment, derived.comment);
    EXPECT_EQ(layout.seams, derived.seams);
    EXPECT_EQ(layout.links, derived.links);
    EXPECT_EQ(layout.variants, derived.variants);
    EXPECT_EQ(layout.layers, derived.layers);

    // The stitched world reads the file it wrote.
    const RunOutput game_run = run({"--game", game, "--world", "stitched", "--world-layout", out,
                                    "--screenshot", "shot.png", "--frames", "1"});
    // The counts must be the ones reported when the file was written: 10, 3 and 8.
    EXPECT_TRUE(has_line(game_run.err, "world: stitched (w.json: 10 groups, 3 seams, 8 teleport links)"))
        << game_run.err;
}

TEST_F(WorldLayoutTool, WithoutProblemsTheRunSucceedsAndWritesAFreshDocument) {
    // One seam item fewer than above, and no w.json beforehand, so the document starts without
    // areas and at revision 0.
    const RunOutput r = run({"--game", write_game(39), "--write-world-layout", out});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err.find("layout check:"), std::string::npos) << r.err;
    EXPECT_TRUE(
        has_line(r.err,
                 "wrote w.json: 10 groups (per layer -1:1 0:9), 2 seams, 9 teleport links, 1 variants, "
                 "0 problems"))
        << r.err;
    LayoutDocumentFile doc;
    std::string error;
    ASSERT_TRUE(LayoutDocument::read(doc, text_of(out), error)) << error;
    EXPECT_TRUE(doc.area_entries.empty());
    EXPECT_EQ(doc.revision, 0);
}

TEST_F(WorldLayoutTool, AFileThatDoesNotReadIsKeptAsBakAndReplacedButTheRunFails) {
    // The doubled comma makes the whole text unreadable, so even the area before it is not taken
    // over.
    const std::string broken = R"({"groups": [], "areas": [{"id": "x"},, ]})";
    std::ofstream(work / out) << broken;
    const RunOutput r = run({"--game", write_game(39), "--write-world-layout", out});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_TRUE(has_line(r.err, "w.json: your file was not merged; it holds the derived layout only (yours is in "
                                "w.json.bak)"))
        << r.err;
    EXPECT_TRUE(has_line(r.err, "w.json: not a JSON object (not merged)")) << r.err;
    EXPECT_TRUE(has_line(r.err, "w.json: the old text is kept in w.json.bak")) << r.err;
    // The copy must match the old text exactly, since the user's work now exists only there.
    EXPECT_EQ(text_of(out + ".bak"), broken);
    LayoutDocumentFile doc;
    std::string error;
    ASSERT_TRUE(LayoutDocument::read(doc, text_of(out), error)) << error;
    EXPECT_EQ(doc.layout.groups.size(), 10u);
    EXPECT_TRUE(doc.area_entries.empty());
}

TEST_F(WorldLayoutTool, AFailedWriteLeavesTheOldFileWhole) {
    // The game is written first: its files take temporary names too, which would move the blocker's.
    const std::string game = write_game(39);
    std::ofstream(work / out) << editor_file;
    // With the temporary names taken, the write fails before w.json itself is touched, so the
    // editor's text must still be there in full.
    const auto blockers = kit::block_temporaries(work / out);  // the temporary file cannot be made
    const RunOutput r = run({"--game", game, "--write-world-layout", out});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(has_line(r.err, "Could not save w.json: File exists")) << r.err;
    EXPECT_EQ(r.err.find("wrote w.json"), std::string::npos);
    EXPECT_EQ(text_of(out), editor_file);

    // The first blockers have to go, or the run below could fail on w.json itself and not on its
    // backup.
    for (const fs::path& blocker : blockers) fs::remove(blocker);
    // A lone brace does not read as JSON, which forces the tool to make a backup before it
    // replaces anything.
    std::ofstream(work / out) << "{";
    kit::block_temporaries(work / (out + ".bak"));  // nor can the backup
    const RunOutput no_backup = run({"--game", game, "--write-world-layout", out});
    EXPECT_EQ(no_backup.exit_code, 1);
    // The copy's reason is the file system's own ("Invalid argument" for a folder in the way).
    EXPECT_EQ(lines_with(no_backup.err, {"Could not save w.json.bak: "}).size(), 1u) << no_backup.err;
    EXPECT_EQ(text_of(out), "{") << "without a copy the old text is not replaced";
}

}  // namespace
}  // namespace vr
