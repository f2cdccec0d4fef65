// What the editor writes over its picture besides the controls: the message line with what lies under
// the pointer, the zoom line, the strip naming the current layer and the help overlay.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "editor/edit_mode.h"
#include "editor/text_fields.h"
#include "gamedata/rgb_canvas.h"
#include "gamedata/text_box.h"

namespace vr {

namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kOutline = 0xFFE0A040u;
// The strip takes one of these by the sign of the current layer: zero, negative, positive.
constexpr std::uint32_t kGroundStrip = 0xFF305020u, kBelowStrip = 0xFF203060u, kAboveStrip = 0xFF503050u;
// The hover line of the world is formatted into this many bytes.
constexpr std::size_t kHoverLineBytes = 256;
// The world plane the hover line reads outside areas: 8 units a paint level.
constexpr double kLevelZ = 8;
// A layer strip text is cut no shorter than this.
constexpr std::size_t kStripKeep = 8;

// Draws the frame inside the w by h rectangle: the far sides sit at x + w - 1 and y + h - 1, so x
// = 10 with w = 5 gives columns 10 and 14. An empty or negative size draws nothing, which keeps
// the far sides from landing before the near ones.
void outline(RgbCanvas& canvas, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
             std::uint32_t colour) {
    if (w <= 0 || h <= 0) return;
    canvas.draw_line(x, y, x + w - 1, y, colour);
    canvas.draw_line(x, y + h - 1, x + w - 1, y + h - 1, colour);
    canvas.draw_line(x, y, x, y + h - 1, colour);
    canvas.draw_line(x + w - 1, y, x + w - 1, y + h - 1, colour);
}

}  // namespace

// Built on the first call and kept, so the returned reference stays good and draw_help can walk
// the list twice a frame without copying it. Two entries are split over two source lines as
// adjacent literals; a comma between the halves would make them separate lines.
const std::vector<std::string>& EditMode::help_lines() {
    static const std::vector<std::string> lines = {
        "Edit mode: paint new areas on the world",
        "Left drag: use the tool.  Right / middle drag: pan.  Wheel or + -: zoom.  Arrows: pan.",
        "1-8: floor wall passage door water chasm stairs height.  B L R F E P M: brush line rect fill erase "
        "marker move",
        "[ ]: brush size, O: square / round.  , .: paint height.  PgUp / PgDn: layer (others ghosted).",
        "S: Segments (the default): drag any segment (a map or a painted area); Alt+drag with any tool.",
        "N: snap grid 512 / 256 / 128 / 64 / off (exact seam and teleporter offsets snap too; Shift: none).",
        "J: move joined pieces together.  Moving off a seam breaks it (a teleport); back on re-joins.",
        "Shift+click or a box (drag on empty ground; Shift+drag adds): select several segments.",
        "Layers panel: Reset to Voren (the original placement) or to Baseline: the selection, or all.",
        "Original map contents are never edited (painted areas are separate): nothing to revert inside a "
        "segment.",
        "Ctrl+Z / Ctrl+Y (Ctrl+Shift+Z): undo / redo (paint, areas, group moves and layers).  Ctrl+S: save.",
        "Tab: areas panel.  Y: layers panel (show / hide layers, every group and area; select, move, layer).",
        "Ctrl+arrows: nudge the selected group / area.  Ctrl+PgUp / PgDn: move it a layer up / down.",
        "Del: delete the area.  G: grid.  D: dress.",
        "Controller: left stick pointer, A paint, right stick pan, LT/RT zoom, LB/RB paint kind,",
        "  D-pad layer / brush size, X undo, Y redo, Back next tool, Start save, B back.",
        "Esc: back.  F1 or H: this help.",
    };
    return lines;
}

// Picks the first source that has something to say: a running status message, the tooltip of the
// hovered control, then what lies under the pointer. Only that last text goes through the byte
// limit at the end.
std::string EditMode::status_line_text() const {
    if (status_frames >= 1) return status_text;
    // The index is checked against the current controls before use. A control with an empty
    // tooltip falls through to the tests below.
    if (hovered_control >= 0 && static_cast<std::size_t>(hovered_control) < controls.size() &&
        !controls[static_cast<std::size_t>(hovered_control)].tooltip.empty())
        return controls[static_cast<std::size_t>(hovered_control)].tooltip;
    // Over the interface the line stays empty, so it does not describe the map hidden behind a
    // panel.
    if (over_interface(pointer_x, pointer_y)) return {};
    std::string line;
    // An area is tried before a map group, so where both lie under the pointer the area is named.
    if (const std::int32_t i = area_at(pointer_x, pointer_y); i >= 0) {
        const Area& a = doc.areas[static_cast<std::size_t>(i)];
        std::int32_t column = 0, row = 0;
        cell_under(a, pointer_x, pointer_y, column, row);
        const AreaCell* cell = a.cell_at(column, row);
        const std::int32_t marker = a.poi_at(column, row);
        // The cell pointer may be null where nothing is painted; the line then ends in "void,
        // height 0".
        line = a.name + " cell " + std::to_string(column) + "," + std::to_string(row) + ": " +
               (cell ? cell_kind_name(cell->kind) : "void") + ", height " +
               std::to_string(cell ? cell->height : 0);
        // The marker is looked up apart from the cell, so its note can also follow a void cell.
        if (marker >= 0) line += "  marker: " + a.pois[static_cast<std::size_t>(marker)].note;
    } else {
        // One screen point matches a different world point at each height, so the plane has to be
        // chosen first: paint level 3 reads at z = 24.
        double wx = 0, wy = 0;
        to_world(pointer_x, pointer_y, kLevelZ * paint_level, wx, wy);
        // A view panned far off the world still reads as numbers that 32 bits hold.
        const auto whole = [](double v) {
            using Limits = std::numeric_limits<std::int32_t>;
            // The clamp has to come before the cast, since converting a double outside the
            // integer's range is undefined. The cast drops the fraction towards zero. The 64-bit
            // result leaves room for subtracting a group offset below.
            return static_cast<std::int64_t>(
                std::clamp(v, static_cast<double>(Limits::min()), static_cast<double>(Limits::max())));
        };
        const std::int64_t x = whole(wx), y = whole(wy);
        const std::string world = "world " + std::to_string(x) + "," + std::to_string(y);
        if (const std::int32_t g = group_at(pointer_x, pointer_y); g >= 0) {
            const MapGroup& group = doc.file.layout.groups[static_cast<std::size_t>(g)];
            // Local means the world position less the group's shift: world x 1000 in a group with
            // dx 512 reads as local 488.
            line = group_label(g) + "  local " + std::to_string(x - group.dx) + "," +
                   std::to_string(y - group.dy) + "  " + world;
        } else {
            line = world;
        }
    }
    // Names from files may be long: the line keeps its first bytes, cut at a whole character.
    return utf8_prefix(line, kHoverLineBytes - 1);
}

// Negative zoom enlarges and positive zoom shrinks, each step by a factor of two: -2 gives "4:1",
// 0 gives "1:1" and 3 gives "1:8". Both suffixes can appear together.
std::string EditMode::zoom_text() {
    std::string text = zoom < 0 ? std::to_string(1L << -zoom) + ":1" : "1:" + std::to_string(1L << zoom);
    if (tiles_missing != 0) text += "  rendering";
    if (has_unsaved_changes()) text += "  unsaved";
    return text;
}

void EditMode::draw_layer_strip(RgbCanvas& canvas) const {
    if (dialog) return;
    const std::int32_t u = ui_scale;
    const Font& font = ui_font();
    // With a named layer the whole text reads like "LAYER -1 (below ground) - Crypt".
    std::string text = "LAYER " + std::to_string(current_layer) +
                       (current_layer == 0  ? " (ground)"
                        : current_layer < 0 ? " (below ground)"
                                            : " (above)");
    if (const std::string name = layer_name(current_layer); !name.empty()) text += " - " + name;
    // An open side panel ends the free width at its left edge.
    const std::int32_t right = areas_panel || layers_panel ? panel_left : view_w;
    // The strip starts at 4u, so this limit leaves 8u free before the right end. Each pass takes
    // at least four bytes off and adds two dots, so the text shrinks every time and the loop ends:
    // 23 bytes become 21. Later passes remove the earlier dots too. The size test keeps size() - 4
    // from wrapping below zero.
    while (text.size() > kStripKeep && (font.text_width(text) + 8) * u > right - 12 * u)
        text = utf8_prefix(text, text.size() - 4) + "..";
    const std::uint32_t colour = current_layer == 0  ? kGroundStrip
                                 : current_layer < 0 ? kBelowStrip
                                                     : kAboveStrip;
    // Measured after the cut, so the strip fits the final text with 4u of padding at each side and
    // 2u above and below.
    canvas.blend_rect(4 * u, work_top + 3 * u, (font.text_width(text) + 8) * u, (font.line_spacing() + 4) * u,
                      colour, 230);
    canvas.draw_text(font, 8 * u, work_top + 5 * u, text, u);
}

void EditMode::draw_help(RgbCanvas& canvas) const {
    if (!help_shown || dialog) return;
    const std::int32_t u = ui_scale;
    const Font& font = ui_font();
    const std::int32_t hl = (font.line_spacing() + 3) * u;
    std::int32_t widest = 0;
    // The 12 units are the side margins, 6 left and 6 right, which the text boxes below leave free
    // again.
    for (const std::string& line : help_lines()) widest = std::max(widest, (font.text_width(line) + 12) * u);
    const std::int32_t bw = std::min(view_w - 8 * u, widest);
    // A line wider than the view wraps; lines past the view's foot are left out.
    std::vector<std::string> lines;
    for (const std::string& line : help_lines()) {
        // Wrapping works in unscaled font units, so the scale and the margins are taken back out:
        // a box of 624 pixels at scale 2 gives 312 - 12 = 300 units.
        const std::vector<std::string> wrapped = wrap_lines(font, line, bw / u - 12);
        // A line that wraps to nothing still gets an empty row, so that a blank line keeps its
        // place.
        if (wrapped.empty()) lines.emplace_back();
        lines.insert(lines.end(), wrapped.begin(), wrapped.end());
    }
    // The 18u are 10u of padding inside the box and 4u of margin above and below it. With a view
    // height of 480, work_top 20, scale 1 and rows of 12, 442 / 12 leaves 36 rows. The lower bound
    // of 0 matters because a negative count would turn into a huge size in resize.
    const std::int32_t room = std::max((view_h - work_top - 18 * u) / std::max(hl, 1), 0);
    if (static_cast<std::int32_t>(lines.size()) > room) lines.resize(static_cast<std::size_t>(room));
    const std::int32_t bh = static_cast<std::int32_t>(lines.size()) * hl + 10 * u;
    const std::int32_t left = (view_w - bw) / 2;
    // Centred in the whole view, but pushed down when that would cover the bar above work_top. The
    // row limit has already left room for this, so the box still ends 4u above the foot.
    const std::int32_t top = std::max((view_h - bh) / 2, work_top + 4 * u);
    canvas.blend_rect(left, top, bw, bh, kBlack, 215);
    outline(canvas, left, top, bw, bh, kOutline);
    for (std::size_t i = 0; i < lines.size(); ++i)
        draw_text_box(canvas, font, lines[i],
                      {left + 6 * u, top + 5 * u + static_cast<std::int32_t>(i) * hl, bw - 12 * u, font.height() * u,
                       TextAlign::left, TextFit::ellipsis},
                      u);
}

}  // namespace vr
