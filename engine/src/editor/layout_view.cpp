// The layout view: the snap grid, the map groups' outlines and labels, and the box selection.
#include "editor/layout_view.h"

#include <algorithm>
#include <cmath>

#include "editor/area_drawing.h"
#include "editor/edit_mode.h"
#include "gamedata/font.h"
#include "gamedata/rgb_canvas.h"
#include "gamedata/text_box.h"

namespace vr {

namespace {

constexpr std::uint32_t kGridColour = 0xFF8080A0u;
// An upper bound on the grid steps across both directions; a view that needs more gets no grid at
// all rather than part of one.
constexpr std::int32_t kMaxGridLines = 600;
// Compared with half a snap step on the canvas: a snap of 64 at zoom 2 gives 64 * 0.25 * 0.5 = 8
// and is drawn, at zoom 3 it gives 4 and is not.
constexpr double kMinGridPixels = 8;
// World units along one side of a chunk; footprints count in chunks, outlines are drawn in world
// units.
constexpr std::int32_t kChunk = 512;
constexpr double kCullMargin = 50;
constexpr std::size_t kMaxLabel = 46;
constexpr std::uint32_t kBoxColour = 0xFF60FFFFu;

}  // namespace

// A plain text search in the raw extra keys, so only this exact spelling counts; a blank after the
// colon would not match.
bool group_unplaced(const MapGroup& group) { return group.extra.find("\"unplaced\":true") != std::string::npos; }

// The first matching line wins, so the order is the precedence. Selection shows on every layer,
// while hover and overlap take their own colours only on the current one (dl 0).
OutlineStyle outline_style(const GroupViewState& s) {
    const bool on = s.dl == 0;
    if (s.selected) return {0xFFFFE060u, 255, OutlineLine::double_line};
    if (s.hovered && on) return {0xFF60FFFFu, 255, OutlineLine::double_line};
    if (s.overlapping && on) return {0xFFFF4040u, 230, OutlineLine::double_line};
    // Off the current layer hovering only raises the alpha from 150 to 255; colour and dashes
    // still tell below from above.
    if (s.dl < 0) return {0xFF60A0FFu, s.hovered ? 255 : 150, OutlineLine::dashed};
    if (s.dl > 0) return {0xFF80FFB0u, s.hovered ? 255 : 150, OutlineLine::dashed};
    if (s.unplaced) return {0xFFFF9050u, 120, OutlineLine::single};
    return {0xFFE8E8F0u, 120, OutlineLine::single};
}

// Each prefix goes in front of the text built so far, so the last one added is read first: a
// hovered, overlapping group "A" on the current layer becomes "Drag to move: OVERLAP: A".
std::string group_view_label(const std::string& label, const GroupViewState& s) {
    const bool on = s.dl == 0;
    std::string text = label;
    if (s.overlapping && on) text = "OVERLAP: " + text;
    if (s.hovered && on) text = "Drag to move: " + text;
    if (s.dl < 0) text = "BELOW (layer " + std::to_string(s.layer) + "): " + text;
    if (s.dl > 0) text = "ABOVE (layer " + std::to_string(s.layer) + "): " + text;
    // A label that already says "(unplaced)" is not marked a second time.
    if (on && s.unplaced && text.find("(unplaced)") == std::string::npos) text = "UNPLACED: " + text;
    if (text.size() > kMaxLabel) text = text.substr(0, kMaxLabel - 2) + "..";
    return text;
}

// The two low bits are zero for multiples of four on both sides of zero: -4 gives 90, -3 gives 45.
std::int32_t grid_line_alpha(std::int64_t index) { return (index & 3) == 0 ? 90 : 45; }

// Finds the world rectangle that covers the canvas and draws a line at every multiple of snap
// inside it.
void EditMode::draw_snap_grid(RgbCanvas& canvas) const {
    // The snap test also protects the divisions by snap below.
    if (!show_grid || snap <= 0 || (tool != tool_segments && tool != tool_move)) return;
    if (snap * std::ldexp(1.0, -zoom) * 0.5 < kMinGridPixels) return;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    const double cx[4] = {0, double(view_w), 0, double(view_w)}, cy[4] = {0, 0, double(view_h), double(view_h)};
    // All four canvas corners are taken to the ground plane, because any of them may hold an
    // extreme of the world rectangle.
    for (int k = 0; k < 4; ++k) {
        double x = 0, y = 0;
        to_world(cx[k], cy[k], 0, x, y);
        // The first corner seeds the extremes; otherwise the initial zeros would pull the world
        // origin into every rectangle.
        xmin = k ? std::min(xmin, x) : x;
        xmax = k ? std::max(xmax, x) : x;
        ymin = k ? std::min(ymin, y) : y;
        ymax = k ? std::max(ymax, y) : y;
    }
    // Rounding outwards keeps lines at the edges, below zero too: xmin -100 with snap 64 gives
    // index -2, the line at -128, where a bare cast would give -1.
    const std::int64_t i0 = static_cast<std::int64_t>(std::floor(xmin / snap));
    const std::int64_t i1 = static_cast<std::int64_t>(std::ceil(xmax / snap));
    const std::int64_t j0 = static_cast<std::int64_t>(std::floor(ymin / snap));
    const std::int64_t j1 = static_cast<std::int64_t>(std::ceil(ymax / snap));
    // Checked before the loops, which would otherwise run over a huge range in a wide view with a
    // small snap.
    if ((i1 - i0) + (j1 - j0) > kMaxGridLines) return;
    const auto line = [&](double x0, double y0, double x1, double y1, std::int32_t alpha) {
        double sx0 = 0, sy0 = 0, sx1 = 0, sy1 = 0;
        to_screen(x0, y0, 0, sx0, sy0);
        to_screen(x1, y1, 0, sx1, sy1);
        blend_line(canvas, kGridColour, alpha, sx0, sy0, sx1, sy1);
    };
    for (std::int64_t i = i0; i <= i1; ++i) line(double(snap) * i, ymin, double(snap) * i, ymax, grid_line_alpha(i));
    for (std::int64_t j = j0; j <= j1; ++j) line(xmin, double(snap) * j, xmax, double(snap) * j, grid_line_alpha(j));
}

// Draws the grid first so that the outlines lie over it. Labels are only appended to the list
// here; draw_view_labels decides which of them find room.
void EditMode::draw_groups(RgbCanvas& canvas, std::vector<ViewLabel>& labels) const {
    draw_snap_grid(canvas);
    const std::vector<MapGroup>& groups = doc.file.layout.groups;
    const std::set<std::int32_t>& overlapping = overlapping_groups();
    const std::int32_t u = ui_scale;
    const Font& font = ui_font();
    const std::int32_t lh = font.line_spacing();
    for (std::size_t k = 0; k < groups.size(); ++k) {
        const MapGroup& group = groups[k];
        const std::int32_t index = static_cast<std::int32_t>(k);
        std::int32_t dx = 0, dy = 0, layer = 0;
        // The group's offset and layer as shown; everything below, including the hidden-layer
        // test, uses these values.
        group_spot(k, dx, dy, layer);
        if (hidden_layers.count(layer)) continue;
        bool any = false;
        std::int64_t x_lo = 0, y_lo = 0, x_hi = 0, y_hi = 0;
        for (const std::uint32_t map : group.maps) {
            const MapFootprint* fp = footprint_of(map);
            // Maps without a footprint or without chunks add nothing to the box, and a group made
            // only of such maps is skipped after the loop.
            if (!fp || fp->chunk_count <= 0) continue;
            const std::int64_t lo_x = std::int64_t{fp->min_cx} * kChunk, lo_y = std::int64_t{fp->min_cy} * kChunk;
            // The highest chunk number is inclusive, so one more chunk is added: chunks 2 to 3
            // span 1024 to 2048. The widening comes before the multiplication to keep it from
            // overflowing 32 bits.
            const std::int64_t hi_x = std::int64_t{fp->max_cx} * kChunk + kChunk;
            const std::int64_t hi_y = std::int64_t{fp->max_cy} * kChunk + kChunk;
            x_lo = any ? std::min(x_lo, lo_x) : lo_x;
            y_lo = any ? std::min(y_lo, lo_y) : lo_y;
            x_hi = any ? std::max(x_hi, hi_x) : hi_x;
            y_hi = any ? std::max(y_hi, hi_y) : hi_y;
            any = true;
        }
        if (!any) continue;
        // The corners run around the rectangle, so neighbours share an edge and 0 and 2 lie
        // opposite each other. The culling, the edge loop and the label's centre all depend on
        // this order.
        const double wx[4] = {double(x_lo + dx), double(x_hi + dx), double(x_hi + dx), double(x_lo + dx)};
        const double wy[4] = {double(y_lo + dy), double(y_lo + dy), double(y_hi + dy), double(y_hi + dy)};
        double qx[4], qy[4];
        for (int c = 0; c < 4; ++c) to_screen(wx[c], wy[c], 0, qx[c], qy[c]);
        // Takes corner 1 as the rightmost on the canvas, 3 as the leftmost, 0 as the top and 2 as
        // the bottom; a change to the projection or the corner order must change this test too.
        if (qx[1] < -kCullMargin || qx[3] > view_w + kCullMargin || qy[0] > view_h + kCullMargin ||
            qy[2] < -kCullMargin)
            continue;
        GroupViewState state;
        state.selected = index == selected_group || extra_selection.count(index);
        state.hovered = index == hover_group && drag == DragMode::none;
        state.dl = layer - current_layer;
        state.layer = layer;
        state.overlapping = overlapping.count(index) != 0;
        state.unplaced = group_unplaced(group);
        const OutlineStyle style = outline_style(state);
        for (int e = 0; e < 4; ++e) {
            const double x0 = qx[e], y0 = qy[e], x1 = qx[(e + 1) % 4], y1 = qy[(e + 1) % 4];
            if (style.line == OutlineLine::dashed) {
                const double len = std::hypot(x1 - x0, y1 - y0);
                // Cuts the edge into pieces of about 6 * u pixels and draws every other one: 60
                // pixels at u 1 give 10 pieces, 5 of them drawn. The minimum of 1 keeps a very
                // short edge visible and the division by n valid.
                const std::int64_t n = std::max<std::int64_t>(1, static_cast<std::int64_t>(len / (6.0 * u)));
                for (std::int64_t p = 0; p < n; p += 2) {
                    const double a = double(p) / n, b = double(p + 1) / n;
                    blend_line(canvas, style.colour, style.alpha, x0 + (x1 - x0) * a, y0 + (y1 - y0) * a,
                               x0 + (x1 - x0) * b, y0 + (y1 - y0) * b);
                }
                continue;
            }
            blend_line(canvas, style.colour, style.alpha, x0, y0, x1, y1);
            // The same edge again one pixel lower makes the outline look thicker.
            if (style.line == OutlineLine::double_line)
                blend_line(canvas, style.colour, style.alpha, x0, y0 + 1, x1, y1 + 1);
        }
        // Below zoom 8 the current layer and its direct neighbours are labelled, at zoom 8 only
        // the current layer, beyond that none; selected and hovered groups are labelled at any
        // zoom.
        const bool near = zoom <= 8 && std::abs(state.dl) <= 1 && (zoom < 8 || state.dl == 0);
        if (!state.selected && !state.hovered && !near) continue;
        ViewLabel label;
        label.text = group_view_label(group.label, state);
        // The 6 is the 3-unit margin on each side that draw_view_labels leaves around the text.
        label.w = (font.text_width(label.text) + 6) * u;
        label.h = (lh + 3) * u;
        // Shrinks the layer shift once the view is far out: 1 up to zoom 6, 0.5 at zoom 7, 0.25 at
        // zoom 8.
        const double f = std::min(std::ldexp(1.0, -zoom) * 64, 1.0);
        // Labels of lower layers move down and those of higher layers up, so groups stacked on one
        // spot do not share a label position.
        const std::int32_t s = state.dl < 0 ? 10 : state.dl > 0 ? -10 : 0;
        label.x = static_cast<std::int32_t>((qx[0] + qx[2]) / 2) - label.w / 2;
        label.y = static_cast<std::int32_t>((qy[1] + qy[3]) / 2 + s * u * f) - label.h / 2;
        label.colour = state.dl == 0 ? 0xFF000000u : state.dl < 0 ? 0xFF102040u : 0xFF103020u;
        label.alpha = state.dl == 0 ? 150 : 190;
        label.rank = state.selected ? 0 : state.hovered ? 1 : 2;
        labels.push_back(std::move(label));
    }
}

void EditMode::draw_view_labels(RgbCanvas& canvas, std::vector<ViewLabel>& labels) const {
    // The selected and hovered ones name themselves first; a label that would lie on one already
    // placed moves a line or two down or up, and is left out when that does not free it; one at the
    // canvas's edge is pushed inside it.
    std::stable_sort(labels.begin(), labels.end(),
                     [](const ViewLabel& a, const ViewLabel& b) { return a.rank < b.rank; });
    const Font& font = ui_font();
    const std::int32_t u = ui_scale;
    // Points into labels, which must not grow or be reordered while the loop runs.
    std::vector<const ViewLabel*> placed;
    for (ViewLabel& l : labels) {
        // Tested before the clamping, which would otherwise drag labels from far outside onto the
        // canvas's edge.
        if (l.x + l.w <= 0 || l.x >= canvas.width() || l.y + l.h <= 0 || l.y >= canvas.height()) continue;
        // The max with 0 keeps the upper bound from falling below the lower one when the label is
        // wider than the canvas, which std::clamp does not allow.
        l.x = std::clamp(l.x, 0, std::max(canvas.width() - l.w, 0));
        const std::int32_t wanted_y = l.y;
        bool free = false;
        // Each try starts from the wanted position: y 100 with height 20 tries 100, 120, 80, 140
        // and 60.
        for (const std::int32_t shift : {0, 1, -1, 2, -2}) {
            l.y = std::clamp(wanted_y + shift * l.h, 0, std::max(canvas.height() - l.h, 0));
            free = std::none_of(placed.begin(), placed.end(), [&](const ViewLabel* p) {
                // Strict comparisons, so boxes that merely touch do not count as overlapping.
                return l.x < p->x + p->w && p->x < l.x + l.w && l.y < p->y + p->h && p->y < l.y + l.h;
            });
            if (free) break;
        }
        if (!free) continue;
        placed.push_back(&l);
        if (l.alpha > 0) canvas.blend_rect(l.x, l.y, l.w, l.h, l.colour, l.alpha);
        draw_text_box(canvas, font, l.text,
                      {l.x + 3 * u, l.y + u, l.w - 6 * u, font.height() * u, TextAlign::left, TextFit::ellipsis}, u);
    }
}

// The two stored corners may lie either way round, so they are sorted first; blend_rect then gets
// no negative size.
void EditMode::draw_select_box(RgbCanvas& canvas) const {
    const double left = std::min(box_x0, box_x1), right = std::max(box_x0, box_x1);
    const double top = std::min(box_y0, box_y1), bottom = std::max(box_y0, box_y1);
    // The size is taken between truncated edges, not from a truncated difference, so the fill ends
    // at the border line: 10.6 to 20.4 fills 10 pixels from 10, not 9.
    const std::int32_t l = static_cast<std::int32_t>(left), t = static_cast<std::int32_t>(top);
    canvas.blend_rect(l, t, static_cast<std::int32_t>(right) - l, static_cast<std::int32_t>(bottom) - t, kBoxColour,
                      40);
    blend_line(canvas, kBoxColour, 255, left, top, right, top);
    blend_line(canvas, kBoxColour, 255, right, top, right, bottom);
    blend_line(canvas, kBoxColour, 255, right, bottom, left, bottom);
    blend_line(canvas, kBoxColour, 255, left, bottom, left, top);
}

}  // namespace vr
