// The editor over the sample game: loading from a storage, saving with revisions, a change made
// behind its back, the question on leaving, and the frame it draws.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "editor/area_file.h"
#include "editor/edit_mode.h"
#include "editor/file_storage.h"
#include "editor/memory_storage.h"
#include "kit/loaded_sample.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

// Runs an EditMode over the sample game against storages in memory and on disk. A typical test
// hands over a storage, loads, changes the document through a touch and a commit, saves, and then
// checks the status line and what the storage holds. The small two-cell area built here is what
// several tests store beforehand or add as their change. The last tests need no stored areas and
// check frame sizes and the view's projection and zoom.
Area crypt_area() {
    Area a;
    a.id = "crypt";
    a.name = "Crypt";
    a.origin = {1024, 1024, 0};
    a.set_cell(0, 0, {'#', 0, ""});
    a.set_cell(1, 0, {'.', 2, ""});
    return a;
}

class EditModeTest : public testing::Test {
protected:
    EditModeTest() {
        const GameData& game = kit::loaded_sample_game();  // loads under a capture of its own
        // GoogleTest allows one stderr capture at a time, so the game has to be loaded before this
        // one starts.
        testing::internal::CaptureStderr();
        editor = std::make_unique<EditMode>(game);
        testing::internal::GetCapturedStderr();
    }
    // Returns what f wrote to stderr, for tests that check the log. Calls must not be nested,
    // since a second capture cannot start while one is running.
    std::string quiet(const std::function<void()>& f) {
        testing::internal::CaptureStderr();
        f();
        return testing::internal::GetCapturedStderr();
    }
    // Declared before the editor and so destroyed after it: a file storage held by the editor may
    // point into this folder.
    kit::TempDir dir;
    std::unique_ptr<EditMode> editor;
};

TEST_F(EditModeTest, FreshEditorAndLoadFromAnEmptyStorage) {
    EXPECT_EQ(editor->tool, 0);
    EXPECT_EQ(editor->paint_kind, '.');
    EXPECT_EQ(editor->brush_size, 1);
    EXPECT_EQ(editor->theme, "cave");
    EXPECT_EQ(editor->snap, 512);
    EXPECT_EQ(editor->zoom, 3);
    EXPECT_TRUE(editor->show_grid);
    EXPECT_FALSE(editor->loaded);
    EXPECT_EQ(EditMode::area_themes().size(), 9u);
    editor->set_storage(std::make_unique<MemoryStorage>());
    // Handing over a storage does not load it. An empty one still loads successfully, and the
    // layout then comes from the atlas.
    const std::string log = quiet([&] { EXPECT_TRUE(editor->load_all()); });
    EXPECT_NE(log.find("editor: 0 areas, "), std::string::npos) << log;
    EXPECT_NE(log.find("layout from the atlas (storage memory)"), std::string::npos) << log;
    EXPECT_FALSE(editor->has_unsaved_changes());
    // A layout taken from the atlas is not an unsaved change, so there is nothing to write.
    quiet([&] { editor->save(false); });
    EXPECT_EQ(editor->status_text, "Nothing to save");
}

TEST_F(EditModeTest, SavesChangesAndMeetsAChangeMadeElsewhere) {
    const std::string data = (dir.path() / "data").string();
    fs::create_directories(data + "/areas");
    Area crypt = crypt_area();
    // The file starts at revision 1, so the first save is based on 1 and must store 2.
    crypt.revision = 1;
    std::ofstream(data + "/areas/crypt.json") << write_area(crypt);
    auto files = std::make_unique<FileStorage>(data + "/areas", data + "/world_layout.json",
                                               (dir.path() / "hist").string());
    editor->set_storage(std::move(files));
    quiet([&] { editor->load_all(); });
    ASSERT_EQ(editor->area_count(), 1u);
    // No begin_step is needed: a touch without an open step opens one.
    editor->doc.touch_area("crypt");
    editor->doc.areas[0].set_cell(2, 0, {'.', 0, ""});
    editor->doc.commit_step();
    EXPECT_TRUE(editor->has_unsaved_changes());
    quiet([&] { editor->save(false); });
    // The layout keeps its entries: only the area was written.
    EXPECT_EQ(editor->status_text, "Saved (1 change) to files " + data + "/areas");
    // The history copy is named after the revision just written, under a folder named after the
    // area.
    EXPECT_TRUE(fs::exists(dir.path() / "hist" / "crypt" / "2.json"));
    std::string stored;
    ASSERT_TRUE(read_stored_text(data + "/areas/crypt.json", stored));
    EXPECT_EQ(stored_revision(stored), 2);
    EXPECT_FALSE(editor->has_unsaved_changes());

    // Replaces the file without the editor's knowledge. The editor still holds revision 2 as its
    // base, so finding 7 has to stop the next save.
    std::ofstream(data + "/areas/crypt.json") << set_revision(write_area(crypt), 7);
    editor->doc.touch_area("crypt");
    editor->doc.areas[0].set_cell(3, 0, {'.', 0, ""});
    editor->doc.commit_step();
    quiet([&] { editor->save(false); });
    EXPECT_EQ(editor->status_text, "Saved elsewhere meanwhile (crypt: conflict: stored version is 7, this edit is "
                                   "based on 2). Save again to overwrite.");
    // The refused save left the change unsaved, so the same call repeated has one change to write
    // and goes through.
    quiet([&] { editor->save(false); });
    // rfind with position 0 matches only at the start of the text, so this is a prefix test; the
    // tests below use it too.
    EXPECT_EQ(editor->status_text.rfind("Saved (1 change) to ", 0), 0u) << editor->status_text;
}

TEST_F(EditModeTest, AnUnreadableStoredLayoutIsKeptAsideBeforeItIsReplaced) {
    auto memory = std::make_unique<MemoryStorage>();
    // Taken before ownership moves to the editor; it stays valid as long as the editor keeps this
    // storage.
    MemoryStorage& m = *memory;
    // Valid JSON, but groups is a number instead of a list. Base 0 means that nothing is stored
    // yet.
    m.save_layout("{\"groups\": 5}", 0, [](const StorageResult&) {});
    editor->set_storage(std::move(memory));
    const std::string log = quiet([&] { editor->load_all(); });
    EXPECT_NE(log.find("editor: layout: "), std::string::npos);
    EXPECT_EQ(editor->status_text.rfind("The stored layout does not read", 0), 0u) << editor->status_text;
    // Adding an area also changes the layout, which has an entry for it, so this save has to deal
    // with the unreadable text.
    editor->doc.touch_area("crypt");
    editor->doc.areas.push_back(crypt_area());
    editor->doc.commit_step();
    quiet([&] { editor->save(false); });
    EXPECT_EQ(editor->status_text.rfind("Saved elsewhere meanwhile", 0), 0u) << editor->status_text;
    quiet([&] { editor->save(false); });
    EXPECT_NE(m.layout_backup.find("\"groups\": 5"), std::string::npos);
    // The unreadable text and its replacement; the save that was refused in between stored no
    // version.
    EXPECT_EQ(m.layout.versions.size(), 2u);
}

// A stored layout that does not read and whose copy cannot be made (a folder stands at its name) stays
// as it was: the save says which file and why instead of replacing it.
TEST_F(EditModeTest, AnUnreadableLayoutWhoseCopyCannotBeMadeIsNotReplaced) {
    const std::string data = (dir.path() / "data").string();
    const std::string layout = data + "/world_layout.json";
    fs::create_directories(data + "/areas");
    // A folder at the name of the copy makes writing that copy fail.
    fs::create_directories(layout + ".bak");
    std::ofstream(layout) << "{\"groups\": 5}";
    editor->set_storage(std::make_unique<FileStorage>(data + "/areas", layout, (dir.path() / "hist").string()));
    const std::string loaded = quiet([&] { editor->load_all(); });
    EXPECT_EQ(editor->status_text.rfind("The stored layout does not read", 0), 0u) << editor->status_text << loaded;
    editor->doc.touch_area("crypt");
    editor->doc.areas.push_back(crypt_area());
    editor->doc.commit_step();
    // With true the save attempts the replacement at once, without first stopping at the "Saved
    // elsewhere" message that save(false) gives in the test above.
    const std::string log = quiet([&] { editor->save(true); });
    EXPECT_EQ(editor->status_text, "Save failed: layout: Could not save " + layout + ".bak: Is a directory") << log;
    std::string stored;
    ASSERT_TRUE(read_stored_text(layout, stored));
    EXPECT_EQ(stored, "{\"groups\": 5}");
}

TEST_F(EditModeTest, LeavingWithUnsavedChangesAsksFirst) {
    editor->set_storage(std::make_unique<MemoryStorage>());
    quiet([&] { editor->load_all(); });
    // With nothing unsaved, back() requests leaving at once; the flag is reset so that the second
    // half can show it staying false.
    editor->back();
    EXPECT_TRUE(editor->leave_requested);
    editor->leave_requested = false;
    editor->doc.touch_area("hall");
    editor->doc.areas.push_back(crypt_area());
    // The id must be changed before the commit, so that the new area matches the id touched above.
    editor->doc.areas.back().id = "hall";
    editor->doc.commit_step();
    editor->back();
    ASSERT_TRUE(editor->dialog);
    EXPECT_EQ(editor->dialog->title, "Save your changes before leaving?");
    EXPECT_FALSE(editor->leave_requested);
    std::vector<std::uint32_t> frame;
    std::int32_t w = 0, h = 0;
    // Drawing fills the list of controls, so a frame has to be rendered before a button can be
    // found and clicked.
    quiet([&] { editor->render(frame, w, h, 1); });
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 400);
    ASSERT_EQ(editor->controls.size(), 3u);
    EXPECT_EQ(editor->controls[1].label, "Discard");
    // A copy, so the coordinates do not depend on the editor's list, which may change once the
    // click closes the dialog.
    const EditorControl discard = editor->controls[1];
    EXPECT_TRUE(editor->click(kButtonLeft, discard.x + 1, discard.y + 1));
    EXPECT_TRUE(editor->leave_requested);
    EXPECT_FALSE(editor->dialog);
}

// A memory storage that counts the writes and lists every area twice.
class CountingStorage : public MemoryStorage {
public:
    void list_areas(const StorageCallback& done) override {
        MemoryStorage::list_areas([&](const StorageResult& r) {
            StorageResult twice = r;
            // Reads from r, not from twice, whose entries grow in this loop: a, b, c becomes a, b,
            // c, a, b, c.
            for (const StorageEntry& e : r.entries) twice.entries.push_back(e);
            done(twice);
        });
    }
    void save_area(const std::string& id, const std::string& text, std::int32_t base,
                   const StorageCallback& done) override {
        // Counted before the call is passed on, so a refused save would count as well.
        ++area_saves;
        MemoryStorage::save_area(id, text, base, done);
    }
    void delete_area(const std::string& id, std::int32_t base, const StorageCallback& done) override {
        ++deletes;
        MemoryStorage::delete_area(id, base, done);
    }
    void save_layout(const std::string& text, std::int32_t base, const StorageCallback& done) override {
        ++layout_saves;
        MemoryStorage::save_layout(text, base, done);
    }
    int area_saves = 0, deletes = 0, layout_saves = 0;
};

TEST_F(EditModeTest, SavesEveryChangeOnceAndUndoComparesTexts) {
    auto counting = std::make_unique<CountingStorage>();
    CountingStorage& store = *counting;
    for (const char* id : {"a", "b", "c"}) {
        Area area = crypt_area();
        area.id = id;
        // Seeding goes through the counting overrides, which is why the two save counters are
        // reset below.
        store.save_area(id, write_area(area), 0, [](const StorageResult&) {});
    }
    // The layout places area a elsewhere than its own file says.
    store.save_layout(R"({"groups": [{"name": "g", "maps": [3]}], "areas": [{"id": "a", "name": "Crypt", "offset": [512, 640, 8], "layer": 2}]})", 0,
                      [](const StorageResult&) {});
    store.area_saves = store.layout_saves = 0;
    editor->set_storage(std::move(counting));
    quiet([&] { editor->load_all(); });
    ASSERT_EQ(editor->area_count(), 3u);  // each listed twice, kept once
    // The layout's entry wins over the origin 1024, 1024, 0 in the area's own file.
    EXPECT_EQ(editor->doc.areas[0].origin, (AreaOffset{512, 640, 8}));
    EXPECT_EQ(editor->doc.areas[0].layer, 2);

    editor->doc.touch_area("a");
    editor->doc.areas[0].set_cell(5, 5, {'.', 0, ""});
    editor->doc.commit_step();
    EXPECT_TRUE(editor->has_unsaved_changes());
    editor->doc.undo();
    // The undo is itself a counted change, but unsaved work is judged by comparing contents, and
    // these are back to what was loaded.
    EXPECT_FALSE(editor->has_unsaved_changes());
    editor->doc.redo();

    editor->doc.touch_area("b");
    editor->doc.areas[1].origin.x += 128;
    editor->doc.commit_step();
    editor->doc.begin_step("delete");
    editor->doc.touch_area("c");
    // Removes c, the last of the three, which the touch above has recorded.
    editor->doc.areas.pop_back();
    editor->doc.commit_step();
    quiet([&] { editor->save(false); });
    // Area a for its new cell and b for its new origin; the step that was undone and redone causes
    // no extra write.
    EXPECT_EQ(store.area_saves, 2);
    EXPECT_EQ(store.deletes, 1);
    // Moving b and deleting c both alter the layout, yet it is written once. Two areas, one
    // deletion and one layout make the 4 changes reported.
    EXPECT_EQ(store.layout_saves, 1);
    EXPECT_EQ(editor->status_text, "Saved (4 changes) to memory");
    EXPECT_FALSE(editor->has_unsaved_changes());
    editor->back();
    EXPECT_TRUE(editor->leave_requested);
    EXPECT_FALSE(editor->dialog);
}

TEST_F(EditModeTest, PathsAndANewStorageReloadOnTheNextTick) {
    const char* old = std::getenv("HOME");
    // Copied at once, because the setenv below may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    const std::string home = (dir.path() / "home").string();
    std::filesystem::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    // HOME is read during this call: the history folder checked below still lies in the temporary
    // home although HOME has been put back by then.
    editor->set_paths((dir.path() / "data").string());
    ::setenv("HOME", saved.c_str(), 1);
    const auto* files = dynamic_cast<const FileStorage*>(editor->storage.get());
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->history_dir, home + "/.voren/editor_history");
    EXPECT_EQ(files->layout_path, (dir.path() / "data" / "world_layout.json").string());
    quiet([&] { editor->load_all(); });
    EXPECT_EQ(editor->area_count(), 0u);

    auto memory = std::make_unique<MemoryStorage>();
    memory->save_area("crypt", write_area(crypt_area()), 0, [](const StorageResult&) {});
    editor->set_storage(std::move(memory));
    // Handing over a storage only marks the editor as not loaded; the next tick does the loading.
    EXPECT_FALSE(editor->loaded);
    quiet([&] { editor->tick(); });
    EXPECT_TRUE(editor->loaded);
    EXPECT_EQ(editor->area_count(), 1u);
}

TEST_F(EditModeTest, FrameSizesFollowTheWindowScale) {
    editor->set_storage(std::make_unique<MemoryStorage>());
    struct Case {
        std::int32_t window, w, h, ui;
    };
    // In these cases the frame is 640 x 400 times half the window scale, but at least times 1:
    // scale 3 gives 1.5 and so 960 x 600. The interface scale is the whole part, 1 for 1.5 and 2
    // for scale 4.
    for (const Case c : {Case{1, 640, 400, 1}, Case{3, 960, 600, 1}, Case{4, 1280, 800, 2}}) {
        std::vector<std::uint32_t> frame;
        std::int32_t w = 0, h = 0;
        quiet([&] { editor->render(frame, w, h, c.window); });
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(editor->ui_scale, c.ui);
        EXPECT_EQ(frame.size(), static_cast<std::size_t>(c.w) * c.h);
    }
}

TEST_F(EditModeTest, ViewProjectionRoundTripsAndZoomKeepsThePointerPoint) {
    // A camera away from the origin, so that its offset takes part in the round trip.
    editor->cam_x = 100;
    editor->cam_y = 50;
    double sx = 0, sy = 0, x = 0, y = 0;
    editor->to_screen(1000, 2000, 16, sx, sy);
    // The height must be the one given to to_screen, since a screen point alone does not fix a
    // height.
    editor->to_world(sx, sy, 16, x, y);
    EXPECT_NEAR(x, 1000, 1e-6);
    EXPECT_NEAR(y, 2000, 1e-6);
    editor->zoom_about(1, 100, 80);
    double x2 = 0, y2 = 0;
    editor->to_world(100, 80, 0, x2, y2);
    // The first argument is the zoom level to reach, not a step. The world point under 100, 80 is
    // read at level 1 and again at level 5, and must be the same.
    editor->zoom_about(5, 100, 80);
    double x3 = 0, y3 = 0;
    editor->to_world(100, 80, 0, x3, y3);
    EXPECT_NEAR(x2, x3, 1e-6);
    EXPECT_NEAR(y2, y3, 1e-6);
    // Level 40 is out of range and is held at 10.
    editor->zoom_about(40, 0, 0);
    EXPECT_EQ(editor->zoom, 10);
    editor->centre_on(250, 0, 0, 0, 2);
    EXPECT_EQ(editor->cam_x, 0);
    EXPECT_EQ(editor->cam_y, 4096);
}

}  // namespace
}  // namespace vr
