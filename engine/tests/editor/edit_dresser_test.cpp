// The editor's dresser preview over the sample game: the tile kit loaded once per process, dressing
// the selected area into a picture that lies where its items would stand, keeping the picture in step
// with the area, the report panel, and new seeds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "editor/area_file.h"
#include "editor/dresser/dressed_file.h"
#include "editor/dresser/place_dressed.h"
#include "editor/edit_mode.h"
#include "editor/memory_storage.h"
#include "gamedata/game_data.h"
#include "gamedata/rgb_canvas.h"
#include "gamedata/world_view.h"
#include "kit/loaded_sample.h"
#include "world/current_map.h"
#include "world/current_map_view.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened yields an empty string and no error, so a wrong name shows only
// later, in the test that uses the text.
std::string kit_text(const std::string& name) {
    std::ifstream in(std::string(VOREN_DRESSER_DATA) + "/" + name);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A walled room of the sample kit's keep theme with a door and a chest marker, at a cell-aligned origin.
Area keep_room() {
    Area a;
    a.id = "keep";
    a.name = "Keep";
    a.theme = "keep";
    a.seed = 7;
    a.origin = {8192, 8192, 0};
    const std::vector<std::string> rows = {"#####", "#...#", "#...+", "#...#", "#####"};
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            a.set_cell(static_cast<std::int32_t>(c), static_cast<std::int32_t>(r), {rows[r][c], 0, ""});
    a.pois.push_back({"hoard", 2, 2, "an old chest", {}, "", 2});
    return a;
}

class EditDresser : public testing::Test {
protected:
    EditDresser() {
        // The tile kit and its load failure are shared by the whole process, and either one stops
        // a new load. Both are cleared before and after each test, or the outcome would depend on
        // which test ran first.
        shared_tile_kit().kit.reset();
        shared_tile_kit().failure.clear();
        const GameData& game = kit::loaded_sample_game();
        testing::internal::CaptureStderr();
        editor = std::make_unique<EditMode>(game);
        editor->set_storage(std::make_unique<MemoryStorage>());
        editor->load_all();
        testing::internal::GetCapturedStderr();
        editor->doc.areas.push_back(keep_room());
        editor->select_area("keep");
        editor->work_top = 0;
        editor->work_bottom = editor->view_h;
    }
    ~EditDresser() override {
        shared_tile_kit().kit.reset();
        shared_tile_kit().failure.clear();
    }
    // Makes the kit text the editor's tile kit file.
    void use_kit(const std::string& text) {
        // The temporary stream closes at the end of its statement, so the text is on disk before
        // anything reads it. A kit already loaded stays in use: a test that changes kits must
        // reset the shared one first.
        editor->tilekit_path = (dir.path() / "tilekit.json").string();
        std::ofstream(editor->tilekit_path) << text;
    }
    std::string quiet(const std::function<void()>& f) {
        // GoogleTest allows one stderr capture at a time, so f must not call quiet or
        // drawn_pixels, which captures too.
        testing::internal::CaptureStderr();
        f();
        return testing::internal::GetCapturedStderr();
    }
    // Runs the preview's frame step on a frame of one colour; gives the pixels it drew.
    std::int32_t drawn_pixels() {
        std::vector<std::uint32_t> frame(static_cast<std::size_t>(editor->view_w * editor->view_h),
                                         0xFF123456u);
        RgbCanvas canvas(frame, editor->view_w, editor->view_h, editor->data.palette8);
        // This step does more than draw: it may dress a stale area again or drop the preview, so
        // each call counts as one frame. Its log replaces that of the call before.
        frame_log = quiet([&] { editor->draw_dresser_preview(canvas); });
        return static_cast<std::int32_t>(
            std::count_if(frame.begin(), frame.end(), [](std::uint32_t p) { return p != 0xFF123456u; }));
    }
    // The area is looked up on each call because adding areas may move the vector's elements. The
    // index is not checked, so the keep must still be in the document.
    Area& keep() { return editor->doc.areas[static_cast<std::size_t>(editor->doc.find_area("keep"))]; }

    // Dresses the selected area with the sample game's kit; whether a preview is shown.
    bool dressed_with_sample_kit() {
        use_kit(kit_text("sample_kit.json"));
        quiet([&] { editor->dress_selected(); });
        // A failed dressing leaves an earlier preview in place, so the result speaks for this
        // dressing only when none was shown before.
        return editor->dresser_preview != nullptr;
    }
    // Views the picture's middle at zoom 0.
    void look_at_preview() {
        const DresserPreview& p = *editor->dresser_preview;
        editor->cam_x = static_cast<double>(p.image_x + p.width / 2);
        editor->cam_y = static_cast<double>(p.image_y + p.height / 2);
        editor->zoom = 0;
    }

    // Declared before the editor, so it is destroyed after it.
    kit::TempDir dir;
    std::unique_ptr<EditMode> editor;
    std::string frame_log;  // what the last drawn_pixels logged
};

TEST_F(EditDresser, WithoutATileKitDressSaysSoAndTheFailureIsLoggedOnce) {
    EXPECT_FALSE(editor->ensure_tilekit());  // no path: nothing is tried
    use_kit("");
    fs::remove(editor->tilekit_path);
    const std::string missing = "Dress: no tile kit found at " + editor->tilekit_path;
    // Three calls of dress_selected and one of toggle_dress must together leave a single log line:
    // the stored failure answers the later ones.
    std::string log = quiet([&] {
        for (int i = 0; i < 3; ++i) {
            editor->dress_selected();
            EXPECT_EQ(editor->status_text, missing);
        }
        editor->toggle_dress();
    });
    const std::string line =
        "editor: no tile kit (tilekit: cannot open " + editor->tilekit_path + "): Dress is off\n";
    EXPECT_EQ(log, line);
    EXPECT_FALSE(editor->dresser_preview);
    // The Dress button, off, says the same.
    quiet([&] { editor->layout_ui(); });
    const auto dress = std::find_if(editor->controls.begin(), editor->controls.end(),
                                    [](const EditorControl& c) { return c.label == "Dress"; });
    ASSERT_NE(dress, editor->controls.end());
    EXPECT_FALSE(dress->enabled);
    EXPECT_EQ(dress->tooltip, missing);
    // Another editor of the process does not try again, even once the file is there.
    std::ofstream(editor->tilekit_path) << kit_text("sample_kit.json");
    // This editor took no part in the failed load, so its empty log shows that the failure is
    // remembered in the shared state and not in the editor that met it.
    EditMode second(editor->data);
    second.tilekit_path = editor->tilekit_path;
    log = quiet([&] { EXPECT_FALSE(second.ensure_tilekit()); });
    EXPECT_EQ(log, "");

    // The load failure still stands here, so a missing selection is reported ahead of a missing
    // kit.
    editor->selected_area.clear();
    quiet([&] { editor->dress_selected(); });
    EXPECT_EQ(editor->status_text, "Select an area to dress");

    // A kit that is there but does not read is named with its fault.
    shared_tile_kit().failure.clear();
    use_kit("{");
    editor->select_area("keep");
    quiet([&] { editor->dress_selected(); });
    // With position 0, rfind matches at the start only. The rest of the message is the reader's
    // own wording and is left open.
    EXPECT_EQ(editor->status_text.rfind(
                  "Dress: the tile kit " + editor->tilekit_path + " does not read (tilekit: ", 0),
              0u)
        << editor->status_text;
}

TEST_F(EditDresser, DressShowsThePictureWhereTheItemsWouldStand) {
    use_kit(kit_text("sample_kit.json"));
    const std::string log = quiet([&] { editor->dress_selected(); });
    EXPECT_NE(log.find("editor: tile kit " + editor->tilekit_path + "\n"), std::string::npos) << log;
    ASSERT_TRUE(editor->dresser_preview) << editor->status_text;
    const DresserPreview& p = *editor->dresser_preview;
    EXPECT_EQ(p.area_id, "keep");
    EXPECT_EQ(p.seed, 7u);
    EXPECT_EQ(p.area_text, write_area(keep()));
    EXPECT_GT(p.item_count, 20u);
    ASSERT_GE(p.report.size(), 4u);
    EXPECT_EQ(p.report[0], std::string("Dresser checks: ") + (p.passed ? "passed" : "PROBLEMS") + "  (" +
                               std::to_string(p.item_count) + " items, seed 7)");
    EXPECT_NE(std::find(p.report.begin(), p.report.end(), "marker hoard: oldchest (Old chest)"),
              p.report.end());
    for (const std::string& line : p.report)
        EXPECT_NE(log.find("editor: dress keep: " + line + "\n"), std::string::npos) << line;
    EXPECT_EQ(editor->status_text,
              "Dressed Keep: " + std::to_string(p.item_count) + " items, seed 7" +
                  (p.passed ? ", checks passed" : ", the dresser found problems (see the report)") +
                  ". Undress: back to the paint");
    EXPECT_EQ(editor->status_frames, 240);
    ASSERT_GT(p.width, 0);
    EXPECT_EQ(p.width % 2, 0);
    EXPECT_EQ(p.height % 2, 0);
    ASSERT_EQ(p.pixels.size(), static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height));
    std::vector<MapRecord> items;
    std::array<std::int32_t, 3> origin{};
    std::string error;
    // Reading the dressed text back shows that it holds as many placeable items as the preview
    // counts, and the area's own origin.
    ASSERT_TRUE(read_dressed(p.dressed_text, items, origin, error)) << error;
    EXPECT_EQ(items.size(), p.item_count);
    EXPECT_EQ(origin, (std::array<std::int32_t, 3>{8192, 8192, 0}));

    // The same items placed at the area's origin in a map and rendered there give the picture's pixels
    // at the same screen points of the world.
    CurrentMap map(editor->data);
    map.clear(255);
    place_dressed_items(map, items, origin[0], origin[1], origin[2]);
    constexpr std::int32_t side = 240;
    // World x, y project to the screen at (x - y) / 4 and (x + y) / 8, so the room's origin lies
    // at (0, 2048). Adding 64 to both aims the view at (64, 2112), a point inside the room.
    const std::int32_t cx = (8192 - 8192) / 4 + 64, cy = (8192 + 8192) / 8 + 64;
    Surface8 surface(side, side);
    WorldView view(world_view_data(editor->data));
    WorldView::Options options;
    options.camera_is_screen = true;
    options.camera_screen_x = cx;
    options.camera_screen_y = cy;
    // This is the projection solved for x and y at height 0: 4 * 2112 + 2 * 64 = 8576 and 4 * 2112
    // - 2 * 64 = 8320. Projected again they give (64, 2112).
    const ViewPoint camera{4 * cy + 2 * cx, 4 * cy - 2 * cx, 0};
    view.render(CurrentMapView(map), surface, camera, camera, options);
    std::int32_t compared = 0, differ = 0;
    for (std::int32_t y = 0; y < side; ++y)
        for (std::int32_t x = 0; x < side; ++x) {
            // The surface's middle shows (cx, cy), so its column x stands for screen column cx -
            // 120 + x. Taking off the picture's origin gives the picture's own column, and points
            // outside the picture are skipped.
            const std::int64_t px = cx - side / 2 + x - p.image_x, py = cy - side / 2 + y - p.image_y;
            if (px < 0 || py < 0 || px >= p.width || py >= p.height) continue;
            const std::uint8_t index = surface.at(x, y);
            const Rgb& c = editor->data.palette8[index];
            // Index 0 means that nothing was drawn there, which the picture holds as 0, fully
            // transparent. Other indices become opaque colours with red in the highest colour
            // byte.
            const std::uint32_t expected =
                index ? 0xFF000000u | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b : 0;
            ++compared;
            differ += p.pixels[static_cast<std::size_t>(py * p.width + px)] != expected;
        }
    // Of the 240 * 240 = 57600 points more than 10000 must fall inside the picture, or zero
    // differences would prove little.
    EXPECT_GT(compared, 10000);
    EXPECT_EQ(differ, 0);
}

TEST_F(EditDresser, TheLargestPictureIs4096PixelsASide) {
    use_kit(kit_text("sample_kit.json"));
    Area strip;
    strip.id = "strip";
    strip.name = "Strip";
    // 140 cells of 128 along x span 4480 screen pixels.
    for (std::int32_t c = 0; c < 140; ++c) strip.set_cell(c, 0, {'.', 0, ""});
    editor->doc.areas.push_back(strip);
    editor->select_area("strip");
    quiet([&] { editor->dress_selected(); });
    ASSERT_TRUE(editor->dresser_preview) << editor->status_text;
    // The width is held to the limit. The height needs no cut: the strip's 17920 units along x add
    // only 17920 / 8 = 2240 pixels to it.
    EXPECT_EQ(editor->dresser_preview->width, 4096);
    EXPECT_LT(editor->dresser_preview->height, 4096);
    EXPECT_EQ(editor->dresser_preview->height % 2, 0);
}

TEST_F(EditDresser, APaintedCellMakesThePreviewStaleAndItIsDressedAgainAfterTheStroke) {
    ASSERT_TRUE(dressed_with_sample_kit());
    // The address tells whether the area was dressed again. Once the preview is replaced it serves
    // for comparison only and must not be read through.
    const DresserPreview* first = editor->dresser_preview.get();
    look_at_preview();
    EXPECT_GT(drawn_pixels(), 1000);
    // Moving and zooming the view draws the same picture.
    editor->zoom = 1;
    editor->cam_x += 40;
    EXPECT_GT(drawn_pixels(), 500);
    EXPECT_EQ(editor->dresser_preview.get(), first);

    // During a stroke a stale picture is hidden but not rebuilt, so painting does not wait for the
    // dresser. The first frame after the drag ends dresses the area and draws the new picture.
    editor->drag = DragMode::stroke;
    keep().set_cell(2, 2, {'~', 0, ""});
    EXPECT_TRUE(editor->preview_stale(keep()));
    EXPECT_EQ(drawn_pixels(), 0);
    EXPECT_EQ(editor->dresser_preview.get(), first);
    editor->drag = DragMode::none;
    EXPECT_GT(drawn_pixels(), 500);
    ASSERT_TRUE(editor->dresser_preview);
    EXPECT_NE(editor->dresser_preview.get(), first);
    EXPECT_FALSE(editor->preview_stale(keep()));

    // On another layer the preview is neither drawn nor dressed again.
    const DresserPreview* second = editor->dresser_preview.get();
    keep().set_cell(2, 1, {'~', 0, ""});
    editor->current_layer = 1;
    EXPECT_EQ(drawn_pixels(), 0);
    EXPECT_EQ(editor->dresser_preview.get(), second);
    EXPECT_TRUE(editor->preview_stale(keep()));
    editor->current_layer = 0;

    // Undress, and a deleted area's preview goes quietly.
    editor->toggle_dress();
    EXPECT_FALSE(editor->dresser_preview);
    EXPECT_EQ(editor->status_text, "Back to the paint");
    quiet([&] { editor->toggle_dress(); });
    ASSERT_TRUE(editor->dresser_preview);
    // A marker text in the status line shows that dropping the deleted area's preview writes no
    // message.
    editor->show_status("kept");
    editor->doc.delete_area("keep");
    EXPECT_EQ(drawn_pixels(), 0);
    EXPECT_FALSE(editor->dresser_preview);
    EXPECT_EQ(editor->status_text, "kept");
}

TEST_F(EditDresser, ChangingTheSelectionDropsThePreviewInTheNextFrame) {
    ASSERT_TRUE(dressed_with_sample_kit());
    std::vector<std::uint32_t> frame;
    std::int32_t w = 0, h = 0;
    quiet([&] { editor->render(frame, w, h, 2); });
    EXPECT_TRUE(editor->dresser_preview);
    editor->selected_area.clear();
    quiet([&] { editor->render(frame, w, h, 2); });
    EXPECT_FALSE(editor->dresser_preview);
}

TEST_F(EditDresser, RoofPiecesAreWrittenButNotPlaced) {
    nlohmann::ordered_json kit = nlohmann::ordered_json::parse(kit_text("sample_kit.json"));
    kit["themes"]["keep"]["roof"] = "grass";
    use_kit(kit.dump());
    quiet([&] { editor->dress_selected(); });
    ASSERT_TRUE(editor->dresser_preview) << editor->status_text;
    const DresserPreview& p = *editor->dresser_preview;
    const nlohmann::json dressed = nlohmann::json::parse(p.dressed_text);
    std::size_t roofs = 0;
    // An item counts as a roof piece when the quoted word appears anywhere in its text, as key or
    // value.
    for (const auto& item : dressed["items"]) roofs += item.dump().find("\"roof\"") != std::string::npos;
    EXPECT_GT(roofs, 0u);
    // The preview's count leaves roofs out, so counted items and roofs together make up all that
    // was written.
    EXPECT_EQ(p.item_count + roofs, dressed["items"].size());
}

TEST_F(EditDresser, AFootprintTheKitHeldBackIsLoggedAndReported) {
    nlohmann::ordered_json kit = nlohmann::ordered_json::parse(kit_text("sample_kit.json"));
    const std::string shape = kit["shapes"].begin().key();
    kit["shapes"][shape]["fp"] = {1e9, 1e9, 1e9};
    use_kit(kit.dump());
    const std::string log = quiet([&] { editor->dress_selected(); });
    ASSERT_TRUE(editor->dresser_preview) << editor->status_text;
    // The text stops before the limits, which this test does not pin. The footprint is given as
    // doubles but reported as whole numbers.
    const std::string warning =
        "tilekit: shape " + shape + ": \"fp\" [1000000000, 1000000000, 1000000000] held to";
    // The leading newline requires the warning to begin a line of its own, after at least one
    // earlier line of the log.
    EXPECT_NE(log.find("\neditor: " + warning), std::string::npos) << log;
    const std::vector<std::string>& report = editor->dresser_preview->report;
    EXPECT_NE(
        std::find_if(report.begin(), report.end(),
                     [&](const std::string& line) { return line.rfind("warning: " + warning, 0) == 0; }),
        report.end());
}

TEST_F(EditDresser, FailedDressesKeepTheEarlierPreview) {
    ASSERT_TRUE(dressed_with_sample_kit());
    const DresserPreview* first = editor->dresser_preview.get();
    look_at_preview();
    keep().cell = 64;
    quiet([&] { editor->dress_selected(); });
    EXPECT_EQ(editor->status_text, "Dress: area: only cell 128 is supported");
    EXPECT_EQ(editor->dresser_preview.get(), first);
    keep().cell = 128;
    // A kit of shapes the game does not have places nothing that can be drawn.
    shared_tile_kit().kit.reset();
    use_kit(kit_text("kit.json"));
    keep().theme = "cave";
    const std::string log = quiet([&] { editor->dress_selected(); });
    EXPECT_EQ(editor->status_text, "Dress: nothing to place");
    EXPECT_EQ(editor->dresser_preview.get(), first);
    EXPECT_NE(log.find("editor: dress keep: Dresser checks: "), std::string::npos) << log;

    // Made stale, the picture is dressed again once for the area as it now is, not every frame.
    keep().set_cell(1, 1, {'~', 0, ""});
    editor->show_status("painted");
    // Dressing fails again, so the earlier picture stays and is drawn although it no longer
    // matches the area.
    EXPECT_GT(drawn_pixels(), 0);
    EXPECT_EQ(editor->status_text, "Dress: nothing to place");
    editor->show_status("painted");
    // Nothing has changed since the failed try, so this frame must not try again: the log stays
    // empty and the status keeps the marker text.
    EXPECT_GT(drawn_pixels(), 0);
    EXPECT_EQ(frame_log, "");
    EXPECT_EQ(editor->status_text, "painted");
    EXPECT_EQ(editor->dresser_preview.get(), first);
    // This puts the cell back to floor, the same area that dress_selected failed on above. It is
    // tried again all the same, so only the latest failed state holds back a new try.
    keep().set_cell(1, 1, {'.', 0, ""});
    drawn_pixels();
    EXPECT_EQ(editor->status_text, "Dress: nothing to place");
}

TEST_F(EditDresser, TheReportPanelShowsNineLinesAndCountsTheRest) {
    ASSERT_TRUE(dressed_with_sample_kit());
    const struct {
        std::size_t lines;
        std::size_t shown;
        std::string more;
    } cases[] = {{1, 1, ""}, {9, 9, ""}, {10, 9, "... 1 more in the log"}, {12, 9, "... 3 more in the log"}};
    for (const auto& c : cases) {
        editor->dresser_preview->report.assign(c.lines, "problem: a wall gap");
        const DresserReportPanel panel = editor->dresser_report_panel();
        EXPECT_EQ(panel.lines.size(), c.shown) << c.lines;
        EXPECT_EQ(panel.more, c.more) << c.lines;
        // The count of hidden lines takes a row of its own below the nine, which the bool adds: 10
        // and 12 lines both give 9 + 1 = 10 rows, while 9 lines give 9.
        EXPECT_EQ(panel.h, static_cast<std::int32_t>(c.shown + !c.more.empty()) * panel.line_height +
                               6 * editor->ui_scale);
    }
    // A line wider than the frame loses characters from its end until it fits.
    editor->dresser_preview->report = {"short", std::string(400, 'w')};
    const DresserReportPanel panel = editor->dresser_report_panel();
    const Font& font = editor->ui_font();
    EXPECT_EQ(panel.w, editor->view_w - 12 * editor->ui_scale);
    EXPECT_EQ(panel.lines[0], "short");
    EXPECT_LT(panel.lines[1].size(), 400u);
    // The cut line fits and one more character would not, so no more is removed than needed. The
    // 10 is room beside the text, in pixels before scaling.
    EXPECT_LE(editor->ui_scale * (font.text_width(panel.lines[1]) + 10), panel.w);
    EXPECT_GT(editor->ui_scale * (font.text_width(panel.lines[1] + "w") + 10), panel.w);
}

TEST_F(EditDresser, NewSeeds) {
    const struct { std::uint32_t old, next; } cases[] = {{1, 10655}, {41, 62752}, {0, 49}};
    // The next seed depends on the old one alone, so repeated new seeds walk the same sequence
    // from a given start.
    for (const auto& c : cases) EXPECT_EQ(next_dresser_seed(c.old), c.next) << c.old;
    // The largest 32-bit value is among these to check that overflow in the calculation does not
    // lead out of the range 1 to 100000.
    for (std::uint32_t old : {2u, 99999u, 100000u, 0xFFFFFFFFu}) {
        const std::uint32_t next = next_dresser_seed(old);
        EXPECT_GE(next, 1u);
        EXPECT_LE(next, 100000u);
    }

    keep().seed = 1;
    editor->new_seed();
    EXPECT_EQ(keep().seed, 10655u);
    EXPECT_EQ(editor->status_text, "Seed 10655");
    EXPECT_EQ(editor->doc.undo_steps.back().label, "seed");
    // With a preview shown the area is dressed again at once.
    use_kit(kit_text("sample_kit.json"));
    quiet([&] { editor->dress_selected(); });
    // The area's seed is 10655 by now, so the next one is derived from that. The dressing message
    // then takes the place of the plain seed message.
    quiet([&] { editor->new_seed(); });
    ASSERT_TRUE(editor->dresser_preview);
    EXPECT_EQ(editor->dresser_preview->seed, next_dresser_seed(10655));
    EXPECT_EQ(editor->status_text.rfind("Dressed Keep: ", 0), 0u) << editor->status_text;
    editor->selected_area.clear();
    editor->new_seed();
    EXPECT_EQ(editor->status_text, "Select an area first");
}

}  // namespace
}  // namespace vr
