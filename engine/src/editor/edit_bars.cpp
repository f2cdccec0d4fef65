// The editor's two bars, built afresh every frame from its state: the tool bar along the top (paint
// kinds, tools, brush, undo and redo, saving, the bundle, the dresser, the panels, help and leaving)
// and the bottom bar (layer, paint height, theme, grid, snap, joined moves and the spot views).
#include <algorithm>

#include "editor/area_drawing.h"
#include "editor/edit_mode.h"

namespace vr {

namespace {

// Paint heights run from 0 to this level. By the readout's rule z = level x 8, the highest level
// lies at z = 280.
constexpr std::int32_t kMaxLevel = 35;
constexpr std::int32_t kMaxBrush = 16;

// One paint button. The kind character is what goes into paint_kind, and it also picks the swatch
// through kind_colour, so the label can change freely but the character cannot.
struct KindButton {
    char kind;
    const char* label;
    const char* tooltip;
};
constexpr KindButton kKinds[] = {
    {'.', "Floor", "Key 1"}, {'#', "Wall", "Key 2"},  {'/', "Passage", "Key 3"}, {'+', "Door", "Key 4"},
    {'~', "Water", "Key 5"}, {'x', "Chasm", "Key 6"}, {'=', "Stairs", "Key 7"},  {'^', "Height", "Key 8"},
};

struct ToolButton {
    const char* label;
    const char* tooltip;
};
// The position in this table is the number stored in tool, and layout_tool_bar compares that same
// number with the tool_ constants. Adding or moving an entry therefore needs the constants changed
// to match.
constexpr ToolButton kTools[] = {
    {"Segments", "S: grab a segment (a map or a painted area) and drag it; Alt+drag with any tool"},
    {"Brush", "B: paint with the brush"},
    {"Line", "L: drag a line"},
    {"Rect", "R: drag a rectangle (walls: outline; Shift swaps)"},
    {"Fill", "F: flood fill"},
    {"Erase", "E: erase with the brush"},
    {"Marker", "P: point of interest (click a marker to edit it)"},
    {"Move", "M: drag an area or a map group (Ctrl+drag with any tool)"},
};

}  // namespace

// Places the buttons left to right through add_control, which wraps to a new row where needed, so
// the order of calls is the order on screen. Labels, highlights and enabled flags are worked out
// from the state at this moment. A button's action just changes that state, and the next layout
// shows the result.
void EditMode::layout_tool_bar() {
    for (const KindButton& k : kKinds)
        add_control(
            k.label,
            [this, kind = k.kind] {
                // The kind is captured by value, so the action does not depend on the loop
                // variable, which is gone by the time of the click.
                paint_kind = kind;
                // A kind is chosen to paint with: a tool that does not paint gives way to the brush.
                if (tool == tool_segments || tool == tool_erase || tool == tool_marker || tool == tool_move)
                    tool = tool_brush;
            },
            paint_kind == k.kind, true, k.tooltip, kind_colour(k.kind));
    bar_gap();
    for (std::int32_t t = 0; t < static_cast<std::int32_t>(std::size(kTools)); ++t)
        add_control(
            kTools[t].label, [this, t] { tool = t; }, tool == t, true, kTools[t].tooltip);
    bar_gap();
    add_control(
        brush_round == 0 ? "Square" : "Round", [this] { brush_round = brush_round == 0 ? 1 : 0; }, false,
        true, "O: brush shape");
    add_control(
        "-", [this] { brush_size = std::max(brush_size - 1, 1); }, false, true, "[: smaller brush");
    // A null action with enabled false makes a readout. A click on it ends in click(), which shows
    // the tooltip as status text instead of running something.
    add_control("Size " + std::to_string(brush_size), nullptr, false, false, "Brush size ([ and ])");
    add_control(
        "Bigger", [this] { brush_size = std::min(brush_size + 1, kMaxBrush); }, false, true,
        "]: bigger brush");
    bar_gap();
    undo_button();
    redo_button();
    bar_gap();
    // The star marks unsaved changes. Without a storage the button is greyed out, because there is
    // nowhere to save to; Download and Upload stay usable, as they go through the bundle file.
    add_control(
        has_unsaved_changes() ? "Save*" : "Save", [this] { save(false); }, false, storage != nullptr,
        "Ctrl+S");
    add_control(
        "Download", [this] { export_bundle(); }, false, true, "All areas + the layout as one JSON file");
    add_control(
        "Upload", [this] { import_bundle_file(); }, false, true, "Load a downloaded JSON file");
    bar_gap();
    const bool area_selected = doc.find_area(selected_area) >= 0;
    // Asked at each layout, which is affordable because ensure_tilekit remembers both a loaded kit
    // and a failed reading. It has to run before no_tilekit_text below, so that the tooltip can
    // tell the result of that attempt.
    const bool tilekit = ensure_tilekit();
    add_control(
        dresser_preview ? "Undress" : "Dress", [this] { toggle_dress(); }, dresser_preview != nullptr,
        tilekit && area_selected, tilekit ? "Select an area to dress" : no_tilekit_text());
    add_control(
        "Re-roll", [this] { new_seed(); }, false, area_selected, "New seed for the selected area");
    bar_gap();
    add_control(
        "Areas",
        [this] {
            areas_panel = !areas_panel;
            // Both panels take the right side of the view, so opening one closes the other. If
            // both flags were set anyway, layout_bars would show the Layers panel.
            if (areas_panel) layers_panel = false;
        },
        areas_panel, true, "Tab");
    add_control(
        "Layers",
        [this] {
            layers_panel = !layers_panel;
            if (layers_panel) areas_panel = false;
        },
        layers_panel, true,
        "Y: every layer (show / hide), its map groups and areas; select, move, change layer");
    add_control(
        "Help", [this] { help_shown = !help_shown; }, help_shown, true, "F1");
    add_control(
        opened_from_game ? "Back" : "Quit", [this] { back(); }, false, true, "Esc");
}

// Enabled while there is a step to take back, with that step's label in the tooltip.
void EditMode::undo_button() {
    const std::string tip =
        doc.undo_steps.empty() ? "Ctrl+Z: nothing to undo" : "Ctrl+Z: undo " + doc.undo_steps.back().label;
    add_control(
        "Undo",
        [this] {
            // A successful undo moves the step to the end of redo_steps, which is why the status
            // takes its label from there. Returning early on failure avoids calling back() on a
            // list that may be empty.
            if (!doc.undo()) return;
            show_status("Undo " + doc.redo_steps.back().label);
            refresh_tiles();
        },
        false, !doc.undo_steps.empty(), tip);
}

// The mirror of undo_button: the tooltip names the last entry of redo_steps, and after a
// successful redo the status finds the same step at the end of undo_steps.
void EditMode::redo_button() {
    const std::string tip = doc.redo_steps.empty()
                                ? "Ctrl+Y: nothing to redo"
                                : "Ctrl+Y / Ctrl+Shift+Z: redo " + doc.redo_steps.back().label;
    add_control(
        "Redo",
        [this] {
            if (!doc.redo()) return;
            show_status("Redo " + doc.undo_steps.back().label);
            refresh_tiles();
        },
        false, !doc.redo_steps.empty(), tip);
}

// Placed from the row that layout_bars sets at the bottom edge. If the controls need more rows
// they wrap downward here, and layout_bars then lifts the whole bar, so nothing in this method has
// to know its final height.
void EditMode::layout_bottom_bar() {
    add_control(
        "Below", [this] { --current_layer; }, false, true, "PgDn: the layer below");
    add_control("Layer " + std::to_string(current_layer), nullptr, false, false,
                "Layers above / below are ghosted");
    add_control(
        "Above", [this] { ++current_layer; }, false, true, "PgUp: the layer above");
    bar_gap();
    // Lower stops at 0 and Higher at kMaxLevel, so repeated clicks at either end leave paint_level
    // unchanged.
    add_control(
        "Lower", [this] { paint_level = std::max(paint_level - 1, 0); }, false, true, ",: lower");
    add_control("Height " + std::to_string(paint_level), nullptr, false, false,
                "Paint height level (z = level x 8)");
    add_control(
        "Higher", [this] { paint_level = std::min(paint_level + 1, kMaxLevel); }, false, true, ".: higher");
    bar_gap();
    const std::vector<std::string>& themes = area_themes();
    const std::int32_t n = static_cast<std::int32_t>(themes.size());
    const auto at = std::find(themes.begin(), themes.end(), theme);
    // A theme that is not in the list counts as the first one, so Prev and Next still have a place
    // to step from. The readout between them goes on showing the theme's own text.
    const std::int32_t i = at == themes.end() ? 0 : static_cast<std::int32_t>(at - themes.begin());
    // Sets the theme the editor holds and, if an area is selected, that area's theme through the
    // document. The lambda is copied into both buttons below; it captures just this, so it
    // outlives this method's locals.
    const auto step_theme = [this](std::int32_t to) {
        theme = area_themes()[static_cast<std::size_t>(to)];
        if (doc.find_area(selected_area) >= 0) doc.set_area_theme(selected_area, theme);
    };
    // Adding n before the modulo keeps the index from going negative: with 5 themes, Prev at index
    // 0 gives (0 + 5 - 1) % 5 = 4, the last one. Next wraps the other way, from 4 to 0.
    add_control(
        "Prev", [step_theme, i, n] { step_theme((i + n - 1) % n); }, false, true,
        "Theme of the selected area");
    add_control(theme, nullptr, false, false, "Theme");
    add_control(
        "Next", [step_theme, i, n] { step_theme((i + 1) % n); }, false, true, "Theme of the selected area");
    bar_gap();
    add_control(
        "Grid", [this] { show_grid = !show_grid; }, show_grid, true, "G");
    bar_gap();
    add_control(
        snap == 0 ? "Snap off" : "Snap " + std::to_string(snap),
        [this] {
            // The clicks go round 512, 256, 128, 64, off and back to 512. A value outside this
            // cycle goes to 256, which brings it back into the cycle.
            snap = snap == 0     ? 512
                   : snap == 512 ? 256
                   : snap == 256 ? 128
                   : snap == 128 ? 64
                   : snap == 64  ? 0
                                 : 256;
            show_status(snap == 0 ? "Snap off (Shift while dragging: no seam snap either)"
                                  : "Segments snap to a " + std::to_string(snap) +
                                        " grid (and to exact seam / teleporter offsets nearby)");
        },
        snap != 0, true,
        "N: segment snap grid 512 / 256 / 128 / 64 / off; exact seam and teleporter offsets snap too");
    add_control(
        joined ? "Joined: move together" : "Joined: one only",
        [this] {
            joined = !joined;
            show_status(joined ? "Segments joined by seams move together"
                               : "Only the grabbed segment moves (moving off a seam breaks it)");
        },
        joined, true, "J: move joined pieces (seam partners) together");
    // Choosing the view already shown goes back to 0, the layout places, so each button also
    // switches itself off. The tiles are refreshed after the change because the view decides where
    // segments are drawn.
    const auto spots = [this](std::int32_t view) {
        spots_view = spots_view == view ? 0 : view;
        refresh_tiles();
        show_status(spots_view == 1   ? "Every segment where the original Ultima 8 had it (view only)"
                    : spots_view == 2 ? "Every segment where the Baseline has it (view only)"
                                      : "Segments at their layout places");
    };
    // The view number is also the index into spot_texts: view 1 needs text 1 and view 2 needs text
    // 2. A button whose text is empty is greyed out, as there are no spots to show.
    add_control(
        "Show Voren spots", [spots] { spots(1); }, spots_view == 1, !spot_texts[1].empty(),
        "Show every segment at its Voren spot (the original placement); view only");
    add_control(
        "Show Baseline spots", [spots] { spots(2); }, spots_view == 2, !spot_texts[2].empty(),
        "Show every segment at its Baseline spot (place and layer); view only");
}

}  // namespace vr
