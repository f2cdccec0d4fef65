// Moving map groups: dragging with the pointer, nudges and layer changes. Each move is one undo step
// that also holds the layout's other keys, since the seam modes follow the groups.
#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "editor/edit_mode.h"

namespace vr {

namespace {

// The dz that one layer step is worth: in change_layer a delta of -1 lowers a group's dz by 256
// and its layer by 1.
constexpr std::int32_t kLayerHeight = 256;

// Callers add in 64 bits and pass the sum through here, so a group pushed past the 32-bit range
// stops at the limit instead of wrapping round.
std::int32_t clamp_i32(std::int64_t v) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The nearest whole value, halves away from zero, kept within 32 bits.
std::int32_t round_i32(double v) {
    // Casting a double outside the 64-bit range is undefined, so the value is first held to 4e18,
    // below the limit of about 9.2e18.
    return clamp_i32(static_cast<std::int64_t>(std::clamp(std::round(v), -4e18, 4e18)));
}

std::string signed_text(std::int32_t v) { return std::string(v >= 0 ? "+" : "").append(std::to_string(v)); }

// Wraps the old text, so "x" becomes "manual: moved by hand in the editor (was: x)". A further
// move finds the phrase and leaves the text alone unless from_data is set again, which keeps it
// from growing with every drag.
void mark_moved(MapGroup& group) {
    if (group.from_data || group.derived.find("moved by hand") == std::string::npos)
        group.derived = "manual: moved by hand in the editor (was: " + group.derived + ")";
    group.from_data = false;
}

// Wraps the text in the same way but looks for its own phrase, so a group both moved and
// re-layered carries the two notes nested.
void mark_layer_changed(MapGroup& group) {
    if (group.derived.find("layer changed by hand") == std::string::npos)
        group.derived = "manual: layer changed by hand in the editor (was: " + group.derived + ")";
    group.from_data = false;
}

}  // namespace

std::string EditMode::group_label(std::int32_t index) const {
    const std::vector<MapGroup>& groups = doc.file.layout.groups;
    if (index < 0 || static_cast<std::size_t>(index) >= groups.size()) return {};
    const MapGroup& group = groups[static_cast<std::size_t>(index)];
    return group.label.empty() ? group.name : group.label;
}

// Finds all groups reachable from `index` over walkable seams, however many steps away, with
// `index` itself included. With seams 0-1 and 1-4, index 0 gives 0, 1 and 4. An index out of range
// gives an empty list.
std::vector<std::int32_t> EditMode::seam_partners(std::int32_t index) const {
    const AtlasLayout& layout = doc.file.layout;
    if (index < 0 || static_cast<std::size_t>(index) >= layout.groups.size()) return {};
    std::vector<std::pair<std::int32_t, std::int32_t>> edges;
    for (const SeamRef& seam : list_seams()) {
        if (!seam.walkable) continue;
        const std::int32_t ga = layout.group_of_map(static_cast<std::uint32_t>(seam.a));
        const std::int32_t gb = layout.group_of_map(static_cast<std::uint32_t>(seam.b));
        // Seams inside one group, or with a map that has no group index, link nothing.
        if (ga >= 0 && gb >= 0 && ga != gb) edges.emplace_back(ga, gb);
    }
    std::vector<std::int32_t> result;
    std::set<std::int32_t> visited{index};
    std::vector<std::int32_t> stack{index};
    while (!stack.empty()) {
        const std::int32_t g = stack.back();
        stack.pop_back();
        result.push_back(g);
        for (const auto& [a, b] : edges) {
            const std::int32_t other = a == g ? b : b == g ? a : -1;
            // Only a group seen for the first time is pushed, so seams that form a ring cannot
            // keep the walk going.
            if (other >= 0 && visited.insert(other).second) stack.push_back(other);
        }
    }
    std::sort(result.begin(), result.end());
    return result;
}

std::vector<std::int32_t> EditMode::moving_set(std::int32_t index) const {
    return joined ? seam_partners(index) : std::vector<std::int32_t>{index};
}

// Opens an undo step that stays open through every update_group_drag until end_group_drag commits
// it. `index` must name an existing group. All groups that will move, and the layout, are touched
// before anything changes.
void EditMode::begin_group_drag(std::int32_t index) {
    selected_group = index;
    // nudge_selection and change_layer look for a selected area first, so one left over here would
    // take the input meant for the group.
    selected_area.clear();
    drag_groups = moving_set(index);
    doc.begin_step(drag_groups.size() == 1 ? "move map group" : "move map group and its seam partners");
    for (const std::int32_t g : drag_groups) doc.touch_group(g);
    doc.touch_layout();
    const MapGroup& group = doc.file.layout.groups[static_cast<std::size_t>(index)];
    // Updates work from this start plus the whole drag offset, not from the last position, so
    // rounding to the grid does not add up.
    drag_start_x = group.dx;
    drag_start_y = group.dy;
    snap_note.clear();
    drag_dx = drag_dy = 0;
    moved_dx = moved_dy = 0;
    drag = DragMode::groups;
}

// Works out where the selected group should stand and shifts the whole set by the same amount.
// With snap 32, start 100 and an offset of 30, 130 / 32 rounds to 4 and x becomes 128.
void EditMode::update_group_drag() {
    std::vector<MapGroup>& groups = doc.file.layout.groups;
    if (selected_group < 0 || static_cast<std::size_t>(selected_group) >= groups.size() || drag_groups.empty())
        return;
    const double tx = drag_start_x + drag_dx, ty = drag_start_y + drag_dy;
    std::int32_t x = 0, y = 0;
    if (snap <= 0) {
        x = round_i32(tx);
        y = round_i32(ty);
    } else {
        x = clamp_i32(std::int64_t{round_i32(tx / snap)} * snap);
        y = clamp_i32(std::int64_t{round_i32(ty / snap)} * snap);
    }
    snap_note.clear();
    // Lining up starts from the unrounded target and, when it finds a match, replaces both grid
    // values. Holding shift leaves the grid result as it is.
    if (!shift_held) {
        if (const std::optional<SnapTarget> lined = snap_offset(selected_group, drag_groups, tx, ty)) {
            x = lined->x;
            y = lined->y;
            snap_note = lined->note;
        }
    }
    const MapGroup& primary = groups[static_cast<std::size_t>(selected_group)];
    // The step is measured from the selected group's present place, so the set keeps its spacing:
    // going from 100 to 128 takes a partner from 500 to 528.
    const std::int64_t ddx = std::int64_t{x} - primary.dx, ddy = std::int64_t{y} - primary.dy;
    if (ddx == 0 && ddy == 0) return;
    for (const std::int32_t g : drag_groups) {
        MapGroup& group = groups[static_cast<std::size_t>(g)];
        group.dx = clamp_i32(group.dx + ddx);
        group.dy = clamp_i32(group.dy + ddy);
    }
    // Measured from the start of the drag, so a group dragged away and back ends with 0 and
    // end_group_drag treats it as not moved.
    moved_dx = clamp_i32(std::int64_t{x} - drag_start_x);
    moved_dy = clamp_i32(std::int64_t{y} - drag_start_y);
}

void EditMode::end_group_drag() {
    std::vector<MapGroup>& groups = doc.file.layout.groups;
    if (selected_group < 0 || static_cast<std::size_t>(selected_group) >= groups.size()) {
        // The step opened by begin_group_drag must be closed even when the selected group no
        // longer exists.
        doc.commit_step();
        drag_groups.clear();
        return;
    }
    const bool moved = moved_dx != 0 || moved_dy != 0;
    std::string note;
    if (moved) {
        for (const std::int32_t g : drag_groups) mark_moved(groups[static_cast<std::size_t>(g)]);
        // Runs after the groups have their final places and before the commit, so the seam changes
        // belong to the same undo step.
        note = update_seams();
    }
    doc.commit_step();
    // Taken before the list is cleared, for the message: a set of three reads "(+2 joined)".
    const std::size_t n = drag_groups.size();
    drag_groups.clear();
    const std::string label = group_label(selected_group);
    if (!moved) return show_status(label + " selected (drag to move; Layers panel: Y)");
    const MapGroup& group = groups[static_cast<std::size_t>(selected_group)];
    std::string message = label;
    if (n >= 2) message += " (+" + std::to_string(n - 1) + " joined)";
    message += " moved to " + std::to_string(group.dx) + "," + std::to_string(group.dy);
    if (!snap_note.empty()) message += ", lined up with " + snap_note;
    report_layout(message + note);
}

// A selected area wins over a selected group. False means that neither exists and nothing was
// changed.
bool EditMode::nudge_selection(std::int32_t dx, std::int32_t dy) {
    if (const std::int32_t area = doc.find_area(selected_area); area >= 0) {
        doc.move_area(selected_area, dx, dy, 0);
        show_status("Moved " + doc.areas[static_cast<std::size_t>(area)].name + " by " + signed_text(dx) + "," +
                    signed_text(dy));
        return true;
    }
    std::vector<MapGroup>& groups = doc.file.layout.groups;
    if (selected_group < 0 || static_cast<std::size_t>(selected_group) >= groups.size()) return false;
    const std::vector<std::int32_t> set = moving_set(selected_group);
    doc.begin_step(set.size() == 1 ? "move map group" : "move map group and its seam partners");
    for (const std::int32_t g : set) doc.touch_group(g);
    doc.touch_layout();
    for (const std::int32_t g : set) {
        MapGroup& group = groups[static_cast<std::size_t>(g)];
        group.dx = clamp_i32(std::int64_t{group.dx} + dx);
        group.dy = clamp_i32(std::int64_t{group.dy} + dy);
        mark_moved(group);
    }
    const std::string note = update_seams();
    doc.commit_step();
    const MapGroup& group = groups[static_cast<std::size_t>(selected_group)];
    std::string message = group_label(selected_group);
    if (set.size() >= 2) message += " (+" + std::to_string(set.size() - 1) + " seam partners)";
    message += " at " + std::to_string(group.dx) + "," + std::to_string(group.dy);
    report_layout(message + note);
    return true;
}

// Moves the selected area, or else the selected group with its moving set, by `delta` layers. For
// groups dz and layer change together: dz 512 on layer 2 with delta 1 becomes dz 768 on layer 3.
bool EditMode::change_layer(std::int32_t delta) {
    if (const std::int32_t area = doc.find_area(selected_area); area >= 0) {
        const Area& a = doc.areas[static_cast<std::size_t>(area)];
        doc.set_area_layer(selected_area, clamp_i32(std::int64_t{a.layer} + delta));
        // Read back from the document after the change, so the editor's layer matches what the
        // area now holds.
        current_layer = doc.areas[static_cast<std::size_t>(area)].layer;
        show_status(doc.areas[static_cast<std::size_t>(area)].name + " on layer " + std::to_string(current_layer));
        return true;
    }
    std::vector<MapGroup>& groups = doc.file.layout.groups;
    if (selected_group < 0 || static_cast<std::size_t>(selected_group) >= groups.size()) return false;
    const std::vector<std::int32_t> set = moving_set(selected_group);
    doc.begin_step("map group layer");
    for (const std::int32_t g : set) doc.touch_group(g);
    doc.touch_layout();
    for (const std::int32_t g : set) {
        MapGroup& group = groups[static_cast<std::size_t>(g)];
        group.dz = clamp_i32(std::int64_t{group.dz} + std::int64_t{kLayerHeight} * delta);
        group.layer = clamp_i32(std::int64_t{group.layer} + delta);
        mark_layer_changed(group);
    }
    const std::string note = update_seams();
    doc.commit_step();
    current_layer = groups[static_cast<std::size_t>(selected_group)].layer;
    // The target layer may be hidden; taking it off that set keeps the group from landing on a
    // hidden layer.
    hidden_layers.erase(current_layer);
    report_layout(group_label(selected_group) + " on layer " + std::to_string(current_layer) + note);
    return true;
}

}  // namespace vr
