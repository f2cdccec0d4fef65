// What the editor does with the pointer in its work area: painting, lines and rectangles of cells,
// flood fills, markers, dragging areas, selecting map groups and panning, each change one undo step.
#include <algorithm>
#include <cmath>
#include <limits>

#include "editor/edit_mode.h"

namespace vr {

namespace {

// Area drags move in whole cells, or in fine steps with Shift.
constexpr double kAreaStep = 128;
constexpr double kFineAreaStep = 8;
// New areas start on the 128-unit grid, their levels 8 units apart.
constexpr double kNewAreaGrid = 128;
constexpr double kNewAreaLevel = 8;
// Heights at which a map group's footprint is looked for under the pointer, after its median.
constexpr std::int32_t kGroupProbeHeights[] = {0, 48, 96};
// Coordinates inside a map run from 0 up to but not including this edge. Shifted right by
// kChunkShift they become chunk indices 0 to 63, so 1000 falls in chunk 1.
constexpr std::int64_t kMapGridEdge = 32768;
constexpr std::int32_t kChunkShift = 9;
// The fill's margin around the area, so a fill of the ground beside it stays near it.
constexpr std::int32_t kFillMargin = 1;

// A world coordinate floored to an integer; held within 2^53 so that no far camera overflows it.
std::int64_t floor_world(double v) {
    constexpr double limit = 9007199254740992.0;
    // The clamp comes before the cast because converting a double outside the 64-bit range is
    // undefined. Flooring, unlike a bare cast, sends -0.5 to -1, so cells left of zero are as wide
    // as the others.
    return static_cast<std::int64_t>(std::floor(std::clamp(v, -limit, limit)));
}

// Saturates instead of wrapping: 3000000000 becomes 2147483647, so a huge drag stops at the edge
// of the range and does not jump to the opposite side.
std::int32_t clamp_i32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Nearest multiple of the step, halves away from zero, held within 32 bits.
std::int32_t round_to_step(double v, double step) {
    // With a step of 128, 63 gives 0, 64 gives 128 and -64 gives -128.
    return clamp_i32(floor_world(std::round(v / step) * step));
}

// The tools that take a plain left press for themselves. With any other tool, or with Ctrl or Alt
// held, pointer_down hands the press to select_press.
bool paints(std::int32_t tool) {
    return tool == EditMode::tool_brush || tool == EditMode::tool_erase || tool == EditMode::tool_line ||
           tool == EditMode::tool_rect || tool == EditMode::tool_fill || tool == EditMode::tool_marker;
}

}  // namespace

// Control rectangles include their left and top edges but not their right and bottom ones, so two
// that touch never both claim a pixel. Either open panel covers everything from panel_left
// rightwards.
bool EditMode::over_interface(double x, double y) const {
    const bool on_control = std::any_of(controls.begin(), controls.end(), [x, y](const EditorControl& c) {
        return c.x <= x && x < c.x + c.w && c.y <= y && y < c.y + c.h;
    });
    const bool on_panel = (areas_panel || layers_panel) && x >= panel_left;
    return on_control || y < work_top || y >= work_bottom || on_panel;
}

// Null when the map has no footprint, which callers must skip. The pointer leads into footprints,
// so it holds only while that list stays unchanged.
const MapFootprint* EditMode::footprint_of(std::uint32_t map) const {
    for (const MapFootprint& f : footprints)
        if (f.map == map) return &f;
    return nullptr;
}

// A screen point matches a whole line of world points, so a height has to be chosen first: that of
// the current paint level in this area. The sum is made in 64 bits so that a large level cannot
// overflow it.
void EditMode::cell_under(const Area& area, double x, double y, std::int32_t& column, std::int32_t& row) const {
    double wx = 0, wy = 0;
    to_world(x, y, std::int64_t{area.base_z} + std::int64_t{area.level_z} * paint_level, wx, wy);
    area.world_to_cell(floor_world(wx), floor_world(wy), column, row);
}

// Searches from the last area to the first, so where areas overlap the later one wins. Areas on
// other layers are passed over, and -1 means no hit.
std::int32_t EditMode::area_at(double x, double y) const {
    for (std::size_t i = doc.areas.size(); i-- > 0;) {
        const Area& area = doc.areas[i];
        if (area.layer != current_layer) continue;
        const auto hit = [&](double z) {
            double wx = 0, wy = 0;
            to_world(x, y, z, wx, wy);
            std::int32_t column = 0, row = 0;
            area.world_to_cell(floor_world(wx), floor_world(wy), column, row);
            return area.cell_at(column, row) || area.poi_at(column, row) >= 0;
        };
        // The pointer is tried on the plane of the paint level and then on the area's base, so an
        // area can still be picked by its ground cells while a higher level is being painted.
        if (hit(std::int64_t{area.base_z} + std::int64_t{area.level_z} * paint_level) || hit(area.base_z))
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

// Like area_at, takes the last matching group on the current layer. A map without a footprint
// cannot be hit, and each remaining map is tried at several heights because the ground position
// under the pointer shifts with the height assumed.
std::int32_t EditMode::group_at(double x, double y) const {
    const std::vector<MapGroup>& groups = doc.file.layout.groups;
    for (std::size_t g = groups.size(); g-- > 0;) {
        if (groups[g].layer != current_layer) continue;
        for (const std::uint32_t map : groups[g].maps) {
            const MapFootprint* footprint = footprint_of(map);
            if (!footprint) continue;
            std::vector<std::int32_t> heights{footprint->median_z};
            heights.insert(heights.end(), std::begin(kGroupProbeHeights), std::end(kGroupProbeHeights));
            for (const std::int32_t z : heights) {
                double wx = 0, wy = 0;
                to_world(x, y, z, wx, wy);
                // Taking off the group's offset turns the world position into one inside the map,
                // in 64 bits so that far positions do not wrap.
                const std::int64_t lx = floor_world(wx) - groups[g].dx, ly = floor_world(wy) - groups[g].dy;
                // Must come before the shift and the narrowing below, which rely on both
                // coordinates lying within the map grid.
                if (lx < 0 || ly < 0 || lx >= kMapGridEdge || ly >= kMapGridEdge) continue;
                if (footprint->occupied_at(static_cast<std::int32_t>(lx >> kChunkShift),
                                           static_cast<std::int32_t>(ly >> kChunkShift)))
                    return static_cast<std::int32_t>(g);
            }
        }
    }
    return -1;
}

AreaOffset EditMode::new_area_origin(double x, double y) const {
    double wx = 0, wy = 0;
    to_world(x, y, paint_level * kNewAreaLevel, wx, wy);
    // The floor picks the grid corner at or below the point, so a wx of -1 gives -128 and 130
    // gives 128. Rounding to a step of 1 then changes nothing but holds the result within 32 bits.
    return {round_to_step(std::floor(wx / kNewAreaGrid) * kNewAreaGrid, 1),
            round_to_step(std::floor(wy / kNewAreaGrid) * kNewAreaGrid, 1), 0};
}

// Settles which area a tool works on: the selected one if it is on the current layer, else the one
// under the pointer, else a new one if create is set. The last two also become the selection,
// which later moves and the release look up by id. On -1, column and row are left as they were.
std::int32_t EditMode::paint_target(bool create, double x, double y, std::int32_t& column, std::int32_t& row) {
    std::int32_t target = doc.find_area(selected_area);
    if (target >= 0 && doc.areas[static_cast<std::size_t>(target)].layer != current_layer) target = -1;
    if (target < 0) {
        target = area_at(x, y);
        if (target >= 0) selected_area = doc.areas[static_cast<std::size_t>(target)].id;
    }
    if (target < 0 && create) {
        // A step still open is closed first, so that the earlier change stays an undo step of its
        // own.
        if (doc.pending_open) doc.commit_step();
        const AreaOffset origin = new_area_origin(x, y);
        const std::string name = "Area " + std::to_string(doc.areas.size() + 1);
        selected_area = doc.new_area(name, origin, current_layer, theme).id;
        // Relies on new_area adding at the end of the list.
        target = static_cast<std::int32_t>(doc.areas.size()) - 1;
    }
    if (target >= 0) cell_under(doc.areas[static_cast<std::size_t>(target)], x, y, column, row);
    return target;
}

// Erasing writes a blank with level -1. The height brush sends kind 0 with the level and no theme,
// while ordinary painting sends kind, level and theme together.
CellPaint EditMode::paint_value(bool erase) const {
    if (erase) return {' ', -1, "", false};
    if (paint_kind == height_kind) return {0, paint_level, "", false};
    return {paint_kind, paint_level, theme, true};
}

// Paints the whole line from the last cell to this one, so a fast pointer that skips cells leaves
// no gaps. Expects tool_press to have opened the step and set the starting cell.
void EditMode::stroke_to(std::int32_t column, std::int32_t row) {
    const std::int32_t i = doc.find_area(selected_area);
    if (i < 0) return;
    doc.areas[static_cast<std::size_t>(i)].apply_cells(
        line_cells(brush_round, brush_size, stroke_col, stroke_row, column, row), paint_value(tool == tool_erase));
    stroke_col = column;
    stroke_row = row;
}

// The order decides who gets the press: controls first, then panning with the middle or right
// button, then closing the help, then the painting tool, and last selecting and dragging.
void EditMode::pointer_down(std::int32_t x, std::int32_t y, std::int32_t button, std::int32_t mods) {
    shift_held = (mods & kModShift) != 0;
    last_x = press_x = x;
    last_y = press_y = y;
    drag_button = button;
    if (click(button, x, y)) {
        // Marks the press as spent, so moves until the release neither paint, drag nor pan.
        drag = DragMode::used;
        return;
    }
    if (button == kButtonMiddle || button == kButtonRight) {
        drag = DragMode::pan;
        return;
    }
    if (button != kButtonLeft) return;
    if (help_shown) {
        help_shown = false;
        drag = DragMode::used;
        return;
    }
    // Ctrl or Alt bypasses the painting tool, so an area or group can be dragged without changing
    // tools.
    if ((mods & (kModCtrl | kModAlt)) == 0 && paints(tool)) return tool_press(x, y);
    select_press(x, y);
}

void EditMode::tool_press(double x, double y) {
    std::int32_t column = 0, row = 0;
    if (tool == tool_marker) {
        marker_at(x, y);
        drag = DragMode::used;
        return;
    }
    // The eraser never creates an area; every other tool that gets here may.
    const std::int32_t target = paint_target(tool != tool_erase, x, y, column, row);
    if (target < 0) {
        // Erase over nothing has nothing to act on: it pans. Line and Rect always find a target.
        if (tool == tool_brush || tool == tool_erase) drag = DragMode::pan;
        return;
    }
    const std::string id = doc.areas[static_cast<std::size_t>(target)].id;
    if (tool == tool_brush || tool == tool_erase) {
        const std::string kind = paint_kind == height_kind ? "height" : cell_kind_name(paint_kind);
        // The step stays open until pointer_up commits it, so a whole stroke is undone at once.
        // The area is touched before its first cell changes, an order the other edits here keep
        // too.
        doc.begin_step(tool == tool_erase ? "erase" : "paint " + kind);
        doc.touch_area(id);
        // Starting the stroke at the pressed cell makes the first call paint a single dab;
        // otherwise it would draw a line from where the previous stroke ended.
        stroke_col = column;
        stroke_row = row;
        stroke_to(column, row);
        drag = DragMode::stroke;
    } else if (tool == tool_line || tool == tool_rect) {
        // Only the two corners are noted here. No cells change and no step opens until end_shape.
        anchor_col = stroke_col = column;
        anchor_row = stroke_row = row;
        drag = DragMode::shape;
    } else if (tool == tool_fill) {
        doc.begin_step("fill");
        doc.touch_area(id);
        const std::int32_t filled =
            doc.areas[static_cast<std::size_t>(target)].flood_fill(column, row, paint_value(false), kFillMargin);
        doc.commit_step();
        show_status(filled > 0 ? "Filled " + std::to_string(filled) + " cells" : "Nothing to fill there");
        drag = DragMode::used;
    }
}

void EditMode::select_press(double x, double y) {
    // In a spots view group_spot supplies the positions drawn, not the document's own offsets, so
    // a drag would act on places other than those shown. The press can only pan.
    if (spots_view != 0) {
        show_status(std::string("The ") + (spots_view == 1 ? "Voren" : "Baseline") +
                    " spots view is read only (turn it off to move segments)");
        drag = DragMode::pan;
        return;
    }
    if (shift_held && tool == tool_segments) return shift_click(x, y);
    drag_dx = drag_dy = 0;
    moved_dx = moved_dy = 0;
    // Areas come before map groups, so a press where both lie moves the area. The step opened here
    // is committed at release.
    if (const std::int32_t a = area_at(x, y); a >= 0) {
        const std::string id = doc.areas[static_cast<std::size_t>(a)].id;
        select_area(id);
        doc.begin_step("move area");
        doc.touch_area(id);
        drag = DragMode::area;
        return;
    }
    if (const std::int32_t g = group_at(x, y); g >= 0) {
        // A press on one of the further selected groups keeps that set; a press on a group outside
        // it empties the set before the drag begins.
        if (!extra_selection.count(g)) extra_selection.clear();
        begin_group_drag(g);
        return;
    }
    if (tool == tool_segments) return begin_box(false);
    selected_group = -1;
    drag = DragMode::pan;
}

void EditMode::pointer_move(std::int32_t x, std::int32_t y) {
    const double sdx = x - last_x, sdy = y - last_y;
    last_x = x;
    last_y = y;
    const double ex = std::ldexp(sdx, zoom), ey = std::ldexp(sdy, zoom);
    // The inverse of the projection for a movement at constant height. At zoom 3, 4 pixels to the
    // right give ex = 32, hence 64 in x and -64 in y.
    const double world_dx = 2 * ex + 4 * ey, world_dy = 4 * ey - 2 * ex;
    const std::int32_t selected = doc.find_area(selected_area);
    switch (drag) {
    case DragMode::none:
        // Highlights a group only where a press could reach it, so not beneath the interface or an
        // area.
        hover_group = over_interface(x, y) || area_at(x, y) >= 0 ? -1 : group_at(x, y);
        break;
    case DragMode::stroke:
        if (selected >= 0) {
            std::int32_t column = 0, row = 0;
            cell_under(doc.areas[static_cast<std::size_t>(selected)], x, y, column, row);
            if (column != stroke_col || row != stroke_row) stroke_to(column, row);
        }
        break;
    case DragMode::shape:
        if (selected >= 0) cell_under(doc.areas[static_cast<std::size_t>(selected)], x, y, stroke_col, stroke_row);
        break;
    case DragMode::area: {
        // The total is kept unrounded and rounded afresh on each move, so small movements add up.
        // With a step of 128, a total of 40 moves nothing and a total of 80 moves the area by 128.
        drag_dx += world_dx;
        drag_dy += world_dy;
        const double step = shift_held ? kFineAreaStep : kAreaStep;
        const std::int32_t tx = round_to_step(drag_dx, step), ty = round_to_step(drag_dy, step);
        if (selected >= 0 && (tx != moved_dx || ty != moved_dy)) {
            AreaOffset& origin = doc.areas[static_cast<std::size_t>(selected)].origin;
            // Only the difference from the distance already applied is added. An area that began
            // off the grid therefore keeps its odd remainder.
            origin.x = clamp_i32(std::int64_t{origin.x} + tx - moved_dx);
            origin.y = clamp_i32(std::int64_t{origin.y} + ty - moved_dy);
            moved_dx = tx;
            moved_dy = ty;
        }
        break;
    }
    case DragMode::groups:
        drag_dx += world_dx;
        drag_dy += world_dy;
        update_group_drag();
        break;
    case DragMode::box:
        box_x1 = x;
        box_y1 = y;
        break;
    case DragMode::pan:
        // The camera goes against the pointer, so the map follows it.
        cam_x -= ex;
        cam_y -= ey;
        break;
    case DragMode::used:
        break;
    }
}

void EditMode::pointer_up(std::int32_t x, std::int32_t y) {
    const DragMode ended = drag;
    // The drag is over before its ending is handled, and the switch works from the saved copy.
    drag = DragMode::none;
    switch (ended) {
    case DragMode::stroke:
        doc.commit_step();
        break;
    case DragMode::shape:
        end_shape(x, y);
        break;
    case DragMode::area:
        doc.commit_step();
        if (moved_dx != 0 || moved_dy != 0)
            show_status("Moved by " + std::to_string(moved_dx) + "," + std::to_string(moved_dy));
        break;
    case DragMode::groups:
        end_group_drag();
        break;
    case DragMode::box:
        end_box();
        break;
    default:
        break;
    }
}

// Applies the line or rectangle as one step. The far corner is worked out again from the release
// point, since no move need have come before it. The area reference is used up to the commit, so
// nothing in between may add or remove areas.
void EditMode::end_shape(double x, double y) {
    const std::int32_t i = doc.find_area(selected_area);
    if (i < 0) return;
    Area& area = doc.areas[static_cast<std::size_t>(i)];
    cell_under(area, x, y, stroke_col, stroke_row);
    CellList cells;
    if (tool == tool_line) {
        cells = line_cells(brush_round, brush_size, anchor_col, anchor_row, stroke_col, stroke_row);
    } else {
        // Walls make outlines, floors fill; Shift swaps them.
        const bool outline = (paint_kind == '#') != shift_held;
        cells = rect_cells(anchor_col, anchor_row, stroke_col, stroke_row, outline);
        // An empty list is taken to mean too many cells. Returning before begin_step leaves no
        // step open.
        if (cells.empty()) {
            show_status("Rectangle too large: " +
                        std::to_string(rect_cell_count(anchor_col, anchor_row, stroke_col, stroke_row, outline)) +
                        " cells, at most " + std::to_string(kMaxPaintCells));
            return;
        }
    }
    doc.begin_step(tool == tool_line ? "line" : "rectangle");
    doc.touch_area(area.id);
    area.apply_cells(cells, paint_value(false));
    doc.commit_step();
}

}  // namespace vr
