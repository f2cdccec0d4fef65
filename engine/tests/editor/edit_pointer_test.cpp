// The editor's pointer over the layout sample: painting into new and selected areas, lines,
// rectangles, fills, area drags, presses on map groups, selecting groups, and the marker dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor/area_drawing.h"
#include "editor/area_file.h"
#include "editor/edit_mode.h"
#include "editor/file_storage.h"
#include "editor/memory_storage.h"
#include "editor/text_fields.h"
#include "editor_fixture.h"
#include "gamedata/png_file.h"
#include "gamedata/rgb_canvas.h"
#include "kit/loaded_sample.h"
#include "samples/layout_sample.h"

namespace vr {
namespace {

namespace fs = std::filesystem;
constexpr double kCentreX = 320, kCentreY = 200;

using editor_test::layout_game;
using editor_test::quietly;

class EditPointer : public testing::Test {
protected:
    EditPointer() {
        const GameData& game = layout_game();
        quietly([&] {
            editor = std::make_unique<EditMode>(game);
            editor->set_storage(std::make_unique<MemoryStorage>());
            editor->load_all();
        });
        editor->centre_on(kit::layout_sample::root_map, 13038, 15042, 48, 0);
        editor->layout_ui();  // the work band between the bars
    }

    // The frame point over a world point on the plane z.
    std::pair<std::int32_t, std::int32_t> at(double x, double y, double z = 0) const {
        double sx = 0, sy = 0;
        editor->to_screen(x, y, z, sx, sy);
        return {static_cast<std::int32_t>(sx), static_cast<std::int32_t>(sy)};
    }
    // The frame point over the middle of a cell of an area.
    std::pair<std::int32_t, std::int32_t> cell(const Area& a, std::int32_t column, std::int32_t row) const {
        return at(a.origin.x + (column + 0.5) * a.cell, a.origin.y + (row + 0.5) * a.cell, a.base_z);
    }
    void press(std::pair<std::int32_t, std::int32_t> p, std::int32_t button = kButtonLeft, std::int32_t mods = 0) {
        editor->pointer_down(p.first, p.second, button, mods);
    }
    void move(std::pair<std::int32_t, std::int32_t> p) { editor->pointer_move(p.first, p.second); }
    void release(std::pair<std::int32_t, std::int32_t> p) { editor->pointer_up(p.first, p.second); }
    void click(std::pair<std::int32_t, std::int32_t> p, std::int32_t mods = 0) {
        press(p, kButtonLeft, mods);
        release(p);
    }
    Area& add_area(const std::string& id, std::int32_t layer = 0) {
        Area a;
        a.id = id;
        a.name = id;
        a.layer = layer;
        a.origin = {13038 / 128 * 128, 15042 / 128 * 128, 0};
        a.set_cell(0, 0, {'.', 0, ""});
        editor->doc.areas.push_back(a);
        return editor->doc.areas.back();
    }
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const EditStep& s : editor->doc.undo_steps) out.push_back(s.label);
        return out;
    }
    // Ten groups, each the root map far from the others, so that each can be pressed on its own.
    void ten_groups() {
        std::vector<MapGroup>& groups = editor->doc.file.layout.groups;
        groups.clear();
        for (std::int32_t i = 0; i < 10; ++i) {
            MapGroup g;
            g.name = "g" + std::to_string(i);
            g.label = g.name;
            g.maps = {kit::layout_sample::root_map};
            g.dx = i * 65536;
            groups.push_back(g);
        }
    }
    // Centres the view on an occupied chunk of group i and gives the frame centre.
    std::pair<std::int32_t, std::int32_t> on_group(std::int32_t i) {
        const MapGroup& g = editor->doc.file.layout.groups[static_cast<std::size_t>(i)];
        for (const MapFootprint& f : editor->footprints) {
            if (f.map != g.maps.front()) continue;
            for (std::int32_t cy = 0; cy < 64; ++cy)
                for (std::int32_t cx = 0; cx < 64; ++cx)
                    if (f.occupied_at(cx, cy)) {
                        const double x = g.dx + cx * 512.0 + 256, y = g.dy + cy * 512.0 + 256;
                        editor->cam_x = (x - y) / 4;
                        editor->cam_y = (x + y) / 8 - f.median_z;
                        editor->zoom = 0;
                        return {static_cast<std::int32_t>(kCentreX), static_cast<std::int32_t>(kCentreY)};
                    }
        }
        ADD_FAILURE() << "no footprint";
        return {0, 0};
    }

    std::unique_ptr<EditMode> editor;
};

TEST_F(EditPointer, PaintingToolsOnAreas) {
    // The brush on empty ground makes "Area 1" on the 128 grid, then paints it: two steps.
    editor->tool = EditMode::tool_brush;
    const auto p = at(13038 + 10, 15042 + 20);
    press(p);
    release(p);
    ASSERT_EQ(editor->area_count(), 1u);
    const Area& a1 = editor->doc.areas[0];
    EXPECT_EQ(a1.name, "Area 1");
    EXPECT_EQ(a1.id, "area_1");
    EXPECT_EQ(a1.origin, (AreaOffset{13056 - 128, 15104 - 128, 0}));
    EXPECT_EQ(a1.cells.size(), 1u);
    EXPECT_EQ(labels(), (std::vector<std::string>{"new area Area 1", "paint floor"}));

    // A fast stroke across ten cells in one motion paints them all.
    press(cell(a1, 0, 2));
    move(cell(a1, 10, 2));
    release(cell(a1, 10, 2));
    for (std::int32_t c = 0; c <= 10; ++c) EXPECT_NE(a1.cell_at(c, 2), nullptr) << c;
    EXPECT_EQ(labels().size(), 3u);

    // The selected area takes presses outside its cells; an area on another layer never does.
    const AreaOffset origin = a1.origin;
    add_area("other", 1).origin = origin;
    press(cell(editor->doc.areas[0], 0, 5));
    release(cell(editor->doc.areas[0], 0, 5));
    EXPECT_NE(editor->doc.areas[0].cell_at(0, 5), nullptr);
    EXPECT_EQ(editor->doc.areas[1].cells.size(), 1u);

    // Rect: walls make an outline, Shift a filled one; floors the other way round.
    struct RectCase {
        char kind;
        std::int32_t mods;
        bool filled;
    };
    // Rectangles along the frame's middle row, a little further out.
    editor->zoom = 1;
    std::int32_t k = -6;
    for (const RectCase c : {RectCase{'#', 0, false}, RectCase{'#', kModShift, true}, RectCase{'.', 0, true},
                             RectCase{'.', kModShift, false}}) {
        editor->tool = EditMode::tool_rect;
        editor->paint_kind = c.kind;
        const Area& a = editor->doc.areas[0];
        press(cell(a, k, -k), kButtonLeft, c.mods);
        move(cell(a, k + 2, 2 - k));
        release(cell(a, k + 2, 2 - k));
        EXPECT_EQ(editor->doc.areas[0].cell_at(k + 1, 1 - k) != nullptr, c.filled) << c.kind << c.mods;
        EXPECT_NE(editor->doc.areas[0].cell_at(k + 2, 2 - k), nullptr);
        EXPECT_EQ(editor->doc.undo_steps.back().label, "rectangle");
        k += 4;
    }

    // The height brush changes heights only.
    editor->tool = EditMode::tool_brush;
    editor->paint_kind = EditMode::height_kind;
    editor->paint_level = 3;
    const char before = editor->doc.areas[0].cell_at(-6, 6)->kind;
    // The pointer works on the plane of the paint level.
    const auto raised = at(origin.x + (-6 + 0.5) * 128, origin.y + (6 + 0.5) * 128, 3 * 8);
    press(raised);
    release(raised);
    EXPECT_EQ(editor->doc.areas[0].cell_at(-6, 6)->kind, before);
    EXPECT_EQ(editor->doc.areas[0].cell_at(-6, 6)->height, 3);
    EXPECT_EQ(editor->doc.undo_steps.back().label, "paint height");
    editor->paint_level = 0;

    // A fill far from the selected area fills nothing, at once, and leaves no step.
    editor->tool = EditMode::tool_fill;
    editor->paint_kind = '.';
    const std::size_t steps = labels().size();
    editor->zoom = 10;
    press({5, 200});
    editor->zoom = 0;
    EXPECT_EQ(editor->status_text, "Nothing to fill there");
    EXPECT_EQ(labels().size(), steps);
}

TEST_F(EditPointer, DragsPansAndPressesThatDoNotPaint) {
    add_area("crypt");
    editor->tool = EditMode::tool_move;
    // A world move of (200, 0) is a screen move of (50, 25) at zoom 0.
    for (const auto& [mods, expected] : {std::pair<std::int32_t, std::int32_t>{0, 256}, {kModShift, 200}}) {
        const std::int32_t x0 = editor->doc.areas[0].origin.x;
        const auto p = cell(editor->doc.areas[0], 0, 0);
        press(p, kButtonLeft, mods);
        EXPECT_EQ(editor->drag, DragMode::area);
        move({p.first + 25, p.second + 12});
        move({p.first + 50, p.second + 25});
        release({p.first + 50, p.second + 25});
        EXPECT_EQ(editor->doc.areas[0].origin.x - x0, expected);
        EXPECT_EQ(editor->status_text, "Moved by " + std::to_string(expected) + ",0");
        EXPECT_EQ(editor->doc.undo_steps.back().label, "move area");
    }

    // A press while the help is shown only hides it.
    editor->tool = EditMode::tool_brush;
    editor->help_shown = true;
    const std::size_t cells = editor->doc.areas[0].cells.size();
    click(cell(editor->doc.areas[0], 1, 0));
    EXPECT_FALSE(editor->help_shown);
    EXPECT_EQ(editor->doc.areas[0].cells.size(), cells);

    // With a spot view on, Segments and Move only pan; the painting tools still paint.
    editor->spots_view = 1;
    editor->tool = EditMode::tool_move;
    press(cell(editor->doc.areas[0], 0, 0));
    EXPECT_EQ(editor->drag, DragMode::pan);
    EXPECT_EQ(editor->status_text, "The Voren spots view is read only (turn it off to move segments)");
    const double cam = editor->cam_x, cam_y = editor->cam_y;
    move({100, 100});
    release({100, 100});
    EXPECT_NE(editor->cam_x, cam);
    editor->tool = EditMode::tool_brush;
    editor->cam_x = cam;
    editor->cam_y = cam_y;
    click(cell(editor->doc.areas[0], 1, 0));
    EXPECT_EQ(editor->doc.areas[0].cells.size(), cells + 1);
    editor->spots_view = 0;

    // Erase over nothing pans; the right button always pans.
    editor->selected_area.clear();
    editor->tool = EditMode::tool_erase;
    press({5, 200});
    EXPECT_EQ(editor->drag, DragMode::pan);
    release({5, 200});
    press(cell(editor->doc.areas[0], 0, 0), kButtonRight);
    EXPECT_EQ(editor->drag, DragMode::pan);
    release({5, 200});

    // With Ctrl or Alt a brush press on a map group starts a group drag.
    ten_groups();
    editor->tool = EditMode::tool_brush;
    for (const std::int32_t mods : {kModCtrl, kModAlt}) {
        const auto g = on_group(3);
        press(g, kButtonLeft, mods);
        EXPECT_EQ(editor->drag, DragMode::groups);
        EXPECT_EQ(editor->selected_group, 3);
        release(g);
        EXPECT_EQ(editor->drag, DragMode::none);
    }
    EXPECT_EQ(editor->area_count(), 1u);
}

TEST_F(EditPointer, SelectingMapGroups) {
    ten_groups();
    add_area("crypt");
    editor->tool = EditMode::tool_segments;
    editor->selected_group = 4;
    editor->extra_selection = {2, 9};
    click(on_group(4), kModShift);
    EXPECT_EQ(editor->selected_group, 2);
    EXPECT_EQ(editor->extra_selection, (std::set<std::int32_t>{9}));
    click(on_group(9), kModShift);
    EXPECT_EQ(editor->selected_group, 2);
    EXPECT_TRUE(editor->extra_selection.empty());
    EXPECT_EQ(editor->status_text, "1 segments selected (Shift+click adds / removes; Layers panel: reset)");

    // Far from every group: a Shift click is a box that adds, and under 3 pixels it changes nothing.
    editor->cam_x = editor->cam_y = -1e6;
    editor->selected_area = "crypt";
    click({300, 200}, kModShift);
    EXPECT_EQ(editor->selected_group, 2);
    // A plain click there deselects every group but keeps the area.
    press({300, 200});
    move({302, 202});
    release({302, 202});
    EXPECT_EQ(editor->selected_group, -1);
    EXPECT_EQ(editor->selected_area, "crypt");
    // A replacing box that meets nothing empties the area selection too.
    editor->selected_group = 5;
    press({300, 200});
    move({340, 240});
    release({340, 240});
    EXPECT_EQ(editor->status_text, "0 segments in the box; 0 selected (Layers panel: reset)");
    EXPECT_EQ(editor->selected_group, -1);
    EXPECT_EQ(editor->selected_area, "");

    // A box over group 6 takes it, but not when its layer is another or hidden.
    for (const std::int32_t layer : {0, 1}) {
        editor->doc.file.layout.groups[6].layer = layer;
        const auto g = on_group(6);
        editor->selected_group = -1;
        EXPECT_EQ(editor->select_in_box(false, g.first - 10, g.second - 10, g.first + 10, g.second + 10),
                  layer == 0 ? 1 : 0);
    }
    // Selecting a group from a list shows its layer; without a footprint the view stays.
    editor->doc.file.layout.groups[7].layer = 3;
    editor->doc.file.layout.groups[7].maps = {250};
    editor->hidden_layers = {3};
    const double cam = editor->cam_x;
    editor->select_group(7, true);
    EXPECT_EQ(editor->selected_group, 7);
    EXPECT_EQ(editor->current_layer, 3);
    EXPECT_TRUE(editor->hidden_layers.empty());
    EXPECT_EQ(editor->cam_x, cam);
    editor->current_layer = 0;

    editor->doc.file.layout.groups[6].layer = 0;
    editor->hidden_layers = {0};
    const auto g = on_group(6);
    EXPECT_EQ(editor->select_in_box(false, g.first - 10, g.second - 10, g.first + 10, g.second + 10), 0);
}

TEST_F(EditPointer, MarkerDialog) {
    EXPECT_EQ(trim_blanks("  gate\t"), "gate");
    EXPECT_EQ(trim_blanks(" \t "), "");
    EXPECT_EQ(split_tags(" lava , ;; boss,,"), (std::vector<std::string>{"lava", "boss"}));
    EXPECT_TRUE(split_tags("   ").empty());

    editor->tool = EditMode::tool_marker;
    const auto p = at(13038, 15042);
    click(p);
    ASSERT_TRUE(editor->dialog);
    EXPECT_EQ(editor->dialog->title, "New point of interest");
    ASSERT_EQ(editor->area_count(), 1u);  // the click made an area for it
    editor->dialog->values = {"  gate\t", "lava; boss"};
    editor->dialog->on_ok(editor->dialog->values);
    editor->dialog.reset();
    const Area& a = editor->doc.areas[0];
    ASSERT_EQ(a.pois.size(), 1u);
    EXPECT_EQ(a.pois[0].id, "p1");
    EXPECT_EQ(a.pois[0].note, "gate");
    EXPECT_EQ(a.pois[0].tags, (std::vector<std::string>{"lava", "boss"}));
    EXPECT_EQ(a.cell_at(a.pois[0].x, a.pois[0].y)->kind, '.');
    EXPECT_EQ(editor->status_text, "Marker p1 added");

    // An unchanged OK leaves no step; Delete removes it, and the next marker is "p1" again.
    click(p);
    ASSERT_TRUE(editor->dialog);
    EXPECT_EQ(editor->dialog->title, "Point of interest p1");
    EXPECT_EQ(editor->dialog->values[1], "lava, boss");
    const std::size_t steps = editor->doc.undo_steps.size();
    editor->dialog->on_ok(editor->dialog->values);
    EXPECT_EQ(editor->doc.undo_steps.size(), steps);
    editor->dialog->on_second();
    editor->dialog.reset();
    EXPECT_TRUE(editor->doc.areas[0].pois.empty());
    EXPECT_EQ(editor->status_text, "Marker deleted");

    // A marker on a painted cell keeps the cell's kind and height.
    editor->doc.areas[0].set_cell(1, 0, {'#', 4, ""});
    click(cell(editor->doc.areas[0], 1, 0));
    ASSERT_TRUE(editor->dialog);
    editor->dialog->on_ok({"", ""});
    EXPECT_EQ(editor->doc.areas[0].cell_at(1, 0)->kind, '#');
    EXPECT_EQ(editor->doc.areas[0].cell_at(1, 0)->height, 4);
    EXPECT_EQ(editor->doc.areas[0].pois.back().id, "p1");
}

TEST_F(EditPointer, KeysChooseToolsKindsAndUndo) {
    const auto key = [&](std::int32_t k, std::int32_t mods = 0) {
        InputEvent e;
        e.type = kInputKeyDown;
        e.key = k;
        e.mods = mods;
        editor->handle_event(e);
    };
    key('b');
    EXPECT_EQ(editor->tool, EditMode::tool_brush);
    key('m');
    EXPECT_EQ(editor->tool, EditMode::tool_move);
    key('2');
    EXPECT_EQ(editor->paint_kind, '#');
    key('8');
    EXPECT_EQ(editor->paint_kind, EditMode::height_kind);
    key('[');
    EXPECT_EQ(editor->brush_size, 1);
    for (int i = 0; i < 20; ++i) key(']');
    EXPECT_EQ(editor->brush_size, 16);
    key('o');
    EXPECT_EQ(editor->brush_round, 1);
    key(',');
    EXPECT_EQ(editor->paint_level, 0);
    key('.');
    EXPECT_EQ(editor->status_text, "Height 1");

    key('b');
    key('1');
    click(at(13038, 15042));
    ASSERT_EQ(editor->area_count(), 1u);
    key('z', kModCtrl);
    EXPECT_EQ(editor->status_text, "Undo");
    EXPECT_TRUE(editor->doc.areas[0].cells.empty());
    key('y', kModCtrl);
    EXPECT_EQ(editor->status_text, "Redo");
    EXPECT_FALSE(editor->doc.areas[0].cells.empty());

    // Delete asks first; the area then goes as one step that Ctrl+Z brings back.
    key(kKeyDelete);
    ASSERT_TRUE(editor->dialog);
    EXPECT_EQ(editor->dialog->title, "Delete area \"Area 1\"?");
    key(kKeyEnter);
    EXPECT_EQ(editor->area_count(), 0u);
    EXPECT_EQ(editor->status_text, "Deleted (Ctrl+Z brings it back)");
    key(kKeyDelete);  // nothing selected: nothing asked
    EXPECT_FALSE(editor->dialog);
    key('z', kModCtrl);
    EXPECT_EQ(editor->area_count(), 1u);

    key(kKeyPageUp);
    EXPECT_EQ(editor->current_layer, 1);
    EXPECT_EQ(editor->status_text, "Layer 1");
    key('g');
    EXPECT_FALSE(editor->show_grid);
}

TEST_F(EditPointer, ToolPreview) {
    const auto drawn = [&] {
        std::vector<std::uint32_t> frame(640 * 400, EditMode::clear_colour);
        RgbCanvas canvas(frame, 640, 400, editor->data.palette8);
        editor->draw_tool_preview(canvas);
        return static_cast<std::size_t>(std::count_if(frame.begin(), frame.end(),
                                                      [](std::uint32_t p) { return p != EditMode::clear_colour; }));
    };
    editor->pointer_x = kCentreX;
    editor->pointer_y = kCentreY;
    editor->tool = EditMode::tool_brush;
    const std::size_t one = drawn();
    EXPECT_GT(one, 0u);
    editor->brush_size = 3;
    EXPECT_GT(drawn(), one);
    editor->tool = EditMode::tool_move;
    EXPECT_EQ(drawn(), 0u);
    editor->tool = EditMode::tool_brush;
    editor->pointer_y = 1;  // over the tool bar's band
    EXPECT_EQ(drawn(), 0u);

    // A rectangle too large to paint shows only its border, and painting it does nothing.
    editor->tool = EditMode::tool_rect;
    editor->zoom = 10;
    editor->pointer_x = kCentreX;
    editor->pointer_y = kCentreY;
    press({300, 190});
    move({600, 330});  // still in the work band, above the bottom bar's two rows
    editor->pointer_x = 600;
    editor->pointer_y = 330;
    const std::size_t border = drawn();
    EXPECT_GT(border, 0u);
    EXPECT_LT(border, 4000u);
    release({600, 330});
    EXPECT_EQ(editor->status_text.rfind("Rectangle too large: ", 0), 0u) << editor->status_text;
    EXPECT_TRUE(editor->doc.areas[0].cells.empty());
}

// The whole road as the input dispatch hands it: a press, motions and a release in game pixels, a
// save to the files and a frame showing the painted cells where the pointer went.
TEST(EditPointerRun, BrushStrokeIsSavedAndDrawn) {
    kit::TempDir dir;
    const char* old_home = std::getenv("HOME");
    const std::string saved_home = old_home ? old_home : "";
    fs::create_directories(dir.path() / "home");
    ::setenv("HOME", (dir.path() / "home").c_str(), 1);
    const std::string data = (dir.path() / "data").string();
    EditMode editor(layout_game());
    editor.tile_budget_ms = -1;
    quietly([&] {
        editor.set_paths(data);
        editor.load_all();
    });
    editor.centre_on(kit::layout_sample::root_map, 8600, 8600, 0, 0);  // over map 40's floor
    std::vector<std::uint32_t> frame;
    std::int32_t w = 0, h = 0;
    editor.render(frame, w, h, 1);
    editor.tool = EditMode::tool_brush;
    editor.brush_size = 3;

    const auto event = [&](std::int32_t type, float x, float y) {
        InputEvent e;
        e.type = type;
        e.button = kButtonLeft;
        e.x = static_cast<std::int32_t>(x);
        e.y = static_cast<std::int32_t>(y);
        e.fx = x;
        e.fy = y;
        editor.handle_event(e);
    };
    event(kInputPointerMove, 150, 100);
    event(kInputButtonDown, 150, 100);
    event(kInputPointerMove, 160, 103);
    event(kInputPointerMove, 170, 106);
    event(kInputButtonUp, 170, 106);
    event(kInputPointerMove, 20, 30);  // the pointer leaves, so its picture covers nothing painted
    EXPECT_EQ(editor.doc.undo_steps.size(), 2u);
    quietly([&] { editor.save(false); });
    EXPECT_EQ(editor.status_text.rfind("Saved (2 changes) to files " + data + "/areas", 0), 0u) << editor.status_text;
    std::string text;
    ASSERT_TRUE(read_stored_text(data + "/areas/area_1.json", text));
    Area stored;
    std::string error;
    ASSERT_TRUE(read_area(stored, text, error)) << error;
    EXPECT_EQ(stored.name, "Area 1");
    EXPECT_GE(stored.cells.size(), 9u);
    EXPECT_EQ(stored.revision, 1);

    editor.render(frame, w, h, 1);
    const std::string png = (dir.path() / "stroke.png").string();
    EXPECT_TRUE(write_png(png, frame, w, h, 1));
    if (const char* keep = std::getenv("VOREN_KEEP_PNG")) fs::copy_file(png, keep, fs::copy_options::overwrite_existing);
    // Where the stroke went, the floor colour shows over the backdrop: most pixels around each
    // place the pointer passed (cell edges are drawn darker).
    const std::uint32_t floor = kind_colour('.');
    const auto near_floor = [&](std::uint32_t px) {
        for (const int shift : {16, 8, 0})
            if (std::abs(static_cast<int>(px >> shift & 0xFF) - static_cast<int>(floor >> shift & 0xFF)) > 48)
                return false;
        return true;
    };
    for (const auto& [x, y] : {std::pair{300, 200}, std::pair{330, 206}, std::pair{340, 212}}) {
        int count = 0;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                count += near_floor(frame[static_cast<std::size_t>(y + dy) * 640 + static_cast<std::size_t>(x + dx)]);
        EXPECT_GE(count, 30) << x << "," << y;
    }
    // Far from the stroke, nothing of it.
    EXPECT_FALSE(near_floor(frame[static_cast<std::size_t>(60) * 640 + 600]));
    ::setenv("HOME", saved_home.c_str(), 1);
}

}  // namespace
}  // namespace vr
