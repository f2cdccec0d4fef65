// The dressed file as a user makes it: an editor over the sample game with its areas and tile kit in
// the data folder dresses a room, saves it, and the map viewer's --view-area shows the file that the
// save put beside the area.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "editor/area_file.h"
#include "editor/dresser/dressed_file.h"
#include "editor/edit_mode.h"
#include "editor/file_storage.h"
#include "shell/app.h"
#include "shell/program_run.h"
#include "shell/usage.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

class EditorDressedFileRun : public SampleGameRun {
protected:
    EditorDressedFileRun() {
        shared_tile_kit() = SharedTileKit{};
        fs::create_directories(data / "areas");
        fs::copy_file(std::string(VOREN_DRESSER_DATA) + "/sample_kit.json", data / "tilekit.json");
        std::string err;
        EXPECT_FALSE(start(
            app, {"--game", game_dir, "--edit", "--atlas-layout", (data / "atlas_layout.json").string()},
            &err))
            << err;
        editor = app.edit_mode.get();
        // A walled room of the kit's keep theme with a door in its east wall.
        Area& keep = editor->doc.new_area("Keep", {8192, 8192, 0}, 0, "keep");
        const std::vector<std::string> rows = {"#####", "#...#", "#...+", "#...#", "#####"};
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t c = 0; c < rows[r].size(); ++c)
                keep.set_cell(static_cast<std::int32_t>(c), static_cast<std::int32_t>(r),
                              {rows[r][c], 0, ""});
        keep.seed = 7;
        editor->select_area(keep.id);
    }
    ~EditorDressedFileRun() override {
        shared_tile_kit() = SharedTileKit{};
    }
    void quietly(const std::function<void()>& f) {
        testing::internal::CaptureStderr();
        f();
        testing::internal::GetCapturedStderr();
    }

    fs::path data = folder.path() / "data";
    App app;
    EditMode* editor = nullptr;
};

TEST_F(EditorDressedFileRun, SavingADressedAreaWritesTheFileThatViewAreaShows) {
    ASSERT_TRUE(editor);
    quietly([&] { editor->dress_selected(); });
    ASSERT_TRUE(editor->dresser_preview) << editor->status_text;
    const fs::path dressed = data / "areas" / "keep.dressed.json";
    EXPECT_FALSE(fs::exists(dressed));

    quietly([&] { editor->save(false); });
    ASSERT_TRUE(fs::exists(data / "areas" / "keep.json")) << editor->status_text;
    EXPECT_EQ(kit::read_text(dressed), editor->dresser_preview->dressed_text);
    // The stored revision is no change to the dressing: the preview stays as it was.
    EXPECT_FALSE(editor->preview_stale(editor->doc.areas.back()));
    // The area and its dressing, each a change; the dressed file is no area of the listing.
    EXPECT_EQ(editor->status_text.rfind("Saved (3 changes)", 0), 0u) << editor->status_text;
    quietly([&] { editor->save(false); });
    EXPECT_EQ(editor->status_text, "Nothing to save");
    EXPECT_TRUE(editor->load_all());
    EXPECT_EQ(editor->area_count(), 1u);

    // --help says where the editor puts it.
    EXPECT_NE(std::string(usage_text()).find(FileStorage("<data>/areas", "", "").dressed_path("ID")),
              std::string::npos);

    const std::string shot = (folder.path() / "shot.png").string();
    RunOutput r = run({"--game", game_dir, "--view-area", dressed.string(), "--screenshot", shot});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(has_line(r.err, "screenshot: " + shot + " (map 254, at 8511,8511,0)")) << r.err;
}

TEST_F(EditorDressedFileRun, OnlyAStoredAndCurrentDressingIsWrittenAndItGoesWithItsArea) {
    const fs::path dressed = data / "areas" / "keep.dressed.json";
    // Painted after the dressing, the area is stored without it.
    quietly([&] { editor->dress_selected(); });
    Area& keep = editor->doc.areas.back();
    keep.set_cell(2, 2, {'~', 0, ""});
    quietly([&] { editor->save(false); });
    EXPECT_TRUE(fs::exists(data / "areas" / "keep.json"));
    EXPECT_FALSE(fs::exists(dressed));
    // Dressed as it is stored, a save writes the dressing alone.
    quietly([&] { editor->dress_selected(); });
    quietly([&] { editor->save(false); });
    EXPECT_EQ(editor->status_text.rfind("Saved (1 change)", 0), 0u) << editor->status_text;
    std::vector<MapRecord> items;
    std::array<std::int32_t, 3> origin{};
    std::string error;
    EXPECT_TRUE(read_dressed(kit::read_text(dressed), items, origin, error)) << error;
    EXPECT_EQ(items.size(), editor->dresser_preview->item_count);

    editor->doc.delete_area(keep.id);
    quietly([&] { editor->save(false); });
    EXPECT_FALSE(fs::exists(data / "areas" / "keep.json"));
    EXPECT_FALSE(fs::exists(dressed));
}

}  // namespace
}  // namespace vr
