// The editor's side panels, built afresh every frame: the Layers panel (layer rows, the segment list
// of the current layer and the controls of the selection) and the Areas panel (new areas, the list
// of areas and the commands of the selected area or map group).
#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include <nlohmann/json.hpp>

#include "editor/edit_mode.h"
#include "editor/layout_view.h"
#include "editor/text_fields.h"

namespace vr {

namespace {

constexpr std::int32_t kLayersPanelWidth = 200;
constexpr std::int32_t kAreasPanelWidth = 190;
// Rows kept free below the segment list for the selection controls, and where those start at the
// latest, counted in rows from the work band's bottom.
constexpr std::int32_t kRowsBelowList = 10;
// Must cover the rows layout_selection_controls adds, since the block is placed this many rows
// above the bottom.
constexpr std::int32_t kSelectionRows = 7;
// The Areas panel lists areas while a row fits above this many rows from the work band's bottom.
constexpr std::int32_t kRowsBelowAreas = 8;
// Entries moved by one press of Prev or Next.
constexpr std::int32_t kListScrollStep = 4;
// World height between neighbouring layers, used here for the z shown in a layer's label.
constexpr std::int32_t kLayerZ = 256;
// Sideways steps of the arrow buttons: the first for map groups, the second for areas.
constexpr std::int32_t kNudge = 512, kAreaNudge = 128;
// Height steps of the Z buttons, without and with Shift.
constexpr std::int32_t kZStep = 8, kShiftZStep = 64;
// Origins of new areas are rounded down to multiples of this.
constexpr std::int32_t kCellGrid = 128;
constexpr double kReach = 1073741824.0;  // 2^30: within 32 bits after rounding to the grid
// The spot sources of the resets: the game's own placement, and the Baseline layout.
constexpr std::int32_t kVoren = 1, kBaseline = 2;

// Division that rounds down, where the built-in one rounds towards zero. For -130 / 128 the
// built-in result is -1 with a remainder, and the signs differ, so one is taken off to give -2.
// Without this, grid cells on either side of zero would snap in opposite directions. b must not be
// zero.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// A segment list entry: its label, whether it is selected, and what a click does.
struct ListEntry {
    std::string label;
    bool selected = false;
    // Runs on a click, after the entry list is gone, so it must hold its index or id by value and
    // no reference into the list or the document.
    std::function<void()> action;
};

}  // namespace

// Looks the name up in the JSON text kept in other_keys: {"layers": {"-1": "Crypt"}} gives "Crypt"
// for layer -1. The parse is told not to throw, and broken text yields a value that is not an
// object. Missing keys, wrong types and bad JSON therefore all end as an empty string, which
// callers take as "no name". The text is parsed anew on each call.
std::string EditMode::layer_name(std::int32_t layer) const {
    if (doc.file.other_keys.empty()) return {};
    const nlohmann::json keys = nlohmann::json::parse(doc.file.other_keys, nullptr, false);
    if (!keys.is_object()) return {};
    const auto layers = keys.find("layers");
    if (layers == keys.end() || !layers->is_object()) return {};
    const auto name = layers->find(std::to_string(layer));
    return name != layers->end() && name->is_string() ? name->get<std::string>() : std::string();
}

// The set sorts the layers and drops duplicates. Ground and the current layer are put in first so
// they get a row even when nothing lies on them: groups on 2 and -1 with layer 2 current give -1,
// 0, 2.
std::vector<std::int32_t> EditMode::layers_in_use() const {
    std::set<std::int32_t> layers = {0, current_layer};
    for (const MapGroup& g : doc.file.layout.groups) layers.insert(g.layer);
    for (const Area& a : doc.areas) layers.insert(a.layer);
    return {layers.begin(), layers.end()};
}

// Builds a row such as "L2 z512  3g 1a  Crypt": layer, its height, the number of groups and areas
// on it, and the name if there is one. The height is worked out in 64 bits so a large layer number
// cannot overflow.
std::string EditMode::layer_label(std::int32_t layer) const {
    const auto groups = std::count_if(doc.file.layout.groups.begin(), doc.file.layout.groups.end(),
                                      [layer](const MapGroup& g) { return g.layer == layer; });
    const auto areas = std::count_if(doc.areas.begin(), doc.areas.end(),
                                     [layer](const Area& a) { return a.layer == layer; });
    std::string label = "L" + std::to_string(layer) + " z" +
                        std::to_string(static_cast<std::int64_t>(layer) * kLayerZ) + "  " +
                        std::to_string(groups) + "g " + std::to_string(areas) + "a";
    if (const std::string name = layer_name(layer); !name.empty()) label += "  " + name;
    return label;
}

void EditMode::select_and_centre_area(const std::string& id) {
    select_area(id);
    const std::int32_t i = doc.find_area(id);
    // An id the document does not know leaves the view where it is.
    if (i < 0) return;
    const Area& a = doc.areas[static_cast<std::size_t>(i)];
    std::int64_t x = a.origin.x, y = a.origin.y;
    std::int32_t c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    // The cell bounds include both ends, hence the + 1: columns 2 to 5 with cells of 128 span 256
    // to 768, and (2 + 5 + 1) * 128 / 2 gives their middle, 512. If bounds reports nothing, the
    // origin itself is centred.
    if (a.bounds(c0, r0, c1, r1)) {
        x += (static_cast<std::int64_t>(c0) + c1 + 1) * a.cell / 2;
        y += (static_cast<std::int64_t>(r0) + r1 + 1) * a.cell / 2;
    }
    // Brings the zoom into the allowed range without otherwise changing it.
    zoom = std::clamp(zoom, min_zoom, max_zoom);
    // The world to screen projection at z = 0: x 1024, y 512 puts the camera at 128, 192. The
    // area's own height is left out. new_area_in_view holds the inverse, so the two must change
    // together.
    cam_x = static_cast<double>(x - y) * 0.25;
    cam_y = static_cast<double>(x + y) * 0.125;
}

// Makes an area at the centre of the view, on the current layer and with the current theme, and
// selects it.
void EditMode::new_area_in_view() {
    // The view centre taken back to the plane z = 0.
    // A view panned far beyond the world still gives an origin that 32 bits hold.
    const double x = std::clamp(2 * cam_x + 4 * cam_y, -kReach, kReach);
    // With the line above, this undoes the projection in select_and_centre_area: camera 128, 192
    // gives x = 256 + 768 = 1024 and y = 768 - 256 = 512.
    const double y = std::clamp(4 * cam_y - 2 * cam_x, -kReach, kReach);
    // Rounded down to the grid on both sides of zero, so x = -130 becomes -256. The clamp limit is
    // itself a multiple of the grid, so snapping cannot push a value beyond it and the narrowing
    // cast fits.
    const AreaOffset origin{
        static_cast<std::int32_t>(floor_div(static_cast<std::int64_t>(std::floor(x)), kCellGrid) * kCellGrid),
        static_cast<std::int32_t>(floor_div(static_cast<std::int64_t>(std::floor(y)), kCellGrid) * kCellGrid),
        0};
    // The number in the name is just the count of areas plus one and is no key; selection goes by
    // id.
    const Area& area =
        doc.new_area("Area " + std::to_string(doc.areas.size() + 1), origin, current_layer, theme);
    // The new area becomes the selection in place of any group, and layer and theme are read back
    // from what the document stored.
    selected_area = area.id;
    selected_group = -1;
    current_layer = area.layer;
    theme = area.theme;
}

// Controls are placed in call order, each row starting where m_row_y was left, so the layer rows
// decide how much room the segment list gets and the selection controls come last. The reset
// buttons are enabled only while the text of their placement source is loaded.
void EditMode::layout_layers_panel() {
    start_panel(kLayersPanelWidth);
    add_panel_control(
        "Reset all to Voren", [this] { reset_all(kVoren); }, false, !spot_texts[kVoren].empty(),
        "Every segment to where the original Ultima 8 had it (x / y; undoable)");
    panel_newline();
    add_panel_control(
        "Reset all to Baseline", [this] { reset_all(kBaseline); }, false, !spot_texts[kBaseline].empty(),
        "Every segment, seam and link as in the Baseline (undoable)");
    panel_newline();
    for (const std::int32_t layer : layers_in_use()) {
        const bool hidden = hidden_layers.count(layer) != 0;
        add_panel_control(
            hidden ? "Off" : "On",
            [this, layer] {
                // erase returns how many it removed, so a hidden layer is shown again and the
                // action ends there. Otherwise the layer is hidden, unless it is the current one,
                // which would leave the user working on something unseen.
                if (hidden_layers.erase(layer)) return;
                if (layer == current_layer) return show_status("The current layer is always shown");
                hidden_layers.insert(layer);
            },
            !hidden, true, "Show / hide this layer (its ghost too)");
        const std::string name = layer_name(layer);
        add_panel_control(
            layer_label(layer),
            [this, layer, name] {
                // Going to a hidden layer also shows it, in keeping with the On / Off button's
                // refusal to hide the current one.
                current_layer = layer;
                hidden_layers.erase(layer);
                show_status("Layer " + std::to_string(layer) + (name.empty() ? "" : ": " + name));
            },
            layer == current_layer, true, name.empty() ? "Go to this layer" : name);
        panel_newline();
    }
    m_row_y += 2 * ui_scale;
    layout_segment_list();
    layout_selection_controls();
}

// Collects the groups and then the areas of the current layer, works out how many rows fit, and
// adds controls for that part of the list alone.
void EditMode::layout_segment_list() {
    const std::int32_t s = ui_scale;
    // Height of one row plus the gap below it, the same measure as h + g in
    // layout_selection_controls. It has to match the real row height for the row count below to be
    // right.
    const std::int32_t step = (ui_font().line_spacing() + 5) * s + 2 * s;
    std::vector<ListEntry> entries;
    const std::vector<MapGroup>& groups = doc.file.layout.groups;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const MapGroup& g = groups[i];
        if (g.layer != current_layer) continue;
        // The action keeps this index into the full group list, not the place in the filtered
        // list.
        const std::int32_t index = static_cast<std::int32_t>(i);
        ListEntry e;
        e.label = group_label(index);
        // The same mark the layout view shows, read where the derivation writes it.
        if (group_unplaced(g) && e.label.find("(unplaced)") == std::string::npos)
            e.label = "UNPLACED: " + e.label;
        // Marked both as the main selection and as one of the extra ones.
        e.selected = index == selected_group || extra_selection.count(index) != 0;
        e.action = [this, index] {
            // Shift toggles a segment in the extra selection, but only beside an existing main
            // one. With no main selection, or on the main one itself, the click falls through to a
            // plain selection.
            if (shift_held && selected_group >= 0 && selected_group != index) {
                // If nothing was erased the segment was not selected yet, so it is added. The
                // message counts after this change.
                if (!extra_selection.erase(index)) extra_selection.insert(index);
                show_status(std::to_string(selected_groups().size()) + " segments selected");
                return;
            }
            // A plain click drops the extra segments first, leaving one selected.
            extra_selection.clear();
            select_group(index, true);
        };
        entries.push_back(std::move(e));
    }
    for (const Area& a : doc.areas) {
        if (a.layer != current_layer) continue;
        ListEntry e;
        e.label = "Area: " + (a.name.empty() ? a.id : a.name);
        e.selected = a.id == selected_area;
        // The id is copied because the reference to the area would not outlive a change of the
        // area list between layout and click.
        e.action = [this, id = a.id] { select_and_centre_area(id); };
        entries.push_back(std::move(e));
    }
    const std::int32_t n = static_cast<std::int32_t>(entries.size());
    // Whole rows left between here and the bottom after setting aside those for the selection
    // controls. It can be zero or negative in a low window, which the max calls below allow for.
    const std::int32_t rows = (work_bottom - m_row_y - kRowsBelowList * step) / step;
    std::int32_t first = 0, shown = n;
    if (n <= std::max(rows, 1)) {
        list_scroll = 0;
    } else {
        // One row goes to the scroll buttons: 12 entries with 8 rows show 7 at a time, and the
        // scroll runs from 0 to 5. At least one entry is shown even without room.
        shown = std::max(rows - 1, 1);
        // Repairs the position after the list got shorter or Next went past the end. In this
        // branch n is larger than shown, so the range is valid.
        list_scroll = std::clamp(list_scroll, 0, n - shown);
        first = list_scroll;
        add_panel_control(
            "Prev", [this] { list_scroll = list_scroll < 5 ? 0 : list_scroll - kListScrollStep; }, false,
            list_scroll > 0, "Scroll the list");
        // Adds the step unchecked; the clamp in the next layout pulls it back to the last page.
        add_panel_control(
            "Next", [this] { list_scroll += kListScrollStep; }, false, list_scroll + shown < n,
            "Scroll the list");
        add_panel_control(std::to_string(n) + " on this layer", nullptr, false, false, "");
        panel_newline();
    }
    for (std::int32_t i = first; i < first + shown; ++i) {
        ListEntry& e = entries[static_cast<std::size_t>(i)];
        // The action is moved out of the entry, so entries must not be used for clicks after this
        // loop.
        add_panel_control(e.label, std::move(e.action), e.selected, true, "Select and centre");
        panel_newline();
    }
}

void EditMode::layout_selection_controls() {
    // A selected area takes precedence: a group counts only when no area is found, and only while
    // its index still fits the group list. With neither, nothing is added.
    const std::int32_t area_index = doc.find_area(selected_area);
    const bool group = area_index < 0 && selected_group >= 0 &&
                       static_cast<std::size_t>(selected_group) < doc.file.layout.groups.size();
    if (area_index < 0 && !group) return;
    const std::int32_t s = ui_scale;
    const std::int32_t h = (ui_font().line_spacing() + 5) * s, g = 2 * s;
    m_row_x = panel_left + 4 * s;
    // The block sits at a fixed height above the bottom so it does not jump as the list grows, but
    // gives way if the list reaches lower. With h = 15 and g = 2 it starts 119 pixels above
    // work_bottom.
    m_row_y = std::max(m_row_y, work_bottom - kSelectionRows * h - kSelectionRows * g);
    std::string title;
    if (area_index >= 0) {
        const Area& a = doc.areas[static_cast<std::size_t>(area_index)];
        title = a.name + "  L" + std::to_string(a.layer);
    } else {
        const MapGroup& m = doc.file.layout.groups[static_cast<std::size_t>(selected_group)];
        title = group_label(selected_group) + "  L" + std::to_string(m.layer) + " dz " + std::to_string(m.dz);
        const std::size_t partners = seam_partners(selected_group).size();
        // One is taken off for the group itself, so three partners read "+2 seam", and a group on
        // its own gets no note.
        if (partners >= 2) title += "  +" + std::to_string(partners - 1) + " seam";
    }
    add_panel_control(title, nullptr, true, false, "The selection (seam partners move with a map group)");
    panel_newline();
    const std::int32_t step = area_index >= 0 ? kAreaNudge : kNudge;
    // Returns the action for one direction. The offsets are copied into it because it runs after
    // this function has returned.
    const auto nudge = [this](std::int32_t dx, std::int32_t dy) {
        return [this, dx, dy] { nudge_selection(dx, dy); };
    };
    // Screen x follows x - y and screen y follows x + y, so a move straight up changes both axes
    // alike, and a move sideways changes them in opposite ways. For a group, Up is (-512, -512),
    // which shifts the projection by 0 across and 128 up.
    add_panel_control("Up", nudge(-step, -step), false, true, "Ctrl+Up: move it up the screen");
    add_panel_control("Down", nudge(step, step), false, true, "Ctrl+Down: down the screen");
    add_panel_control("Left", nudge(-step, step), false, true, "Ctrl+Left");
    add_panel_control("Right", nudge(step, -step), false, true, "Ctrl+Right");
    panel_newline();
    add_panel_control(
        "Layer up", [this] { change_layer(1); }, false, true, "Ctrl+PgUp: a layer up (above)");
    add_panel_control(
        "Layer down", [this] { change_layer(-1); }, false, true, "Ctrl+PgDn: a layer down (below)");
    panel_newline();
    // The resets below act on map groups, so an area's controls end here.
    if (area_index >= 0) return;
    // With several groups selected the buttons say how many they affect, as in "Reset 3 to Voren".
    const std::size_t count = selected_groups().size();
    const std::string prefix = count >= 2 ? std::to_string(count) + " " : "";
    add_panel_control(
        "Reset " + prefix + "to Voren", [this] { reset_selection(kVoren); }, false,
        !spot_texts[kVoren].empty(), "Back to the original Ultima 8 placement (x / y; keeps the layer)");
    panel_newline();
    add_panel_control(
        "Reset " + prefix + "to Baseline", [this] { reset_selection(kBaseline); }, false,
        !spot_texts[kBaseline].empty(), "Back to the Baseline (place, layer and z)");
    panel_newline();
}

// Lists the areas, then adds the commands of the selected area or, failing that, of the selected
// group. Actions run later than this layout, so they carry ids or indices and look the rest up
// when clicked.
void EditMode::layout_areas_panel() {
    start_panel(kAreasPanelWidth);
    const std::int32_t s = ui_scale;
    const std::int32_t step = (ui_font().line_spacing() + 5) * s + 2 * s;
    add_area_control(
        "New area", [this] { new_area_in_view(); }, false, true, "");
    panel_newline();
    for (const Area& a : doc.areas) {
        // This list does not scroll: it stops once the next row would run into the space kept for
        // the commands.
        if (m_row_y > work_bottom - kRowsBelowAreas * step) break;
        add_area_control((a.name.empty() ? a.id : a.name) + "  L" + std::to_string(a.layer),
                         [this, id = a.id] { select_and_centre_area(id); }, a.id == selected_area, true, "");
        panel_newline();
    }
    const std::int32_t area_index = doc.find_area(selected_area);
    if (area_index >= 0) {
        m_row_y += 2 * s;
        const Area& a = doc.areas[static_cast<std::size_t>(area_index)];
        // Copied so that the actions below own their id and do not depend on the area staying
        // where it is in memory.
        const std::string id = a.id;
        add_area_control(
            "Rename",
            [this, id, name = a.name] {
                // The dialog opens with the current name filled in. The document changes only in
                // on_ok, which finds the area by id.
                EditorDialog rename;
                rename.title = "Rename area";
                rename.labels = {"Name"};
                rename.values = {name};
                rename.on_ok = [this, id](const std::vector<std::string>& values) {
                    // A name of blanks alone, or no value at all, leaves the old name in place.
                    const std::string trimmed = values.empty() ? std::string() : trim_blanks(values[0]);
                    if (!trimmed.empty()) doc.rename_area(id, trimmed);
                };
                open_dialog(std::move(rename));
            },
            false, true, "");
        add_area_control(
            "Delete",
            [this, id] {
                EditorDialog ask;
                ask.title = "Delete this area?";
                ask.ok_label = "Delete";
                ask.confirm_only = true;
                // The id is the action's own copy, so clearing selected_area afterwards cannot
                // affect it. Clearing keeps the selection from naming a deleted area.
                ask.on_ok = [this, id](const std::vector<std::string>&) {
                    doc.delete_area(id);
                    selected_area.clear();
                    show_status("Deleted (Undo brings it back)");
                };
                open_dialog(std::move(ask));
            },
            false, true, "");
        panel_newline();
        // Makes the action for one layer step. The layer is read from the document at the click,
        // and an area that is gone by then is skipped.
        const auto to_layer = [this, id](std::int32_t delta) {
            return [this, id, delta] {
                const std::int32_t i = doc.find_area(id);
                if (i < 0) return;
                const std::int32_t layer = doc.areas[static_cast<std::size_t>(i)].layer + delta;
                doc.set_area_layer(id, layer);
                // The view follows the area to its new layer, so that it stays on the layer being
                // edited.
                current_layer = layer;
            };
        };
        add_area_control("L-", to_layer(-1), false, true, "Move the area a layer down");
        add_area_control("Layer " + std::to_string(a.layer), nullptr, false, false, "");
        add_area_control("L+", to_layer(1), false, true, "Move the area a layer up");
        panel_newline();
        // Shift is read at the click, not at layout: Z- moves by -8, or by -64 while Shift is
        // held. The first two offsets are zero, so the area keeps its place in x and y.
        const auto raise = [this, id](std::int32_t sign) {
            return [this, id, sign] { doc.move_area(id, 0, 0, sign * (shift_held ? kShiftZStep : kZStep)); };
        };
        add_area_control("Z-", raise(-1), false, true, "z offset -8 (Shift -64)");
        add_area_control("Z " + std::to_string(a.origin.z), nullptr, false, false,
                         "World z offset of the area");
        add_area_control("Z+", raise(1), false, true, "z offset +8 (Shift +64)");
        panel_newline();
        add_area_control("Seed " + std::to_string(a.seed), nullptr, false, false, "");
        panel_newline();
        // An area's commands take the place of a group's, so the part below is reached only
        // without a selected area.
        return;
    }
    // The index may be unset or beyond the group list, so it is checked before the group is read.
    if (selected_group < 0 || static_cast<std::size_t>(selected_group) >= doc.file.layout.groups.size())
        return;
    m_row_y += 2 * s;
    const std::int32_t index = selected_group;
    const MapGroup& g = doc.file.layout.groups[static_cast<std::size_t>(index)];
    add_area_control(group_label(index), nullptr, true, false, "");
    panel_newline();
    const auto to_layer = [this, index](std::int32_t delta) {
        return [this, index, delta] {
            // change_layer is given no group, so the one this button was built for is made the
            // selection first.
            selected_group = index;
            change_layer(delta);
        };
    };
    add_area_control("L-", to_layer(-1), false, true, "A layer down (seam partners too)");
    add_area_control("Layer " + std::to_string(g.layer), nullptr, false, false, "");
    add_area_control("L+", to_layer(1), false, true, "A layer up (seam partners too)");
    panel_newline();
    // Goes straight to the document with the group's index, unlike the layer buttons above, which
    // work through the selection. The step is chosen at the click, as for areas.
    const auto raise = [this, index](std::int32_t sign) {
        return
            [this, index, sign] { doc.move_group(index, 0, 0, sign * (shift_held ? kShiftZStep : kZStep)); };
    };
    add_area_control("Z-", raise(-1), false, true, "");
    add_area_control("Z " + std::to_string(g.dz), nullptr, false, false, "");
    add_area_control("Z+", raise(1), false, true, "");
    panel_newline();
}

}  // namespace vr
