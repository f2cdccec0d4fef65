// The world editor as a run: `--edit` over the layout sample with a data folder of painted areas,
// a headless screenshot, and the log lines that say what it opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "editor/area_file.h"
#include "editor/edit_mode.h"
#include "gamedata/png_file.h"
#include "kit/loaded_sample.h"
#include "kit/png_pixels.h"
#include "samples/layout_sample.h"
#include "shell/app.h"
#include "shell/main_loop.h"
#include "shell/program_run.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

class EditorRun : public SampleGameRun {
protected:
    EditorRun() {
        kit::SampleGameDesc game = kit::sample_game();
        kit::add_layout_sample(game);
        std::string error;
        layout_game = (folder.path() / "layout_game").string();
        EXPECT_TRUE(kit::write_game_files(layout_game, kit::game_files(game), error)) << error;
        fs::create_directories(data / "areas");
        const char* old = std::getenv("HOME");
        saved_home = old ? old : "";
        fs::create_directories(folder.path() / "home");
        ::setenv("HOME", (folder.path() / "home").c_str(), 1);
    }
    ~EditorRun() override { ::setenv("HOME", saved_home.c_str(), 1); }

    static Area area(const std::string& id, std::int32_t x, std::int32_t y) {
        Area a;
        a.id = id;
        a.name = id;
        a.origin = {x, y, 0};
        for (std::int32_t r = 0; r < 4; ++r)
            for (std::int32_t c = 0; c < 4; ++c) a.set_cell(c, r, {r == 0 ? '#' : '.', 0, ""});
        return a;
    }

    std::string layout_game;
    fs::path data = folder.path() / "data";
    std::string saved_home;
};

TEST_F(EditorRun, OpensOnTheWorldWithTheStoredAreas) {
    // Map 40's floor lies about (8600, 8600) in the layout sample; the view is put there.
    Area crypt = area("crypt", 8600 - 256, 8600 - 256);
    crypt.revision = 1;
    std::ofstream(data / "areas" / "crypt.json") << write_area(crypt);
    std::ofstream(data / "areas" / "hall.json") << write_area(area("hall", 8600 + 768, 8600));
    std::ofstream(data / "world_layout.json")
        << R"({"groups": [{"name": "start", "maps": [40, 41]}, {"name": "west", "maps": [7], "offset": [40000, 0]}]})";
    const std::string shot = (folder.path() / "e.png").string();
    const std::string atlas = (data / "atlas_layout.json").string();
    RunOutput r = run({"--game", layout_game, "--edit", "--atlas-layout", atlas, "--view-map", "40", "--at",
                       "8600,8600,0", "--screenshot", shot, "--frames", "5"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(has_line(r.err, "editor: 2 areas, 2 map groups, layout loaded (storage files " + data.string() +
                                    "/areas)"))
        << r.err;
    EXPECT_TRUE(has_line(r.err, "screenshot: " + shot + " (edit mode, 2 areas)")) << r.err;
    const kit::RgbPicture picture = kit::decoded_png(shot);
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 400);
    if (const char* keep = std::getenv("VOREN_KEEP_PNG")) fs::copy_file(shot, keep, fs::copy_options::overwrite_existing);
    // Floor cells lie where the view puts them at zoom 2: crypt's column 1, row 3 at (304, 204), hall's
    // middle at (368, 244); the pointer stands at the frame's centre.
    const auto floor_like = [&](int x, int y) {
        int count = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const std::uint32_t px = picture.at(x + dx, y + dy);
                count += std::abs(int(px >> 16 & 0xFF) - 0xC8) < 48 && std::abs(int(px >> 8 & 0xFF) - 0xB4) < 48 &&
                         std::abs(int(px & 0xFF) - 0x8C) < 48;
            }
        return count;
    };
    EXPECT_GE(floor_like(304, 204), 15);
    EXPECT_GE(floor_like(368, 244), 15);
    EXPECT_LT(floor_like(100, 300), 5);
    // The backdrop shows the maps: many pixels away from the areas are neither the clear colour nor
    // an area's.
    int backdrop = 0;
    for (int y = 60; y < 340; ++y)
        for (int x = 0; x < 250; ++x) backdrop += picture.at(x, y) != 0x0E1016u;
    EXPECT_GT(backdrop, 500);

    fs::remove(data / "world_layout.json");
    r = run({"--game", layout_game, "--edit", "--atlas-layout", atlas, "--screenshot", shot, "--frames", "2"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("layout from the atlas (storage files "), std::string::npos) << r.err;
}

TEST_F(EditorRun, DiscardingUnsavedChangesEndsTheRun) {
    App app;
    const std::string atlas = (data / "atlas_layout.json").string();
    ASSERT_FALSE(start(app, {"--game", layout_game, "--edit", "--atlas-layout", atlas, "--frames", "100"}));
    ASSERT_TRUE(app.edit_mode);
    EditMode& editor = *app.edit_mode;
    editor.doc.new_area("Hall", {0, 0, 0}, 0, "cave");
    editor.back();
    ASSERT_TRUE(editor.dialog);
    EXPECT_FALSE(editor.leave_requested);
    std::vector<std::uint32_t> frame;
    std::int32_t w = 0, h = 0;
    editor.render(frame, w, h, 1);  // lays out the dialog's buttons
    const auto discard = std::find_if(editor.controls.begin(), editor.controls.end(),
                                      [](const EditorControl& c) { return c.label == "Discard"; });
    ASSERT_NE(discard, editor.controls.end());
    editor.click(kButtonLeft, discard->x + 1, discard->y + 1);
    testing::internal::CaptureStderr();
    run_main_loop(app);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(app.exit_code, 0);
    EXPECT_LE(app.frame_count, 2);  // the first tick ends the run, long before its 100 frames
    EXPECT_FALSE(fs::exists(data / "areas" / "hall.json"));
}

}  // namespace
}  // namespace vr
