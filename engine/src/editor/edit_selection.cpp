// Which segments are selected: the primary map group and further ones, Shift+click, the box over
// empty ground, and the press on a map group, whose moving the group drag builds on.
#include <algorithm>
#include <cmath>

#include "editor/edit_mode.h"

namespace vr {

namespace {

// A box smaller than this in both directions was a click.
constexpr double kClickSlop = 3;
constexpr std::int32_t kChunk = MapFootprint::chunk_size;
// A larger zoom value shows more of the world, 2^zoom projected units to a pixel, so this keeps
// select_group from centring too close.
constexpr std::int32_t kCentreMinZoom = 5;

}  // namespace

// The primary group comes first and appears once. Indices that no longer match a group are dropped
// here, so a stale selection does no harm to callers that use this list.
std::vector<std::int32_t> EditMode::selected_groups() const {
    const auto valid = [this](std::int32_t g) {
        return g >= 0 && static_cast<std::size_t>(g) < doc.file.layout.groups.size();
    };
    std::vector<std::int32_t> list;
    if (valid(selected_group)) list.push_back(selected_group);
    for (const std::int32_t g : extra_selection)
        if (valid(g) && g != selected_group) list.push_back(g);
    return list;
}

void EditMode::shift_click(double x, double y) {
    const std::int32_t g = group_at(x, y);
    if (g < 0) return begin_box(true);
    // Removing the primary group promotes one of the further ones, so a selection with members
    // keeps a primary. With 4 primary and 7 further, Shift+click on 4 leaves 7 as primary and no
    // others.
    if (g == selected_group) {
        selected_group = extra_selection.empty() ? -1 : *extra_selection.begin();
        if (!extra_selection.empty()) extra_selection.erase(extra_selection.begin());
    } else if (extra_selection.count(g)) {
        extra_selection.erase(g);
    } else if (selected_group < 0) {
        selected_group = g;
    } else {
        extra_selection.insert(g);
    }
    selected_area.clear();
    show_status(std::to_string(selected_groups().size()) +
                " segments selected (Shift+click adds / removes; Layers panel: reset)");
    drag = DragMode::used;
}

// Both corners start at the press, so a release without movement measures zero and end_box treats
// it as a click.
void EditMode::begin_box(bool adds) {
    box_adds = adds;
    box_x0 = box_x1 = press_x;
    box_y0 = box_y1 = press_y;
    drag = DragMode::box;
}

void EditMode::end_box() {
    // Both directions must be small: a box 2 wide and 50 high still selects. A plain click on
    // empty ground clears the selection, while one with Shift leaves it alone.
    if (std::abs(box_x1 - box_x0) < kClickSlop && std::abs(box_y1 - box_y0) < kClickSlop) {
        if (!box_adds) {
            selected_group = -1;
            extra_selection.clear();
        }
    } else {
        const std::int32_t met = select_in_box(box_adds, box_x0, box_y0, box_x1, box_y1);
        show_status(std::to_string(met) + " segments in the box; " + std::to_string(selected_groups().size()) +
                    " selected (Layers panel: reset)");
    }
    box_adds = true;
}

// Picks the groups of the current layer with at least one occupied chunk whose screen outline
// meets the box. The corners may come in any order. The result counts all groups met, including
// those already selected.
std::int32_t EditMode::select_in_box(bool adds, double x0, double y0, double x1, double y1) {
    if (!adds) {
        selected_group = -1;
        extra_selection.clear();
    }
    const double left = std::min(x0, x1), right = std::max(x0, x1);
    const double top = std::min(y0, y1), bottom = std::max(y0, y1);
    const std::vector<MapGroup>& groups = doc.file.layout.groups;
    std::int32_t met = 0;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const MapGroup& group = groups[i];
        if (group.layer != current_layer || hidden_layers.count(group.layer)) continue;
        bool meets = false;
        for (const std::uint32_t map : group.maps) {
            const MapFootprint* f = footprint_of(map);
            if (!f) continue;
            // Both loops and the one over maps stop at the first chunk that meets the box, as one
            // is enough for the group.
            for (std::int32_t cy = f->min_cy; cy <= f->max_cy && !meets; ++cy)
                for (std::int32_t cx = f->min_cx; cx <= std::min(f->max_cx, 63) && !meets; ++cx) {
                    if (!f->occupied_at(cx, cy)) continue;
                    const double wx = static_cast<double>(group.dx) + static_cast<double>(kChunk) * cx;
                    const double wy = static_cast<double>(group.dy) + static_cast<double>(kChunk) * cy;
                    double sx[4], sy[4];
                    // On screen a chunk is a diamond, so all four corners are projected, at the
                    // map's median height. The test uses the upright rectangle around them, so a
                    // box that only reaches the empty space beside the diamond's tips counts too.
                    to_screen(wx, wy, f->median_z, sx[0], sy[0]);
                    to_screen(wx + kChunk, wy, f->median_z, sx[1], sy[1]);
                    to_screen(wx + kChunk, wy + kChunk, f->median_z, sx[2], sy[2]);
                    to_screen(wx, wy + kChunk, f->median_z, sx[3], sy[3]);
                    const double cl = std::min({sx[0], sx[1], sx[2], sx[3]}), cr = std::max({sx[0], sx[1], sx[2], sx[3]});
                    const double ct = std::min({sy[0], sy[1], sy[2], sy[3]}), cb = std::max({sy[0], sy[1], sy[2], sy[3]});
                    // The comparisons include equality, so merely touching edges is a meeting.
                    meets = cl <= right && cr >= left && ct <= bottom && cb >= top;
                }
            if (meets) break;
        }
        if (!meets) continue;
        ++met;
        const std::int32_t g = static_cast<std::int32_t>(i);
        // The first group met becomes primary only if there is none, so an adding box keeps the
        // existing primary. It is never put among the further ones as well.
        if (selected_group < 0)
            selected_group = g;
        else if (g != selected_group)
            extra_selection.insert(g);
    }
    selected_area.clear();
    return met;
}

// Also switches to the group's layer and unhides it, so that the selection can be seen. An index
// out of range changes nothing.
void EditMode::select_group(std::int32_t index, bool centre) {
    const std::vector<MapGroup>& groups = doc.file.layout.groups;
    if (index < 0 || static_cast<std::size_t>(index) >= groups.size()) return;
    const MapGroup& group = groups[static_cast<std::size_t>(index)];
    selected_group = index;
    selected_area.clear();
    current_layer = group.layer;
    hidden_layers.erase(group.layer);
    if (!centre) return;
    for (const std::uint32_t map : group.maps) {
        const MapFootprint* f = footprint_of(map);
        // Maps with no footprint or with empty bounds are passed over; the view centres on the
        // first usable one.
        if (!f || f->min_cx > f->max_cx || f->min_cy > f->max_cy) continue;
        // The middle of the occupied bounds. Chunks 2 to 5 cover the span from 2 to 6, and (2 + 5)
        // / 2 + 1/2 gives 4 chunks.
        const double cx = static_cast<double>(f->min_cx + f->max_cx) * (kChunk / 2) + kChunk / 2 + group.dx;
        const double cy = static_cast<double>(f->min_cy + f->max_cy) * (kChunk / 2) + kChunk / 2 + group.dy;
        zoom = std::clamp(zoom, kCentreMinZoom, max_zoom);
        // The same projection as to_screen, taken at height 0.
        cam_x = (cx - cy) / 4;
        cam_y = (cx + cy) / 8;
        return;
    }
}

}  // namespace vr
