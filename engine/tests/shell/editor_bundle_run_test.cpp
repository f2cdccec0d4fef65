// The editor's bundle file as a user meets it: an editor over the layout sample with its areas stored
// in the data folder, the bundle exported to and imported from the home folder, and a save after it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "editor/area_file.h"
#include "editor/edit_mode.h"
#include "editor/editor_bundle.h"
#include "editor/editor_storage.h"
#include "gamedata/file_size_limit.h"
#include "kit/temporaries.h"
#include "samples/layout_sample.h"
#include "shell/app.h"
#include "shell/program_run.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

// Each test gets its own data folder and its own HOME, with an editor holding two areas: crypt,
// read from disk, and hall, which exists only in memory. HOME belongs to the whole process, so the
// destructor has to put it back.
class EditorBundleRun : public SampleGameRun {
protected:
    // Order matters: crypt.json must be on disk before start() for the editor to load it, and hall
    // can be added only once the editor exists. Checks are EXPECT because gtest's ASSERT macros
    // cannot be used in a constructor.
    EditorBundleRun() {
        kit::SampleGameDesc game = kit::sample_game();
        kit::add_layout_sample(game);
        std::string error;
        const std::string layout_game = (folder.path() / "layout_game").string();
        EXPECT_TRUE(kit::write_game_files(layout_game, kit::game_files(game), error)) << error;
        fs::create_directories(data / "areas");
        // Copied into a string before setenv, which may invalidate the pointer that getenv
        // returned. When HOME is unset, saved_home stays empty and the destructor unsets it again.
        if (const char* old = std::getenv("HOME")) saved_home = old;
        fs::create_directories(home);
        ::setenv("HOME", home.c_str(), 1);
        // One area stored at revision 1; a second is painted in the editor, with markers.
        Area crypt;
        crypt.id = "crypt";
        crypt.name = "Crypt";
        crypt.origin = {8192, 8192, 0};
        for (std::int32_t c = 0; c < 4; ++c) crypt.set_cell(c, 0, {'.', 0, ""});
        crypt.revision = 1;
        std::ofstream(data / "areas" / "crypt.json") << write_area(crypt);
        std::string err;
        EXPECT_FALSE(start(app,
                           {"--game", layout_game, "--edit", "--atlas-layout",
                            (data / "atlas_layout.json").string(), "--frames", "1"},
                           &err))
            << err;
        EXPECT_TRUE(app.edit_mode);
        editor = app.edit_mode.get();
        // The id is made from the name: "Hall" is addressed as "hall" from here on.
        Area& hall = editor->doc.new_area("Hall", {9216, 8192, 0}, 0, "cave");
        hall.set_cell(0, 0, {'#', 2, ""});
        editor->doc.add_marker("hall", 0, 0, "a chest", {"chest"});
        editor->doc.add_marker("hall", 1, 0, "a lamp", {});
    }
    ~EditorBundleRun() override {
        if (saved_home.empty())
            ::unsetenv("HOME");
        else
            ::setenv("HOME", saved_home.c_str(), 1);
    }

    // Members are initialised in the order they are declared, so data and home must stand before
    // bundle, which is built from home; folder comes from the base class and is ready earlier
    // still.
    fs::path data = folder.path() / "data";
    fs::path home = folder.path() / "home";
    fs::path bundle = home / ".voren" / "editor_bundle.json";
    std::string saved_home;
    App app;
    // Borrowed from app.edit_mode, which owns it; valid only as long as app keeps that editor.
    EditMode* editor = nullptr;
};

TEST_F(EditorBundleRun, ExportImportAndSaveWithTheStoredRevisions) {
    ASSERT_EQ(editor->area_count(), 2u);
    editor->doc.move_area("crypt", 0, 128, 0);
    editor->export_bundle();
    EXPECT_EQ(editor->status_text, "Wrote " + bundle.string());
    EXPECT_EQ(editor->status_frames, 120);
    const std::string text = kit::read_text(bundle);
    // With exceptions turned off, a syntax error gives a discarded value instead of a throw, so
    // the check can print the text.
    EXPECT_FALSE(nlohmann::json::parse(text, nullptr, false, false).is_discarded()) << text;
    // A strict reader of another make takes it too, where one is installed.
    if (std::system("python3 -c '' >/dev/null 2>&1") == 0) {
        EXPECT_EQ(std::system(("python3 -m json.tool '" + bundle.string() + "' >/dev/null").c_str()), 0);
    }
    // A copy of the document as exported, to compare with after the edits and the import below.
    const LayoutDocument exported = editor->doc;

    // Changed afterwards, then the bundle is loaded back over the changes.
    editor->doc.delete_area("hall");
    editor->doc.move_area("crypt", 128, 0, 0);
    // Cleared so that the selection checked after the import can only have come from the import.
    editor->selected_area.clear();
    editor->import_bundle_file();
    EXPECT_EQ(editor->status_text, "Loaded 2 areas (Save keeps them)");
    ASSERT_EQ(editor->area_count(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_TRUE(editor->doc.areas[i].same_content(exported.areas[i])) << i;
    EXPECT_EQ(editor->doc.file.area_entries, exported.file.area_entries);
    EXPECT_EQ(editor->doc.file.other_keys, exported.file.other_keys);
    EXPECT_EQ(editor->doc.areas[1].pois.size(), 2u);
    // Loading a bundle leaves no history in either direction, although the moves and the deletion
    // before it were edits.
    EXPECT_FALSE(editor->doc.undo());
    EXPECT_FALSE(editor->doc.redo());
    EXPECT_EQ(editor->selected_area, "hall");
    // The import changes only the document in memory; the data folder still holds crypt as first
    // stored and no hall at all.
    EXPECT_TRUE(editor->has_unsaved_changes());

    // The stored area is written over its stored revision, the new one saved as new.
    testing::internal::CaptureStderr();
    // Revision 2 for crypt shows that the import kept the stored revision 1 as the one to save
    // over; hall has no file yet and starts at 1.
    editor->save(false);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(stored_revision(kit::read_text(data / "areas" / "crypt.json")), 2) << log;
    EXPECT_EQ(stored_revision(kit::read_text(data / "areas" / "hall.json")), 1) << log;
    EXPECT_FALSE(editor->has_unsaved_changes()) << editor->status_text;

    // Every export writes the file again.
    editor->doc.rename_area("hall", "Great Hall");
    editor->export_bundle();
    EXPECT_NE(kit::read_text(bundle).find("Great Hall"), std::string::npos);
}

// In both bundles the first area is good and the second is bad, so a reader that applied areas as
// it went would be caught by the comparison with the text written before.
TEST_F(EditorBundleRun, BadBundlesChangeNothing) {
    editor->import_bundle_file();
    EXPECT_EQ(editor->status_text, "No " + bundle.string() + " to load");

    nlohmann::ordered_json area = nlohmann::ordered_json::parse(write_area(editor->doc.areas[0]));
    nlohmann::ordered_json bad_version = area;
    // A different id keeps the duplicate check out of this case, leaving the version as the only
    // fault: 1.0 is dumped as a floating-point number, not the integer 1.
    bad_version["id"] = "other";
    bad_version["version"] = 1.0;
    const struct {
        std::string second;
        std::string status;
    } cases[] = {
        {bad_version.dump(), "Could not load: area: bad version"},
        {area.dump(), "Could not load: area: duplicate id \"crypt\""},
    };
    for (const auto& c : cases) {
        std::ofstream(bundle) << R"({"format": "voren-editor-bundle", "areas": [)" + area.dump() + ", " +
                                     c.second + "]}";
        const std::vector<EditStep> undo = editor->doc.undo_steps;
        const std::string before = write_editor_bundle(editor->doc);
        editor->import_bundle_file();
        EXPECT_EQ(editor->status_text, c.status);
        // Failures stay on the status line for 240 frames, twice the 120 of a successful export.
        EXPECT_EQ(editor->status_frames, 240);
        EXPECT_EQ(write_editor_bundle(editor->doc), before);
        EXPECT_EQ(editor->doc.undo_steps.size(), undo.size());
    }

    // A single area file is one undo step and counts every area of the document.
    Area well;
    // No id is set here; the import is expected to arrive at "well" from the name.
    well.name = "Well";
    well.set_cell(0, 0, {'~', 0, ""});
    EXPECT_TRUE(editor->import_bundle_text(write_area(well)));
    EXPECT_EQ(editor->status_text, "Loaded 3 areas (Save keeps them)");
    EXPECT_EQ(editor->selected_area, "well");
    EXPECT_TRUE(editor->doc.undo());
    EXPECT_EQ(editor->area_count(), 2u);
}

TEST_F(EditorBundleRun, AWriteThatFailsIsReportedAndKeepsTheOldBundle) {
    editor->export_bundle();
    const std::string old = kit::read_text(bundle);
    // The old size becomes the file size limit below, so an empty bundle would make the test
    // meaningless.
    ASSERT_FALSE(old.empty());
    // The next bundle is longer than the disk has room for.
    Area& well = editor->doc.new_area("Well", {10240, 8192, 0}, 0, "cave");
    for (std::int32_t c = 0; c < 40; ++c) well.set_cell(c, 0, {'~', 0, ""});
    testing::internal::CaptureStderr();
    {
        // The longer bundle reaches this limit partway through its write. The inner block lifts
        // the limit again before the files are read back and the second case is set up.
        test::FileSizeLimit limit(old.size());
        ASSERT_TRUE(limit.active());
        editor->export_bundle();
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(editor->status_text, "Could not save " + bundle.string() + ": File too large");
    EXPECT_EQ(kit::read_text(bundle), old);
    // Neither half of a failed write may remain: the old bundle is unchanged and no temporary file
    // is left beside it.
    EXPECT_FALSE(kit::has_temporary_of(bundle));
    EXPECT_EQ(log, "editor: download: Could not save " + bundle.string() + ": File too large\n");

    // A folder in the bundle's place cannot be replaced either.
    fs::remove(bundle);
    fs::create_directories(bundle);
    testing::internal::CaptureStderr();
    editor->export_bundle();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(editor->status_text, "Could not save " + bundle.string() + ": Is a directory");
}

TEST_F(EditorBundleRun, WithoutHomeTheBundleLivesUnderTheWorkingFolder) {
    ::unsetenv("HOME");
    // The working folder is shared by the whole process. It is moved into the test's folder so the
    // relative path lands there, and restored at the end before that folder is cleaned up.
    const fs::path kept = fs::current_path();
    fs::current_path(folder.path());
    EXPECT_EQ(editor_bundle_path(), ".voren/editor_bundle.json");
    editor->export_bundle();
    EXPECT_EQ(editor->status_text, "Wrote .voren/editor_bundle.json");
    EXPECT_TRUE(fs::exists(folder.path() / ".voren" / "editor_bundle.json"));
    // Getting back to two areas shows that the import reads the same relative path the export
    // wrote.
    editor->doc.delete_area("hall");
    editor->import_bundle_file();
    EXPECT_EQ(editor->status_text, "Loaded 2 areas (Save keeps them)");
    fs::current_path(kept);
    // The fixture's home must stay without a bundle, which proves that the earlier HOME was not
    // remembered.
    EXPECT_FALSE(fs::exists(bundle));
}

}  // namespace
}  // namespace vr
