// The dressed file as a user makes it: an editor over the sample game with its areas and tile kit in
// the data folder dresses a room, saves it, and the map viewer's --view-area shows the file that the
// save put beside the area.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <set>

#include "editor/area_file.h"
#include "editor/area_paint.h"
#include "editor/dresser/dressed_file.h"
#include "editor/edit_mode.h"
#include "editor/file_storage.h"
#include "gamedata/png_file.h"
#include "gamedata/shape.h"
#include "kit/loaded_sample.h"
#include "samples/sample_tour.h"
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

// The tour's tile kit in the data folder, in place of the sample kit the fixture put there.
void use_tour_kit(const fs::path& data, const fs::path& scratch) {
    std::string error;
    ASSERT_TRUE(kit::write_tour_data(scratch.string(), error)) << error;
    fs::copy_file(scratch / "tilekit.json", data / "tilekit.json", fs::copy_options::overwrite_existing);
}

// How many pixels of a picture have a colour that the wall shapes have and the floor tile has not.
std::size_t wall_pixels(const IndexedPicture& picture) {
    const GameData& game = kit::loaded_sample_game();
    std::set<std::uint8_t> floor, wall;
    const auto colours_of = [&](std::uint16_t shape, std::set<std::uint8_t>& into) {
        const Shape* s = game.shapes.shape(shape);
        for (std::uint32_t f = 0; s && f < s->frame_count(); ++f)
            if (const ShapeFrame* frame = s->frame(f))
                for (const std::uint8_t p : frame->pixels)
                    if (p != ShapeFrame::transparent) into.insert(p);
    };
    colours_of(kit::sample::floor_tile, floor);
    for (const std::uint16_t shape : {kit::sample::wall_x, kit::sample::wall_y, kit::sample::pillar})
        colours_of(shape, wall);
    for (const std::uint8_t p : floor) wall.erase(p);
    return static_cast<std::size_t>(
        std::count_if(picture.pixels.begin(), picture.pixels.end(), [&](std::uint8_t p) { return wall.contains(p); }));
}

// Rectangles as the Rect tool paints them: walls as an outline, floor filled. A floor alone has no
// walls to close and the report says so; walls around it are dressed, saved and shown.
TEST_F(EditorDressedFileRun, ARectOfFloorHasNoWallsAndAWalledOneShowsThemInTheViewer) {
    ASSERT_TRUE(editor);
    use_tour_kit(data, folder.path() / "tour");
    Area& floor = editor->doc.new_area("Floor", {12288, 12288, 0}, 0, "cave");
    floor.apply_cells(rect_cells(0, 0, 3, 2, false), {'.', 0, "", false});
    editor->select_area(floor.id);
    quietly([&] { editor->dress_selected(); });
    ASSERT_TRUE(editor->dresser_preview) << editor->status_text;
    ASSERT_GE(editor->dresser_preview->report.size(), 2u);
    EXPECT_NE(editor->dresser_preview->report[1].find(", no walls (paint # cells for them), "), std::string::npos)
        << editor->dresser_preview->report[1];

    Area& room = editor->doc.new_area("Room", {16384, 16384, 0}, 0, "cave");
    room.apply_cells(rect_cells(0, 0, 4, 4, true), {'#', 0, "", false});
    room.apply_cells(rect_cells(1, 1, 3, 3, false), {'.', 0, "", false});
    editor->select_area(room.id);
    quietly([&] { editor->dress_selected(); });
    ASSERT_TRUE(editor->dresser_preview) << editor->status_text;
    EXPECT_NE(editor->dresser_preview->report[1].find(", walls closed yes (0 gaps), "), std::string::npos)
        << editor->dresser_preview->report[1];
    // The preview the editor draws holds the walls' colours.
    std::map<std::uint32_t, std::uint8_t> index_of;
    const PaletteColours& palette = kit::loaded_sample_game().palette8;
    for (std::size_t i = palette.size(); i-- > 0;)
        index_of[0xFF000000u | std::uint32_t{palette[i].r} << 16 | std::uint32_t{palette[i].g} << 8 | palette[i].b] =
            static_cast<std::uint8_t>(i);
    IndexedPicture preview{editor->dresser_preview->width, editor->dresser_preview->height, {}};
    for (const std::uint32_t argb : editor->dresser_preview->pixels)
        preview.pixels.push_back(argb == 0 ? 0 : index_of[argb]);
    EXPECT_GT(wall_pixels(preview), 200u);

    quietly([&] { editor->save(false); });
    const fs::path dressed = data / "areas" / (room.id + ".dressed.json");
    ASSERT_TRUE(fs::exists(dressed)) << editor->status_text;
    std::vector<MapRecord> items;
    std::array<std::int32_t, 3> origin{};
    std::string error;
    ASSERT_TRUE(read_dressed(kit::read_text(dressed), items, origin, error)) << error;
    EXPECT_GE(std::count_if(items.begin(), items.end(),
                            [](const MapRecord& m) { return m.shape == kit::sample::wall_x || m.shape == kit::sample::wall_y; }),
              8);

    const std::string shot = (folder.path() / "walls.png").string();
    const RunOutput r = run({"--game", game_dir, "--view-area", dressed.string(), "--screenshot", shot});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    IndexedPicture picture;
    ASSERT_TRUE(load_png_indexed(shot, kit::loaded_sample_game().palette8, nullptr, picture, &error)) << error;
    EXPECT_GT(wall_pixels(picture), 1000u);
}

}  // namespace
}  // namespace vr
