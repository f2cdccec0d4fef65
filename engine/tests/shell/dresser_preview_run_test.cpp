// The dresser preview in a running editor: the data folder's tile kit, a room painted over the layout
// sample's start map dressed into a picture that lies over the room in the editor's frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "editor/area_file.h"
#include "editor/edit_mode.h"
#include "gamedata/png_file.h"
#include "kit/png_pixels.h"
#include "samples/layout_sample.h"
#include "shell/app.h"
#include "shell/program_run.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

using DresserPreviewRun = SampleGameRun;

TEST_F(DresserPreviewRun, TheDressedRoomShowsItsItemsInTheFrame) {
    kit::SampleGameDesc game = kit::sample_game();
    kit::add_layout_sample(game);
    std::string error;
    const std::string layout_game = (folder.path() / "layout_game").string();
    ASSERT_TRUE(kit::write_game_files(layout_game, kit::game_files(game), error)) << error;
    const fs::path data = folder.path() / "data";
    fs::create_directories(data / "areas");
    fs::copy_file(std::string(VOREN_DRESSER_DATA) + "/sample_kit.json", data / "tilekit.json");
    // A walled keep with a door and a chest, away from the maps so that nothing else is drawn over it.
    constexpr std::int32_t kx = 60000, ky = 30000;
    Area keep;
    keep.id = "keep";
    keep.name = "Keep";
    keep.theme = "keep";
    keep.seed = 7;
    keep.origin = {kx, ky, 0};
    const std::vector<std::string> rows = {"######", "#....#", "#....+", "#....#", "######"};
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            keep.set_cell(static_cast<std::int32_t>(c), static_cast<std::int32_t>(r), {rows[r][c], 0, ""});
    keep.pois.push_back({"p1", 2, 2, "an old chest", {}, "", 2});
    std::ofstream(data / "areas" / "keep.json") << write_area(keep);

    App app;
    std::string err;
    ASSERT_FALSE(start(app,
                       {"--game", layout_game, "--edit", "--atlas-layout",
                        (data / "atlas_layout.json").string(), "--view-map", "40", "--at", "60384,30320,0",
                        "--zoom", "1/2", "--screenshot", (folder.path() / "unused.png").string()},
                       &err))
        << err;
    ASSERT_TRUE(app.edit_mode);
    EditMode& editor = *app.edit_mode;
    editor.select_area("keep");
    std::vector<std::uint32_t> undressed, frame;
    std::int32_t w = 0, h = 0;
    testing::internal::CaptureStderr();
    editor.render(undressed, w, h, 2);
    editor.toggle_dress();
    editor.render(frame, w, h, 2);
    editor.toggle_dress();  // undress, and dress again: the kit is not read twice
    editor.toggle_dress();
    editor.render(frame, w, h, 2);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(editor.dresser_preview) << editor.status_text;
    const std::string kit_line = "editor: tile kit " + (data / "tilekit.json").string() + "\n";
    EXPECT_NE(log.find(kit_line), std::string::npos) << log;
    EXPECT_EQ(log.find(kit_line), log.rfind(kit_line));

    const std::string shot = (folder.path() / "dressed.png").string();
    ASSERT_TRUE(write_png(shot, frame, w, h, 1));
    if (const char* keep_png = std::getenv("VOREN_KEEP_PNG"))
        fs::copy_file(shot, keep_png, fs::copy_options::overwrite_existing);
    const kit::RgbPicture picture = kit::decoded_png(shot);
    ASSERT_EQ(picture.width, w);
    // Within the room, the frame shows the preview's pixels where it has any, in place of the cells.
    const DresserPreview& p = *editor.dresser_preview;
    double room_x = 0, room_y = 0;
    editor.to_screen(kx + 3 * 128, ky + 2.5 * 128, 0, room_x, room_y);
    ASSERT_EQ(editor.zoom, 1);
    std::int32_t shown = 0, changed = 0;
    for (std::int32_t y = static_cast<std::int32_t>(room_y) - 20; y < room_y + 20; ++y)
        for (std::int32_t x = static_cast<std::int32_t>(room_x) - 40; x < room_x + 40; ++x) {
            const std::int64_t px =
                static_cast<std::int64_t>(std::floor((x - w / 2) * 2.0 + editor.cam_x)) - p.image_x;
            const std::int64_t py =
                static_cast<std::int64_t>(std::floor((y - h / 2) * 2.0 + editor.cam_y)) - p.image_y;
            ASSERT_TRUE(px >= 0 && py >= 0 && px < p.width && py < p.height) << x << "," << y;
            const std::uint32_t item = p.pixels[static_cast<std::size_t>(py * p.width + px)];
            const std::size_t at =
                static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
            shown += item != 0 && (picture.at(x, y) & 0xFFFFFFu) == (item & 0xFFFFFFu);
            changed += undressed[at] != frame[at];
        }
    EXPECT_GT(shown, 2400);  // of 3200
    EXPECT_GT(changed, 2400);
}

}  // namespace
}  // namespace vr
