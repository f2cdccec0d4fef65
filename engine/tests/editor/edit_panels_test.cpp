// The editor's bars and side panels as a user meets them: labels, highlights, enabled states and
// tooltips built from the state of each frame, and what a click on each control does.
#include <gtest/gtest.h>

#include <algorithm>

#include "editor/edit_mode.h"
#include "editor/memory_storage.h"
#include "editor_fixture.h"
#include "gamedata/png_file.h"
#include "gamedata/text_draw_log.h"
#include "kit/golden.h"

namespace vr {
namespace {

using editor_test::layout_game;
using editor_test::quietly;

MapGroup group_on(const std::string& label, std::int32_t layer, std::int32_t dx) {
    MapGroup g;
    g.name = label;
    g.label = label;
    g.maps = {kit::layout_sample::root_map};
    g.layer = layer;
    g.dx = dx;
    g.dz = 256 * layer;
    return g;
}

class EditPanels : public testing::Test {
protected:
    EditPanels() {
        const GameData& game = layout_game();  // loads under a capture of its own
        quietly([&] {
            editor = std::make_unique<EditMode>(game);
            editor->set_storage(std::make_unique<MemoryStorage>());
            editor->load_all();
        });
        editor->layout_ui();
    }
    // This frame's first control with the label, or null.
    const EditorControl* find(const std::string& label) {
        editor->layout_ui();
        const auto c = std::find_if(editor->controls.begin(), editor->controls.end(),
                                    [&](const EditorControl& k) { return k.label == label; });
        return c == editor->controls.end() ? nullptr : &*c;
    }
    const EditorControl& get(const std::string& label) {
        const EditorControl* c = find(label);
        if (!c) {
            ADD_FAILURE() << "no control " << label;
            static const EditorControl none;
            return none;
        }
        return *c;
    }
    // The frame's last control with the label: the side panel's, where a bar has one of the same name.
    const EditorControl* find_last(const std::string& label) {
        editor->layout_ui();
        const auto c = std::find_if(editor->controls.rbegin(), editor->controls.rend(),
                                    [&](const EditorControl& k) { return k.label == label; });
        return c == editor->controls.rend() ? nullptr : &*c;
    }
    // A left click on the control as this frame lays it out (the last of the name with `last`).
    void click(const std::string& label, std::int32_t mods = 0, bool last = false) {
        const EditorControl* found = last ? find_last(label) : find(label);
        ASSERT_NE(found, nullptr) << label;
        const EditorControl c = *found;
        quietly([&] { editor->pointer_down(c.x + 1, c.y + 1, kButtonLeft, mods); });
        quietly([&] { editor->pointer_up(c.x + 1, c.y + 1); });
    }
    std::vector<std::string> labels_from(const std::string& first, std::size_t count) {
        editor->layout_ui();
        std::vector<std::string> out;
        auto c = std::find_if(editor->controls.begin(), editor->controls.end(),
                              [&](const EditorControl& k) { return k.label == first; });
        for (; c != editor->controls.end() && out.size() < count; ++c) out.push_back(c->label);
        return out;
    }
    Area& add_area(const std::string& id, const std::string& name, std::int32_t layer) {
        editor->doc.new_area(name, {1024, 1024, 0}, layer, "cave");
        Area& a = editor->doc.areas.back();
        a.id = id;
        return a;
    }

    std::unique_ptr<EditMode> editor;
};

TEST_F(EditPanels, ToolBar) {
    // The brush size buttons stop at 1 and 16.
    struct SizeCase {
        const char* button;
        std::int32_t from, to;
    };
    for (const SizeCase& c : {SizeCase{"-", 1, 1}, SizeCase{"-", 2, 1}, SizeCase{"-", 9, 8},
                              SizeCase{"Bigger", 16, 16}, SizeCase{"Bigger", 15, 16}}) {
        editor->brush_size = c.from;
        click(c.button);
        EXPECT_EQ(editor->brush_size, c.to) << c.button << " " << c.from;
    }
    EXPECT_EQ(get("Size 16").tooltip, "Brush size ([ and ])");
    click("Size 16");
    EXPECT_EQ(editor->status_text, "Brush size ([ and ])");
    click("Square");
    EXPECT_EQ(editor->brush_round, 1);
    EXPECT_NE(find("Round"), nullptr);

    // A kind leaves a tool that does not paint for the brush; a painting tool stays.
    struct KindCase {
        std::int32_t tool_before, tool_after;
    };
    for (const KindCase& c : {KindCase{EditMode::tool_marker, EditMode::tool_brush},
                              KindCase{EditMode::tool_segments, EditMode::tool_brush},
                              KindCase{EditMode::tool_fill, EditMode::tool_fill},
                              KindCase{EditMode::tool_rect, EditMode::tool_rect}}) {
        editor->tool = c.tool_before;
        click("Water");
        EXPECT_EQ(editor->tool, c.tool_after) << c.tool_before;
        EXPECT_EQ(editor->paint_kind, '~');
    }
    EXPECT_TRUE(get("Water").active);
    EXPECT_EQ(get("Water").swatch, 0xFF3478C8u);
    EXPECT_EQ(get("Marker").tooltip, "P: point of interest (click a marker to edit it)");
    click("Marker");
    EXPECT_EQ(editor->tool, EditMode::tool_marker);
    EXPECT_TRUE(get("Marker").active);
    EXPECT_EQ(get("Marker").swatch, 0u);

    // Undo and Redo name the steps in their tooltips, and explain themselves when disabled.
    EXPECT_FALSE(get("Undo").enabled);
    click("Undo");
    EXPECT_EQ(editor->status_text, "Ctrl+Z: nothing to undo");
    editor->doc.new_area("Crypt", {0, 0, 0}, 0, "cave");
    editor->doc.rename_area(editor->doc.areas[0].id, "Vault");
    EXPECT_EQ(get("Undo").tooltip, "Ctrl+Z: undo rename");
    EXPECT_EQ(get("Redo").tooltip, "Ctrl+Y: nothing to redo");
    click("Undo");
    EXPECT_EQ(editor->status_text, "Undo rename");
    EXPECT_EQ(get("Undo").tooltip, "Ctrl+Z: undo new area Crypt");
    EXPECT_EQ(get("Redo").tooltip, "Ctrl+Y / Ctrl+Shift+Z: redo rename");
    click("Redo");
    EXPECT_EQ(editor->status_text, "Redo rename");

    // Save reads Save* with unsaved changes; without a storage it is disabled either way.
    EXPECT_NE(find("Save*"), nullptr);
    EXPECT_TRUE(get("Save*").enabled);
    editor->storage.reset();
    EXPECT_FALSE(get("Save*").enabled);
    click("Save*");
    EXPECT_EQ(editor->status_text, "Ctrl+S");

    // Re-roll needs a selected area; the panels exclude each other; Quit or Back leaves alike.
    editor->selected_area.clear();
    EXPECT_FALSE(get("Re-roll").enabled);
    EXPECT_FALSE(get("Dress").enabled);
    click("Layers");
    click("Areas");
    EXPECT_TRUE(editor->areas_panel);
    EXPECT_FALSE(editor->layers_panel);
    EXPECT_TRUE(get("Areas").active);
    click("Help");
    EXPECT_TRUE(editor->help_shown);
    EXPECT_NE(find("Quit"), nullptr);
    editor->opened_from_game = true;
    EXPECT_EQ(find("Quit"), nullptr);
    EXPECT_EQ(get("Back").tooltip, "Esc");
}

// Download writes the bundle under HOME and Upload reads it back; Re-roll gives the selected area a
// new seed as one undo step.
TEST_F(EditPanels, BundleAndSeedButtons) {
    kit::TempDir dir;
    editor_test::TempHome home(dir.path() / "home");
    std::filesystem::create_directories(dir.path() / "home" / ".voren");
    const std::string bundle = (dir.path() / "home" / ".voren" / "editor_bundle.json").string();
    click("Upload");
    EXPECT_EQ(editor->status_text, "No " + bundle + " to load");
    add_area("crypt", "Crypt", 0);
    click("Download");
    EXPECT_EQ(editor->status_text, "Wrote " + bundle);
    editor->doc.areas.clear();
    click("Upload");
    ASSERT_EQ(editor->area_count(), 1u);
    EXPECT_EQ(editor->doc.areas[0].name, "Crypt");

    editor->select_area("crypt");
    const std::uint32_t seed = editor->doc.areas[0].seed;
    click("Re-roll");
    EXPECT_NE(editor->doc.areas[0].seed, seed);
    EXPECT_EQ(editor->doc.undo_steps.back().label, "seed");
    EXPECT_EQ(editor->status_text, "Seed " + std::to_string(editor->doc.areas[0].seed));
}

TEST_F(EditPanels, BarsWrapIntoRowsAndSetTheWorkBand) {
    const std::int32_t s = editor->ui_scale;
    const std::int32_t h = get("Floor").h;
    // A wide frame holds the tool bar in one row and the bottom bar in one row.
    editor->view_w = 4000;
    editor->view_h = 400;
    EXPECT_EQ(get("Quit").y, 3 * s);
    EXPECT_EQ(editor->work_top, 3 * s + h + 3 * s);
    EXPECT_EQ(get("Show Baseline spots").y, 400 - 3 * s - h);
    EXPECT_EQ(editor->work_bottom, 400 - 3 * s - h - 3 * s);
    // At 640 both wrap: later rows start at the left edge, and the bottom bar grows upward.
    editor->view_w = 640;
    const EditorControl quit = get("Quit");
    EXPECT_GT(quit.y, 3 * s);
    EXPECT_EQ(editor->work_top, quit.y + h + 3 * s);
    const std::int32_t y0 = 400 - 3 * s - h;
    const EditorControl below = get("Below"), last = get("Show Baseline spots");
    EXPECT_EQ(last.y, y0);
    EXPECT_LT(below.y, y0);
    EXPECT_EQ(below.y, y0 - h - 2 * s);
    EXPECT_EQ(editor->work_bottom, below.y - 3 * s);
}

TEST_F(EditPanels, BottomBar) {
    struct LevelCase {
        const char* button;
        std::int32_t from, to;
    };
    for (const LevelCase& c : {LevelCase{"Lower", 0, 0}, LevelCase{"Lower", 1, 0},
                               LevelCase{"Higher", 35, 35}, LevelCase{"Higher", 34, 35}}) {
        editor->paint_level = c.from;
        click(c.button);
        EXPECT_EQ(editor->paint_level, c.to) << c.button << " " << c.from;
    }
    struct ThemeCase {
        const char* from;
        const char* button;
        const char* to;
    };
    for (const ThemeCase& c : {ThemeCase{"ether", "Next", "cave"}, ThemeCase{"cave", "Prev", "ether"},
                               ThemeCase{"swamp", "Next", "tenebrae"}, ThemeCase{"swamp", "Prev", "ether"}}) {
        editor->theme = c.from;
        click(c.button);
        EXPECT_EQ(editor->theme, c.to) << c.from << " " << c.button;
    }
    EXPECT_TRUE(editor->doc.undo_steps.empty());  // no area selected: only the current theme changes
    Area& a = add_area("crypt", "Crypt", 0);
    editor->select_area(a.id);
    const std::size_t steps = editor->doc.undo_steps.size();
    click("Prev");
    ASSERT_EQ(editor->doc.undo_steps.size(), steps + 1);
    EXPECT_EQ(editor->doc.undo_steps.back().label, "area theme");
    EXPECT_EQ(editor->doc.areas.back().theme, editor->theme);

    editor->snap = 64;
    click("Snap 64");
    EXPECT_EQ(editor->snap, 0);
    EXPECT_EQ(editor->status_text, "Snap off (Shift while dragging: no seam snap either)");
    EXPECT_FALSE(get("Snap off").active);
    click("Snap off");
    EXPECT_EQ(editor->status_text,
              "Segments snap to a 512 grid (and to exact seam / teleporter offsets nearby)");
    click("Joined: one only");
    EXPECT_TRUE(editor->joined);
    EXPECT_EQ(editor->status_text, "Segments joined by seams move together");
    EXPECT_TRUE(get("Joined: move together").active);

    // The spot views need their layout texts; each button turns its own view on or off.
    EXPECT_FALSE(get("Show Voren spots").enabled);
    click("Show Voren spots");
    EXPECT_EQ(editor->spots_view, 0);
    EXPECT_EQ(editor->status_text,
              "Show every segment at its Voren spot (the original placement); view only");
    editor->spot_texts[1] = editor->spot_texts[2] = "{}";
    click("Show Voren spots");
    EXPECT_EQ(editor->spots_view, 1);
    EXPECT_EQ(editor->status_text, "Every segment where the original Ultima 8 had it (view only)");
    click("Show Baseline spots");
    EXPECT_EQ(editor->spots_view, 2);
    EXPECT_TRUE(get("Show Baseline spots").active);
    click("Show Baseline spots");
    EXPECT_EQ(editor->spots_view, 0);
    EXPECT_EQ(editor->status_text, "Segments at their layout places");

    editor->current_layer = 0;
    click("Below");
    EXPECT_NE(find("Layer -1"), nullptr);
    EXPECT_EQ(get("Layer -1").tooltip, "Layers above / below are ghosted");
}

TEST_F(EditPanels, LayersPanel) {
    std::vector<MapGroup>& groups = editor->doc.file.layout.groups;
    groups = {group_on("Tenebrae", 0, 0), group_on("Crypts", 0, 65536)};
    editor->current_layer = 2;
    editor->layers_panel = true;
    // Layers 0 and 2 are listed; a named layer nobody uses is not.
    editor->doc.file.other_keys = R"({"layers":{"0":"Ground","5":"Sky","-1":7}})";
    EXPECT_NE(find("L0 z0  2g 0a  Ground"), nullptr);
    EXPECT_EQ(get("L0 z0  2g 0a  Ground").tooltip, "Ground");
    EXPECT_TRUE(get("L2 z512  0g 0a").active);
    EXPECT_EQ(get("L2 z512  0g 0a").tooltip, "Go to this layer");
    EXPECT_EQ(find("L5 z1280  0g 0a  Sky"), nullptr);
    // Negative layers first; a name that is no string gives none.
    groups[1].layer = -1;
    const std::vector<std::string> rows = labels_from("On", 6);
    EXPECT_EQ(rows, (std::vector<std::string>{"On", "L-1 z-256  1g 0a", "On", "L0 z0  1g 0a  Ground", "On",
                                              "L2 z512  0g 0a"}));
    // The current layer cannot be hidden; another one can, and going to it shows it again.
    const auto on_of = [&](const std::string& layer_label) {
        editor->layout_ui();
        const auto c = std::find_if(editor->controls.begin(), editor->controls.end(),
                                    [&](const EditorControl& k) { return k.label == layer_label; });
        return *(c - 1);
    };
    const auto press = [&](const EditorControl& c) {
        quietly([&] { editor->pointer_down(c.x + 1, c.y + 1, kButtonLeft, 0); });
    };
    press(on_of("L2 z512  0g 0a"));
    EXPECT_TRUE(editor->hidden_layers.empty());
    EXPECT_EQ(editor->status_text, "The current layer is always shown");
    press(on_of("L-1 z-256  1g 0a"));
    EXPECT_EQ(editor->hidden_layers, (std::set<std::int32_t>{-1}));
    EXPECT_EQ(on_of("L-1 z-256  1g 0a").label, "Off");
    EXPECT_FALSE(on_of("L-1 z-256  1g 0a").active);
    click("L-1 z-256  1g 0a");
    EXPECT_EQ(editor->current_layer, -1);
    EXPECT_TRUE(editor->hidden_layers.empty());
    EXPECT_EQ(editor->status_text, "Layer -1");
    click("L0 z0  1g 0a  Ground");
    EXPECT_EQ(editor->status_text, "Layer 0: Ground");
    // A long name is cut in the label and whole in the tooltip.
    const std::string long_name(120, 'n');
    editor->doc.file.other_keys = R"({"layers":{"0":")" + long_name + R"("}})";
    editor->layout_ui();
    const auto named = std::find_if(editor->controls.begin(), editor->controls.end(),
                                    [&](const EditorControl& k) { return k.tooltip == long_name; });
    ASSERT_NE(named, editor->controls.end());
    EXPECT_EQ(named->label.substr(named->label.size() - 2), "..");
    EXPECT_LE(named->x + named->w, editor->view_w);
    // The resets need their layout texts.
    EXPECT_FALSE(get("Reset all to Voren").enabled);
    click("Reset all to Baseline");
    EXPECT_EQ(editor->status_text, "Every segment, seam and link as in the Baseline (undoable)");
    // A layout text that is no JSON names no layer.
    editor->doc.file.other_keys = "{not json";
    EXPECT_EQ(editor->layer_name(0), "");
}

TEST_F(EditPanels, SegmentListScrolls) {
    editor->doc.file.layout.groups.clear();
    editor->current_layer = 3;
    editor->layers_panel = true;
    for (int i = 0; i < 10; ++i) add_area("a" + std::to_string(i), "Hall " + std::to_string(i), 3);
    // The frame height that leaves the list room for exactly six rows.
    editor->layout_ui();
    const EditorControl first = *find_last("Prev");
    const std::int32_t step = first.h + 2 * editor->ui_scale;
    editor->view_h += first.y + 16 * step - editor->work_bottom;
    const auto shown = [&] {
        editor->layout_ui();
        std::vector<std::string> halls;
        for (const EditorControl& c : editor->controls)
            if (c.label.rfind("Area: Hall ", 0) == 0) halls.push_back(c.label.substr(11));
        return halls;
    };
    EXPECT_EQ(shown(), (std::vector<std::string>{"0", "1", "2", "3", "4"}));
    EXPECT_NE(find("10 on this layer"), nullptr);
    EXPECT_FALSE(find_last("Prev")->enabled);
    click("Next", 0, true);
    EXPECT_EQ(shown(), (std::vector<std::string>{"4", "5", "6", "7", "8"}));
    click("Next", 0, true);
    EXPECT_EQ(shown(), (std::vector<std::string>{"5", "6", "7", "8", "9"}));
    EXPECT_EQ(editor->list_scroll, 5);
    EXPECT_FALSE(find_last("Next")->enabled);
    EXPECT_TRUE(find_last("Prev")->enabled);
    click("Prev", 0, true);
    EXPECT_EQ(editor->list_scroll, 1);
    click("Prev", 0, true);
    EXPECT_EQ(editor->list_scroll, 0);
    // Six entries fit the six rows: no scroll row.
    editor->doc.areas.resize(6);
    EXPECT_EQ(shown().size(), 6u);
    EXPECT_EQ(std::count_if(editor->controls.begin(), editor->controls.end(),
                            [](const EditorControl& c) { return c.label == "Prev"; }),
              1);  // only the bottom bar's theme button
}

TEST_F(EditPanels, SegmentListEntries) {
    std::vector<MapGroup>& groups = editor->doc.file.layout.groups;
    groups = {group_on("North", 0, 0), group_on("South (unplaced)", 0, 65536), group_on("East", 0, 131072),
              group_on("Far", 1, 0)};
    // The mark lies among the group's other keys, where the derivation writes it.
    groups[1].extra = groups[2].extra = R"({"unplaced":true})";
    groups[0].derived = R"("unplaced":true)";
    add_area("vault_7", "", 0);
    editor->layers_panel = true;
    EXPECT_EQ(labels_from("North", 4),
              (std::vector<std::string>{"North", "South (unplaced)", "UNPLACED: East", "Area: vault_7"}));
    EXPECT_EQ(get("North").tooltip, "Select and centre");

    // A Shift-click with no primary group selects plainly; with one it adds or removes a group.
    click("South (unplaced)", kModShift);
    EXPECT_EQ(editor->selected_group, 1);
    EXPECT_TRUE(editor->extra_selection.empty());
    click("UNPLACED: East", kModShift);
    EXPECT_EQ(editor->extra_selection, (std::set<std::int32_t>{2}));
    EXPECT_EQ(editor->status_text, "2 segments selected");
    EXPECT_TRUE(get("UNPLACED: East").active);
    // On the primary group's own entry it selects that group alone.
    click("South (unplaced)", kModShift);
    EXPECT_EQ(editor->selected_group, 1);
    EXPECT_TRUE(editor->extra_selection.empty());

    // An area entry selects it, takes its layer and theme and centres the view on its cells.
    Area& a = editor->doc.areas.back();
    a.theme = "lava";
    a.origin = {1000, 2000, 0};
    a.set_cell(2, 4, {'.', 0, ""});
    a.set_cell(5, 1, {'.', 0, ""});
    editor->zoom = 10;
    editor->theme = "cave";
    click("Area: vault_7");
    EXPECT_EQ(editor->selected_area, "vault_7");
    EXPECT_EQ(editor->selected_group, -1);
    EXPECT_EQ(editor->theme, "lava");
    // Columns 2 to 5 and rows 1 to 4: x = 1000 + 8 x 128 / 2, y = 2000 + 6 x 128 / 2.
    EXPECT_DOUBLE_EQ(editor->cam_x, (1512.0 - 2384.0) * 0.25);
    EXPECT_DOUBLE_EQ(editor->cam_y, (1512.0 + 2384.0) * 0.125);
}

TEST_F(EditPanels, SelectionControls) {
    std::vector<MapGroup>& groups = editor->doc.file.layout.groups;
    groups = {group_on("Tenebrae", 1, 0), group_on("Crypts", 1, 65536)};
    editor->layers_panel = true;
    editor->current_layer = 1;
    const std::int32_t s = editor->ui_scale;
    // A map group: the title, the nudges, the layers and the resets.
    editor->selected_group = 0;
    const EditorControl title = get("Tenebrae  L1 dz 256");
    EXPECT_TRUE(title.active);
    EXPECT_FALSE(title.enabled);
    // A short list: the controls sit seven rows above the work band's bottom.
    EXPECT_EQ(title.y, editor->work_bottom - 7 * title.h - 7 * 2 * s);
    EXPECT_NE(find("Reset to Voren"), nullptr);
    EXPECT_FALSE(get("Reset to Baseline").enabled);
    click("Right");
    EXPECT_EQ(groups[0].dx, 512);
    EXPECT_EQ(groups[0].dy, -512);
    editor->extra_selection = {1};
    EXPECT_NE(find("Reset 2 to Voren"), nullptr);
    click("Reset 2 to Baseline");
    EXPECT_EQ(editor->status_text, "Back to the Baseline (place, layer and z)");
    editor->extra_selection.clear();
    click("Layer up");
    EXPECT_EQ(groups[0].layer, 2);

    // An existing selected area wins over the group: its title, a step of 128, no resets.
    Area& a = add_area("hall", "Hall", 2);
    a.origin = {1024, 1024, 0};
    editor->selected_area = "hall";
    editor->current_layer = 2;
    EXPECT_NE(find("Hall  L2"), nullptr);
    EXPECT_EQ(find("Reset to Voren"), nullptr);
    click("Up");
    EXPECT_EQ(editor->doc.areas.back().origin.x, 1024 - 128);
    EXPECT_EQ(editor->doc.areas.back().origin.y, 1024 - 128);
    click("Hall  L2");
    EXPECT_EQ(editor->status_text, "The selection (seam partners move with a map group)");
    // Nothing selected: no selection controls.
    editor->selected_area.clear();
    editor->selected_group = -1;
    EXPECT_EQ(find("Up"), nullptr);
}

TEST_F(EditPanels, AreasPanel) {
    editor->areas_panel = true;
    // New areas start at the view centre on the plane z = 0, on the 128 grid.
    struct OriginCase {
        double cam_x, cam_y;
        AreaOffset origin;
    };
    for (const OriginCase& c : {OriginCase{0, 100, {384, 384, 0}}, OriginCase{10, 0, {0, -128, 0}},
                                OriginCase{1e15, 0, {1073741824, -1073741824, 0}}}) {
        editor->cam_x = c.cam_x;
        editor->cam_y = c.cam_y;
        click("New area");
        EXPECT_EQ(editor->doc.areas.back().origin, c.origin) << c.cam_x << "," << c.cam_y;
    }
    editor->current_layer = 2;
    editor->theme = "beach";
    click("New area");
    const Area& made = editor->doc.areas.back();
    EXPECT_EQ(made.name, "Area 4");
    EXPECT_EQ(editor->selected_area, made.id);
    EXPECT_EQ(made.layer, 2);
    EXPECT_EQ(made.theme, "beach");
    EXPECT_TRUE(get("Area 4  L2").active);
    const std::string id = made.id;

    // Its commands: the layer, the z offset with and without Shift, the seed as a label.
    click("L+");
    EXPECT_EQ(editor->doc.areas.back().layer, 3);
    EXPECT_EQ(editor->current_layer, 3);
    EXPECT_EQ(editor->doc.undo_steps.back().label, "area layer");
    click("Z-", kModShift);
    EXPECT_EQ(editor->doc.areas.back().origin.z, -64);
    click("Z+");
    EXPECT_EQ(editor->doc.areas.back().origin.z, -56);
    EXPECT_EQ(get("Z -56").tooltip, "World z offset of the area");
    EXPECT_FALSE(get("Seed 1").enabled);
    EXPECT_FALSE(static_cast<bool>(get("Seed 1").action));

    // Renaming to blanks changes nothing; a real name is trimmed.
    click("Rename");
    ASSERT_TRUE(editor->dialog);
    EXPECT_EQ(editor->dialog->title, "Rename area");
    EXPECT_EQ(editor->dialog->values, (std::vector<std::string>{"Area 4"}));
    editor->dialog->values[0] = " \t ";
    editor->handle_event([] {
        InputEvent e;
        e.key = kKeyEnter;
        return e;
    }());
    EXPECT_EQ(editor->doc.areas.back().name, "Area 4");
    click("Rename");
    editor->dialog->values[0] = "  Lava hall ";
    editor->layout_ui();
    click("OK");
    EXPECT_EQ(editor->doc.areas.back().name, "Lava hall");

    // Delete asks with this panel's own texts; Undo brings the area back unselected.
    click("Delete");
    ASSERT_TRUE(editor->dialog);
    EXPECT_EQ(editor->dialog->title, "Delete this area?");
    EXPECT_TRUE(editor->dialog->confirm_only);
    click("Delete");
    EXPECT_EQ(editor->doc.find_area(id), -1);
    EXPECT_EQ(editor->status_text, "Deleted (Undo brings it back)");
    editor->doc.undo();
    EXPECT_GE(editor->doc.find_area(id), 0);
    EXPECT_TRUE(editor->selected_area.empty());

    // A selected map group instead: its label, its layer and z buttons.
    editor->doc.file.layout.groups = {group_on("Tenebrae", 1, 0)};
    editor->selected_group = 0;
    EXPECT_TRUE(get("Tenebrae").active);
    click("Z-", kModShift);
    EXPECT_EQ(editor->doc.file.layout.groups[0].dz, 256 - 64);
    click("L-");
    EXPECT_EQ(editor->doc.file.layout.groups[0].layer, 0);
    EXPECT_NE(find("Layer 0"), nullptr);
}

TEST_F(EditPanels, AreasPanelListsOnlyWhatFits) {
    editor->areas_panel = true;
    for (int i = 0; i < 40; ++i) add_area("a" + std::to_string(i), "Hall " + std::to_string(i), 0);
    editor->layout_ui();
    const std::int32_t step = get("New area").h + 2 * editor->ui_scale;
    std::int32_t listed = 0, lowest = 0;
    for (const EditorControl& c : editor->controls)
        if (c.label.rfind("Hall ", 0) == 0) {
            ++listed;
            lowest = std::max(lowest, c.y);
        }
    EXPECT_GT(listed, 3);
    EXPECT_LT(listed, 40);
    EXPECT_LE(lowest, editor->work_bottom - 8 * step);
    EXPECT_GT(lowest + step, editor->work_bottom - 8 * step);
}

TEST_F(EditPanels, StatusAndZoomLines) {
    editor->layout_ui();
    const EditorControl grid = get("Grid");
    // A message hides the hovered control's tooltip until it runs out.
    editor->pointer_x = grid.x + 1;
    editor->pointer_y = grid.y + 1;
    editor->hovered_control = static_cast<std::int32_t>(find("Grid") - editor->controls.data());
    editor->show_status("Saved", 1);
    EXPECT_EQ(editor->status_line_text(), "Saved");
    editor->tick();
    EXPECT_EQ(editor->status_line_text(), "G");
    // Over the bars, a side panel or a control without tooltip: nothing.
    editor->hovered_control = -1;
    for (const auto& [x, y] :
         {std::pair{5.0, static_cast<double>(editor->work_bottom)}, std::pair{5.0, 1.0}}) {
        editor->pointer_x = x;
        editor->pointer_y = y;
        EXPECT_EQ(editor->status_line_text(), "") << x << "," << y;
    }
    editor->layers_panel = true;
    editor->layout_ui();
    editor->pointer_x = editor->panel_left + 2;
    editor->pointer_y = (editor->work_top + editor->work_bottom) / 2;
    EXPECT_EQ(editor->status_line_text(), "");
    editor->layers_panel = false;
    editor->layout_ui();

    // Over an area: its cell, kind and height, and a marker with an empty note.
    Area& a = add_area("hall", "Hall", 0);
    a.origin = {1024, 1024, 0};
    a.set_cell(0, 0, {'~', 3, ""});
    a.pois.push_back({"p1", 0, 0, "", {}, "", 2});
    editor->cam_x = (1024.0 + 64 - 1024 - 64) / 4;
    editor->cam_y = (1024.0 + 64 + 1024 + 64) / 8;
    editor->zoom = 0;
    editor->pointer_x = editor->view_w / 2;
    editor->pointer_y = editor->view_h / 2;
    EXPECT_EQ(editor->status_line_text(), "Hall cell 0,0: water, height 3  marker: ");
    // Elsewhere: the world point, inside a map group with its local point.
    editor->cam_y += 1000;
    EXPECT_NE(editor->status_line_text().find("world "), std::string::npos) << editor->status_line_text();
    // A view panned far beyond the world: the numbers stop at what 32 bits hold.
    editor->cam_x = 1e15;
    EXPECT_NE(editor->status_line_text().find("world 2147483647,-2147483648"), std::string::npos)
        << editor->status_line_text();

    struct ZoomCase {
        std::int32_t zoom;
        const char* text;
    };
    for (const ZoomCase& c :
         {ZoomCase{-2, "4:1"}, ZoomCase{-1, "2:1"}, ZoomCase{0, "1:1"}, ZoomCase{10, "1:1024"}}) {
        editor->zoom = c.zoom;
        EXPECT_EQ(editor->zoom_text(), std::string(c.text) + "  unsaved");
    }
    editor->tiles_missing = 3;
    EXPECT_EQ(editor->zoom_text(), "1:1024  rendering  unsaved");
}

// A message too long for its line loses its end, whole characters at a time, and stops short of the
// zoom text's box with a gap between them.
TEST_F(EditPanels, ALongMessageStopsShortOfTheZoomText) {
    editor->pointer_x = 5;
    editor->pointer_y = 1;  // over the tool bar's band: no hover line of its own
    const auto drawn = [&] {
        std::vector<std::uint32_t> frame;
        std::int32_t w = 0, h = 0;
        quietly([&] { editor->render(frame, w, h, 1); });
        return frame;
    };
    const std::vector<std::uint32_t> quiet = drawn();
    std::string message;
    for (int i = 0; i < 100; ++i) message += "Caf\xc3\xa9 ";
    editor->show_status(message);
    const std::vector<std::uint32_t> busy = drawn();
    const std::int32_t u = editor->ui_scale;
    const std::int32_t t = editor->work_bottom - (editor->ui_font().line_spacing() + 5) * u;
    const std::int32_t zw = editor->ui_font().text_width(editor->zoom_text());
    const auto at = [&](const std::vector<std::uint32_t>& f, std::int32_t x) {
        return f[static_cast<std::size_t>(t + 1) * 640 + static_cast<std::size_t>(x)];
    };
    EXPECT_NE(at(busy, 1), at(quiet, 1));  // the message's box
    const std::int32_t gap = 640 - zw * u - 10 * u;
    EXPECT_EQ(at(busy, gap), at(quiet, gap));
    // The box reaches to within a character or two of the gap.
    std::int32_t end = 1;
    while (end < 640 && at(busy, end) != at(quiet, end)) ++end;
    EXPECT_LE(end, gap);
    EXPECT_GE(end, gap - 20 * u);
}

// The panels as drawn: the Layers panel with a selected map group and its controls, then the Areas
// panel of a selected area under the help overlay.
TEST_F(EditPanels, PanelsAsDrawn) {
    kit::TempDir dir;
    editor->tile_budget_ms = -1;
    editor->centre_on(kit::layout_sample::root_map, 8600, 8600, 0, 2);
    editor->doc.file.other_keys = R"({"layers":{"0":"Ground"}})";
    Area& a = add_area("crypt", "Crypt", 0);
    a.origin = {8600 - 256, 8600 - 256, 0};
    for (std::int32_t r = 0; r < 4; ++r)
        for (std::int32_t c = 0; c < 4; ++c) a.set_cell(c, r, {r == 0 ? '#' : '.', 0, ""});
    const auto shot = [&](const std::string& name) {
        std::vector<std::uint32_t> frame;
        std::int32_t w = 0, h = 0;
        quietly([&] { editor->render(frame, w, h, 1); });
        quietly([&] { editor->render(frame, w, h, 1); });  // the hovered control of the first frame shows
        // The last frame's texts stay in their boxes and off each other.
        TextDrawLog texts;
        // The panels' headings may still end in "..." on a narrow panel; what is checked here is
        // that nothing leaves its box or lies on another text.
        texts.allow_cuts();
        quietly([&] { editor->render(frame, w, h, 1); });
        texts.check();
        EXPECT_TRUE(texts.faults().empty()) << name << ": " << texts.faults().front();
        const std::string path = (dir.path() / (name + ".png")).string();
        ASSERT_TRUE(write_png(path, frame, w, h, 1));
        kit::expect_golden(path, name);
    };
    editor->layers_panel = true;
    editor->select_group(0, false);
    editor->pointer_x = 600;
    editor->pointer_y = 150;
    shot("editor_layers_panel");
    editor->layers_panel = false;
    editor->areas_panel = true;
    editor->select_area("crypt");
    editor->help_shown = true;
    shot("editor_areas_panel_help");
}

}  // namespace
}  // namespace vr
