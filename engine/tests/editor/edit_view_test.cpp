// The editor's view and drawing over the sample game: zoom limits, centring, spot views, hidden
// layers, magnified backdrops, painted areas and markers, and the interface's controls and dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "editor/area_drawing.h"
#include "editor/edit_mode.h"
#include "editor/file_storage.h"
#include "editor/memory_storage.h"
#include "gamedata/rgb_canvas.h"
#include "kit/loaded_sample.h"

namespace vr {
namespace {

class EditView : public testing::Test {
protected:
    EditView() {
        const GameData& game = kit::loaded_sample_game();
        testing::internal::CaptureStderr();
        editor = std::make_unique<EditMode>(game);
        editor->set_storage(std::make_unique<MemoryStorage>());
        editor->load_all();
        testing::internal::GetCapturedStderr();
        editor->tile_budget_ms = -1;
    }
    MapGroup group(std::uint32_t map, std::int32_t layer, std::int32_t dx = 0) {
        MapGroup g;
        g.name = "m" + std::to_string(map);
        g.maps = {map};
        g.layer = layer;
        g.dx = dx;
        return g;
    }
    // The areas alone, drawn on a cleared frame.
    std::vector<std::uint32_t> areas_frame() {
        std::vector<std::uint32_t> frame(640 * 400, EditMode::clear_colour);
        RgbCanvas canvas(frame, 640, 400, editor->data.palette8);
        editor->draw_areas(canvas);
        return frame;
    }
    std::size_t changed(const std::vector<std::uint32_t>& frame) {
        return static_cast<std::size_t>(std::count_if(frame.begin(), frame.end(),
                                                      [](std::uint32_t p) { return p != EditMode::clear_colour; }));
    }
    std::unique_ptr<EditMode> editor;
};

TEST_F(EditView, ZoomLimitsCentringAndSpotViews) {
    for (const std::int32_t limit : {EditMode::min_zoom, EditMode::max_zoom}) {
        editor->zoom = limit;
        editor->cam_x = 10;
        editor->cam_y = 20;
        editor->zoom_about(limit + (limit < 0 ? -1 : 1), 100, 50);
        EXPECT_EQ(editor->zoom, limit);
        EXPECT_EQ(editor->cam_x, 10);
        EXPECT_EQ(editor->cam_y, 20);
    }
    editor->doc.file.layout.groups = {group(3, 0), group(5, 2, 1024)};
    editor->centre_on(5, 100, 100, 0, 1);
    EXPECT_EQ(editor->current_layer, 2);
    EXPECT_EQ(editor->cam_x, (1124 - 100) * 0.25);
    editor->centre_on(77, 100, 100, 0, 1);
    EXPECT_EQ(editor->cam_x, 0);
    EXPECT_EQ(editor->cam_y, 4096);
    EXPECT_EQ(editor->current_layer, 2);

    // The baseline view moves a group to its place there; one it does not hold stays where it is.
    editor->spot_texts[2] = R"({"groups": [{"name": "b", "maps": [3], "offset": [512, 0, 256], "layer": 1}]})";
    editor->spots_view = 2;
    std::int32_t x = 0, y = 0, layer = 0;
    editor->group_spot(0, x, y, layer);
    EXPECT_EQ(x, 512);
    EXPECT_EQ(layer, 1);
    editor->group_spot(1, x, y, layer);
    EXPECT_EQ(x, 1024);
    EXPECT_EQ(layer, 2);
}

TEST_F(EditView, HiddenLayersAndMagnifiedBackdrops) {
    ASSERT_FALSE(editor->footprints.empty());
    const MapFootprint& f = editor->footprints.front();
    editor->doc.file.layout.groups = {group(f.map, 0), group(f.map, 1, 100000)};
    editor->refresh_tiles();
    editor->centre_on(static_cast<std::int32_t>(f.map), f.min_cx * 512 + 256, f.min_cy * 512 + 256, f.median_z, 0);
    std::vector<std::uint32_t> frame(640 * 400);
    editor->draw_maps(frame);
    ASSERT_GT(changed(frame), 0u);
    // A hidden current layer leaves the clear colour (the layer above lies far away here).
    editor->hidden_layers = {0};
    editor->draw_maps(frame);
    EXPECT_EQ(changed(frame), 0u);

    // Magnified four times, every backdrop pixel is a 4 x 4 block.
    editor->hidden_layers.clear();
    editor->zoom = -2;
    editor->draw_maps(frame);
    EXPECT_GT(changed(frame), 0u);
    for (std::size_t y = 0; y < 400; y += 4)
        for (std::size_t x = 0; x < 640; x += 4)
            for (std::size_t d = 1; d < 4; ++d) {
                ASSERT_EQ(frame[y * 640 + x], frame[y * 640 + x + d]);
                ASSERT_EQ(frame[y * 640 + x], frame[(y + d) * 640 + x]);
            }
}

TEST_F(EditView, AreasOnLayersWallsAndMarkers) {
    editor->zoom = 0;
    editor->cam_x = editor->cam_y = 0;
    Area a;
    a.id = "crypt";
    a.set_cell(0, 0, {'#', 0, ""});
    editor->doc.areas = {a};
    for (const auto& [layer, hidden, drawn] : {std::tuple{2, false, false}, std::tuple{1, false, true},
                                              std::tuple{1, true, false}, std::tuple{0, true, false}}) {
        editor->doc.areas[0].layer = layer;
        editor->hidden_layers.clear();
        if (hidden) editor->hidden_layers.insert(layer);
        EXPECT_EQ(changed(areas_frame()) > 0, drawn) << layer << hidden;
    }
    // A wall of height 0 on the current layer stands 32 high: its side faces reach below its foot.
    editor->doc.areas[0].layer = 0;
    editor->hidden_layers.clear();
    const std::vector<std::uint32_t> wall = areas_frame();
    double sx = 0, sy = 0;
    editor->to_screen(64, 128, 24, sx, sy);  // high on the left face, above the cell's own ground
    EXPECT_NE(wall[static_cast<std::size_t>(sy) * 640 + static_cast<std::size_t>(sx)], EditMode::clear_colour);
    editor->current_layer = 1;  // as a ghost below it has no faces
    EXPECT_EQ(areas_frame()[static_cast<std::size_t>(sy) * 640 + static_cast<std::size_t>(sx)], EditMode::clear_colour);
    editor->current_layer = 0;

    // An empty area is outlined as one cell at its origin.
    editor->doc.areas[0].cells.clear();
    const std::vector<std::uint32_t> empty = areas_frame();
    editor->to_screen(128, 64, 0, sx, sy);  // on its right edge
    EXPECT_NE(empty[static_cast<std::size_t>(sy) * 640 + static_cast<std::size_t>(sx)], EditMode::clear_colour);

    AreaPoi marker{"p4", 0, 0, std::string(28, 'n'), {}, "", 2};
    EXPECT_EQ(marker_label(marker), std::string(28, 'n'));
    marker.note += "n";
    EXPECT_EQ(marker_label(marker), std::string(26, 'n') + "..");
    marker.note.clear();
    marker.tags = {"lava", "boss"};
    EXPECT_EQ(marker_label(marker), "p4 [lava, boss]");
    // Labels show up to zoom 4. A far cell keeps the area's own label away from the marker's.
    editor->doc.areas[0].pois = {marker};
    editor->doc.areas[0].set_cell(-60, 0, {'.', 0, ""});
    for (const std::int32_t zoom : {4, 5}) {
        editor->zoom = zoom;
        editor->to_screen(64, 64, 0, sx, sy);
        const std::vector<std::uint32_t> f = areas_frame();
        EXPECT_EQ(f[static_cast<std::size_t>(sy - 9) * 640 + static_cast<std::size_t>(sx + 20)] != EditMode::clear_colour,
                  zoom == 4);
    }
    // No grid once cells are narrower than 6 pixels.
    editor->doc.areas.clear();
    std::vector<std::uint32_t> frame(640 * 400, EditMode::clear_colour);
    RgbCanvas canvas(frame, 640, 400, editor->data.palette8);
    editor->zoom = 4;
    editor->draw_cell_grid(canvas);
    EXPECT_EQ(changed(frame), 0u);
    editor->zoom = 3;
    editor->draw_cell_grid(canvas);
    EXPECT_GT(changed(frame), 0u);
}

TEST_F(EditView, WaitingScreenAndPointerFrames) {
    // Until the storage is ready the frame is the clear colour and the waiting text, no interface.
    auto files = std::make_unique<FileStorage>("/nonexistent/areas", "/nonexistent/layout.json", "");
    files->ready_check = [] { return false; };
    editor->set_storage(std::move(files));
    std::vector<std::uint32_t> frame;
    std::int32_t w = 0, h = 0;
    editor->render(frame, w, h, 2);
    EXPECT_FALSE(editor->loaded);
    EXPECT_TRUE(editor->controls.empty());
    const std::size_t text = changed(frame);
    EXPECT_GT(text, 0u);
    EXPECT_LT(text, 4000u);
    for (std::size_t y = 40; y < 400; ++y) ASSERT_EQ(frame[y * 640 + 320], EditMode::clear_colour);

    // Panning shows the pointer's arrow (frame 36), a painting drag the crosshair (frame 34).
    editor->set_storage(std::make_unique<MemoryStorage>());
    testing::internal::CaptureStderr();
    editor->load_all();
    testing::internal::GetCapturedStderr();
    editor->pointer_x = editor->pointer_y = 100;
    editor->tool = EditMode::tool_move;  // no tool preview under the pointer
    const auto around_pointer = [&](DragMode mode) {
        editor->drag = mode;
        editor->render(frame, w, h, 1);
        std::vector<std::uint32_t> patch;
        for (std::size_t y = 90; y < 115; ++y)
            for (std::size_t x = 90; x < 115; ++x) patch.push_back(frame[y * 640 + x]);
        return patch;
    };
    const std::vector<std::uint32_t> pan = around_pointer(DragMode::pan);
    EXPECT_EQ(around_pointer(DragMode::area), pan);
    EXPECT_NE(around_pointer(DragMode::stroke), pan);
    editor->drag = DragMode::none;
}

TEST_F(EditView, ControlsAndDialogs) {
    editor->layout_ui();
    // A row that does not fit wraps to the left edge, one row lower.
    const EditorControl first = editor->add_control(std::string(100, 'w'), [] {}, false, true, "");
    const EditorControl second = editor->add_control(std::string(100, 'w'), [] {}, false, true, "");
    EXPECT_EQ(second.x, 3);
    EXPECT_EQ(second.y, first.y + first.h + 2);
    // Panel labels are cut three characters at a time to two dots, never below six characters.
    editor->layers_panel = true;
    editor->panel_left = 600;
    editor->panel_newline();
    EXPECT_EQ(editor->add_panel_control("abcdef", [] {}, false, true, "").label, "abcdef");
    const std::string cut = editor->add_panel_control("abcdefghijklmnop", [] {}, false, true, "").label;
    EXPECT_EQ(cut.substr(cut.size() - 2), "..");
    EXPECT_LT(cut.size(), 16u);

    // A dialog takes every press; OK whose action opens another dialog leaves that one open.
    bool ran = false;
    EditorDialog d;
    d.title = "First";
    d.labels = {"Name"};
    d.values = {""};
    d.second_label = "Other";
    d.on_ok = [&](const std::vector<std::string>&) {
        EditorDialog next;
        next.title = "Second";
        editor->open_dialog(next);
        ran = true;
    };
    editor->open_dialog(d);
    editor->layout_ui();
    ASSERT_EQ(editor->controls.size(), 4u);
    EXPECT_EQ(editor->controls[0].label, "OK");
    EXPECT_EQ(editor->controls[1].label, "Other");
    EXPECT_EQ(editor->controls[2].label, "Cancel");
    EXPECT_TRUE(editor->click(kButtonLeft, 2, 2));
    EXPECT_EQ(editor->dialog->title, "First");
    InputEvent key;
    key.key = kKeyBackspace;
    editor->dialog_key(key);  // nothing to delete
    InputEvent typed;
    typed.type = kInputText;
    copy_utf8_prefix(typed.text, "a");
    for (int i = 0; i < 205; ++i) editor->dialog_key(typed);
    EXPECT_EQ(editor->dialog->values[0].size(), 200u);
    const EditorControl ok = editor->controls[0];
    editor->click(kButtonLeft, ok.x + 1, ok.y + 1);
    EXPECT_TRUE(ran);
    ASSERT_TRUE(editor->dialog);
    EXPECT_EQ(editor->dialog->title, "Second");
}

}  // namespace
}  // namespace vr
