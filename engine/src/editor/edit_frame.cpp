// The editor's frame: its size, the order in which the layers of drawing are laid on it, the
// interface and dialog drawing, the pointer, and the waiting screen until the storage opens.
#include <algorithm>
#include <cmath>

#include "editor/area_drawing.h"
#include "editor/edit_mode.h"
#include "editor/text_fields.h"
#include "gamedata/game_data.h"
#include "gamedata/rgb_canvas.h"
#include "gamedata/text_box.h"

namespace vr {

namespace {

// Paints one complete picture of the editor per render call: the frame is sized and cleared, then
// the world, the tool preview, the interface, the dialog, the help and the pointer go on from back
// to front, so a later call covers an earlier one. The sizes set at the top of render are shared
// with the drawing methods below and with the input code. Drawing the controls also records which
// one the pointer is over. Interface measures are multiples of ui_scale, while the preview's cells
// go through to_screen.
constexpr std::int32_t kFrameWidth = 320, kFrameHeight = 200;
constexpr std::uint32_t kBand = 0xFF14161Eu;
constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kActiveFill = 0xFF6A4A20u;
constexpr std::uint32_t kLabelFill = 0xFF1C1E28u;
constexpr std::uint32_t kHoverFill = 0xFF3A3E50u;
constexpr std::uint32_t kFill = 0xFF282A36u;
constexpr std::uint32_t kActiveEdge = 0xFFE0A040u;
constexpr std::uint32_t kEdge = 0xFF50546Au;
constexpr std::uint32_t kDisabledEdge = 0xFF34363Eu;
constexpr std::uint32_t kDialogPanel = 0xFF1C1E2Au;
constexpr std::uint32_t kFieldFill = 0xFF0A0B10u;
constexpr std::uint32_t kPointerFrame = 34;
constexpr std::uint32_t kDragPointerFrame = 36;
// The dialog's caret shows for this many ticks, then hides for as many.
constexpr std::int32_t kCaretTicks = 15;
// The tool preview: white edges over every cell a press would paint, filled while a shape is dragged.
constexpr std::uint32_t kEraseColour = 0xFFFF4040u;
constexpr std::uint32_t kMarkerColour = 0xFFFFE060u;
constexpr std::uint32_t kPreviewEdge = 0xFFFFFFFFu;
constexpr std::int32_t kPreviewFillAlpha = 110;

// The far edges are at x + w - 1 and y + h - 1, so x = 10 with w = 5 gives columns 10 and 14. An
// empty or negative size draws nothing; without that check w = 0 would run a line from x back to x
// - 1.
void rect_outline(RgbCanvas& canvas, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                  std::uint32_t colour) {
    if (w <= 0 || h <= 0) return;
    canvas.draw_line(x, y, x + w - 1, y, colour);
    canvas.draw_line(x, y + h - 1, x + w - 1, y + h - 1, colour);
    canvas.draw_line(x, y, x, y + h - 1, colour);
    canvas.draw_line(x + w - 1, y, x + w - 1, y + h - 1, colour);
}

}  // namespace

// Besides filling the frame and handing back its size, this stores scale, view_w and view_h, which
// handle_event and tick use to place and clamp the pointer in frame pixels.
void EditMode::render(std::vector<std::uint32_t>& frame, std::int32_t& width, std::int32_t& height,
                      std::int32_t window_scale) {
    // The floor of 2 keeps ui_scale at 1 or more. A window scale of 3 gives a 960 by 600 frame
    // with ui_scale 1, since the halving rounds down; a scale of 4 gives 1280 by 800 with ui_scale
    // 2.
    scale = std::max(window_scale, 2);
    view_w = kFrameWidth * scale;
    view_h = kFrameHeight * scale;
    ui_scale = scale / 2;
    frame.assign(static_cast<std::size_t>(view_w) * static_cast<std::size_t>(view_h), clear_colour);
    width = view_w;
    height = view_h;
    // Loading is tried again on each frame, as it is on each tick, until it succeeds. The second
    // test then tells whether this attempt did.
    if (!loaded) load_all();
    if (!loaded) {
        RgbCanvas canvas(frame, view_w, view_h, data.palette8);
        // The fonts may not be there yet, in which case the frame stays in the plain clear colour.
        if (!fonts.empty()) canvas.draw_text(ui_font(), 10, 10, "Opening the browser storage...", ui_scale);
        return;
    }
    draw_maps(frame);
    RgbCanvas canvas(frame, view_w, view_h, data.palette8);
    draw_cell_grid(canvas);
    // The selection moved on: the preview belongs to the area that was selected.
    if (dresser_preview && dresser_preview->area_id != selected_area) dresser_preview.reset();
    if (dresser_preview) draw_dresser_preview(canvas);
    // Groups and areas share one label list, painted after both, so that no area covers a group's
    // label.
    std::vector<ViewLabel> labels;
    draw_groups(canvas, labels);
    if (drag == DragMode::box) draw_select_box(canvas);
    draw_areas(canvas, labels);
    draw_view_labels(canvas, labels);
    draw_tool_preview(canvas);
    // The layout runs before the interface is drawn, because draw_interface reads the control
    // rectangles, work_top, work_bottom and panel_left.
    layout_ui();
    draw_interface(canvas);
    draw_layer_strip(canvas);
    draw_dresser_report(canvas);
    draw_dialog(canvas);
    draw_help(canvas);
    // The pointer comes last so that it lies over everything else, the dialog and the help
    // included. A missing shape or frame just leaves it out.
    if (const Shape* pointer = data.mouse.shape(0)) {
        const bool dragging = drag == DragMode::pan || drag == DragMode::area || drag == DragMode::groups;
        if (const ShapeFrame* f = pointer->frame(dragging ? kDragPointerFrame : kPointerFrame))
            canvas.draw_frame_scaled(*f, static_cast<std::int32_t>(pointer_x), static_cast<std::int32_t>(pointer_y),
                                     ui_scale);
    }
}

// With a dialog open only the controls are drawn here; the bands, the side panel, the status line
// and the zoom box are left out, and draw_dialog then dims what is there.
void EditMode::draw_interface(RgbCanvas& canvas) {
    const std::int32_t u = ui_scale;
    const Font& font = ui_font();
    const std::int32_t lh = font.line_spacing();
    if (!dialog) {
        canvas.blend_rect(0, 0, view_w, work_top, kBand, 215);
        canvas.blend_rect(0, work_bottom, view_w, view_h - work_bottom, kBand, 215);
    }
    if (!dialog && (areas_panel || layers_panel)) {
        canvas.blend_rect(panel_left, work_top, view_w - panel_left, work_bottom - work_top, kBand, 225);
        const std::string heading = areas_panel ? "Areas (" + std::to_string(doc.areas.size()) + ")"
                                                : "Layers (current: " + std::to_string(current_layer) +
                                                      ")  - groups (g), areas (a)";
        draw_text_box(canvas, font, heading,
                      {panel_left + 5 * u, work_top + 4 * u, view_w - panel_left - 7 * u, font.height() * u,
                       TextAlign::left, TextFit::ellipsis},
                      u);
    }
    draw_controls(canvas);
    if (dialog) return;
    std::string text = status_line_text();
    const std::string zoom_line = zoom_text();
    // Text widths are in unscaled font pixels and need the factor u before they are compared with
    // frame positions.
    const std::int32_t zw = font.text_width(zoom_line);
    const std::int32_t top = work_bottom - (lh + 5) * u;
    // The status text loses characters from its end until it clears the zoom box. With right =
    // 640, u = 1 and zw = 40 the text may be 580 wide: its box then ends at 588 and the zoom box
    // starts at 592.
    const std::int32_t right = areas_panel ? panel_left : view_w;
    while (!text.empty() && (font.text_width(text) + 6) * u > right - (zw + 14) * u) drop_last_character(text);
    if (!text.empty()) {
        canvas.blend_rect(0, top, (font.text_width(text) + 8) * u, (lh + 5) * u, kBlack, 160);
        canvas.draw_text(font, 4 * u, top + 2 * u, text, u);
    }
    const std::int32_t box_x = right - 2 * u - (zw + 6) * u;
    canvas.blend_rect(box_x, top, (zw + 6) * u, (lh + 5) * u, kBlack, 160);
    canvas.draw_text(font, box_x + 3 * u, top + 2 * u, zoom_line, u);
}

// Draws the controls in list order and works out hovered_control afresh, -1 when the pointer is
// over none. Where rectangles overlap, the later control wins, which matches its being painted on
// top.
void EditMode::draw_controls(RgbCanvas& canvas) {
    const std::int32_t u = ui_scale;
    const Font& font = ui_font();
    hovered_control = -1;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const EditorControl& c = controls[i];
        // Skipped before the hover test, so a control with this label is neither painted here nor
        // ever reported as hovered.
        if (c.label == kFieldLabel) continue;
        const bool hovered = pointer_x >= c.x && pointer_y >= c.y && pointer_x < c.x + c.w && pointer_y < c.y + c.h;
        // Disabled controls and plain labels are recorded too; only the hover fill is kept for
        // enabled ones.
        if (hovered) hovered_control = static_cast<std::int32_t>(i);
        // A control with no action that is also disabled counts as plain text: it gets no edge and
        // is not dimmed, unlike a button that is merely disabled for now.
        const bool label = !c.action && !c.enabled;
        const std::uint32_t fill = c.active ? kActiveFill : label ? kLabelFill : hovered && c.enabled ? kHoverFill : kFill;
        canvas.blend_rect(c.x, c.y, c.w, c.h, fill, 255);
        if (!label) rect_outline(canvas, c.x, c.y, c.w, c.h, c.active ? kActiveEdge : c.enabled ? kEdge : kDisabledEdge);
        std::int32_t text_x = c.x + 4 * u;
        // A swatch colour of zero means there is none. The swatch spans 4 to 10 units from the
        // left edge and the text then starts at 13, not 4.
        if (c.swatch) {
            canvas.blend_rect(c.x + 4 * u, c.y + 3 * u, 6 * u, c.h - 6 * u, c.swatch, 255);
            text_x += 9 * u;
        }
        canvas.draw_text(font, text_x, c.y + 2 * u + u / 2, c.label, u);
        // Dims the inside of a disabled button by one pixel less on each side, leaving its edge as
        // drawn.
        if (!label && !c.enabled) canvas.blend_rect(c.x + 1, c.y + 1, c.w - 2, c.h - 2, kBand, 140);
    }
}

void EditMode::draw_dialog(RgbCanvas& canvas) {
    if (!dialog) return;
    const std::int32_t u = ui_scale;
    const Font& font = ui_font();
    const std::int32_t lh = font.line_spacing();
    canvas.blend_rect(0, 0, view_w, view_h, kBlack, 120);
    const std::int32_t dw = std::min(300 * u, view_w - 20 * u);
    // Each field takes two rows, its label and its box. Two fields make 8 rows: the boxes fill
    // rows 2 and 4 counted from 0, the title sits above them and rows 5 to 7 stay free below.
    const std::int32_t rows = dialog->confirm_only ? 5 : 2 * static_cast<std::int32_t>(dialog->labels.size()) + 4;
    const std::int32_t rh = (lh + 4) * u, dh = rows * rh;
    const std::int32_t x0 = (view_w - dw) / 2, y0 = (view_h - dh) / 2;
    canvas.blend_rect(x0, y0, dw, dh, kDialogPanel, 245);
    rect_outline(canvas, x0, y0, dw, dh, kActiveEdge);
    canvas.draw_text(font, x0 + 8 * u, y0 + 5 * u, dialog->title, u);
    for (std::size_t i = 0; i < dialog->labels.size() && !dialog->confirm_only; ++i) {
        const std::int32_t yi = y0 + static_cast<std::int32_t>(2 * i + 2) * rh;
        const bool focus = static_cast<std::int32_t>(i) == dialog->focus;
        canvas.draw_text(font, x0 + 8 * u, yi - lh * u, dialog->labels[i], u);
        canvas.blend_rect(x0 + 8 * u, yi, dw - 16 * u, rh, kFieldFill, 255);
        rect_outline(canvas, x0 + 8 * u, yi, dw - 16 * u, rh, focus ? kActiveEdge : kEdge);
        // Works on a copy, empty if the field has no value yet. A value too wide for its box loses
        // characters from the front, so the end being typed stays in view; a 300-unit dialog
        // leaves room for 276 font pixels.
        std::string value = i < dialog->values.size() ? dialog->values[i] : std::string();
        while (!value.empty() && font.text_width(value) > (dw - 24 * u) / std::max(u, 1)) value.erase(0, 1);
        if (focus && (tick_count / kCaretTicks) % 2 == 0) value += "_";
        canvas.draw_text(font, x0 + 11 * u, yi + 2 * u, value, u);
    }
    // The buttons are controls: drawn again over the panel.
    draw_controls(canvas);
}

// Shows what a press at the pointer would paint, or what the shape being dragged covers, without
// changing the document.
void EditMode::draw_tool_preview(RgbCanvas& canvas) const {
    if (dialog || help_shown || tool == tool_move || over_interface(pointer_x, pointer_y)) return;
    // The cells are those of the selected area on this layer, else of the 128 grid a new area
    // would start on under the pointer.
    Area reference;
    // A copy of the selected area supplies origin, cell size and heights. Its cells and points are
    // dropped, since only the geometry is needed here.
    if (const std::int32_t i = doc.find_area(selected_area);
        i >= 0 && doc.areas[static_cast<std::size_t>(i)].layer == current_layer) {
        reference = doc.areas[static_cast<std::size_t>(i)];
        reference.cells.clear();
        reference.pois.clear();
    } else {
        reference.origin = new_area_origin(pointer_x, pointer_y);
    }
    // The preview lies at the height being painted: with level_z 64, base_z 10 and paint level 3
    // it is drawn at 202.
    const double z = static_cast<double>(reference.level_z) * paint_level + reference.base_z;
    std::int32_t column = 0, row = 0;
    cell_under(reference, pointer_x, pointer_y, column, row);
    const bool shaping = drag == DragMode::shape;
    const std::uint32_t colour = tool == tool_erase ? kEraseColour : tool == tool_marker ? kMarkerColour : kind_colour(paint_kind);
    const double cell = reference.cell;
    // The corner order is fixed: 0 is the top of the diamond on screen, 1 the right, 2 the bottom
    // and 3 the left. The off-screen test below depends on it.
    const auto corners = [&](double x0, double y0, double x1, double y1, double xs[4], double ys[4]) {
        to_screen(x0, y0, z, xs[0], ys[0]);
        to_screen(x1, y0, z, xs[1], ys[1]);
        to_screen(x1, y1, z, xs[2], ys[2]);
        to_screen(x0, y1, z, xs[3], ys[3]);
    };
    const auto edges = [&](const double xs[4], const double ys[4]) {
        for (int e = 0; e < 4; ++e) blend_line(canvas, kPreviewEdge, 200, xs[e], ys[e], xs[(e + 1) % 4], ys[(e + 1) % 4]);
    };
    CellList cells;
    if (shaping && tool == tool_line) {
        cells = line_cells(brush_round, brush_size, anchor_col, anchor_row, stroke_col, stroke_row);
    } else if (shaping && tool == tool_rect) {
        // Shift swaps the two styles: '#' draws an outline unless Shift is held, and the other
        // kinds fill unless it is held.
        const bool outline = (paint_kind == '#') != shift_held;
        if (rect_cell_count(anchor_col, anchor_row, stroke_col, stroke_row, outline) > kMaxPaintCells) {
            // Too large to paint: only the rectangle's border shows.
            double xs[4], ys[4];
            // The drag may run in any direction, hence min and max. The 1 is added because the
            // last cell belongs to the rectangle: columns 2 to 5 span 2.0 to 6.0.
            const double c0 = std::min(anchor_col, stroke_col), c1 = std::max(anchor_col, stroke_col) + 1.0;
            const double r0 = std::min(anchor_row, stroke_row), r1 = std::max(anchor_row, stroke_row) + 1.0;
            corners(c0 * cell + reference.origin.x, r0 * cell + reference.origin.y, c1 * cell + reference.origin.x,
                    r1 * cell + reference.origin.y, xs, ys);
            edges(xs, ys);
            return;
        }
        cells = rect_cells(anchor_col, anchor_row, stroke_col, stroke_row, outline);
    } else if (tool == tool_brush || tool == tool_erase) {
        cells = brush_footprint(brush_round, brush_size, column, row);
    } else {
        // The line and rectangle tools also come here before a drag begins, and then mark the
        // single cell under the pointer.
        cells = {{column, row}};
    }
    for (const auto& [c, r] : cells) {
        const double x0 = c * cell + reference.origin.x, y0 = r * cell + reference.origin.y;
        double xs[4], ys[4];
        corners(x0, y0, x0 + cell, y0 + cell, xs, ys);
        // Skips a cell whose rightmost corner is left of the frame, whose leftmost is past the
        // right side, whose top is below it or whose bottom is above it.
        if (xs[1] < 0 || xs[3] >= view_w || ys[0] >= view_h || ys[2] < 0) continue;
        if (shaping) fill_quad(canvas, xs, ys, colour, kPreviewFillAlpha);
        edges(xs, ys);
    }
}

}  // namespace vr
