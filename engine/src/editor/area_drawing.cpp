// Painted areas drawn over the backdrop as isometric blocks: cells at their heights, raised walls on
// the current layer, outlines, labels and marker pins; the neighbouring layers' areas as ghosts.
#include "editor/area_drawing.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "editor/area_paint.h"
#include "editor/edit_mode.h"
#include "gamedata/rgb_canvas.h"

namespace vr {

namespace {

constexpr std::int32_t kMaxLinePoints = 8000;
// In world units, added to the height of '#' cells on the current layer so that walls stand above
// a floor of the same level.
constexpr std::int32_t kWallLift = 32;
constexpr std::uint32_t kSelectedOutline = 0xFFFFE060u;
constexpr std::uint32_t kOutline = 0xFF8890A0u;
constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kDoorMark = 0xFF3A2010u;
constexpr std::uint32_t kStem = 0xFF202020u;
constexpr std::uint32_t kPinHead = 0xFFD02828u;
constexpr std::uint32_t kGhostBelow = 0xFF60A0FFu;
constexpr std::uint32_t kGhostAbove = 0xFFA0FFE0u;
constexpr std::uint32_t kGridColour = 0xFFB0C0D0u;
// A note of 29 characters or more is cut to 26 plus "..", which makes 28, the length of the
// longest note left whole.
constexpr std::size_t kLongNote = 29;
constexpr std::size_t kShortNote = 26;
// Limits the grid's work: a span of 400 cells in one direction means at most 401 lines.
constexpr std::int64_t kMaxGridCells = 400;
// Screen positions beyond this are far off any frame; they are not drawn rather than overflowed.
constexpr double kFarAway = 1.0e9;

// The four projected corners of a box: top, right, bottom, left.
struct Corners {
    // The corners go round the box, so that each one and the next form an edge; outline and
    // fill_quad depend on this order.
    double x[4] = {};
    double y[4] = {};
};

std::int32_t trunc32(double v) {
    // Clamped first because casting a double outside the integer's range is undefined. The limit
    // of 1e9 also leaves room below the 32-bit maximum for the label offsets added afterwards.
    return static_cast<std::int32_t>(std::clamp(v, -kFarAway, kFarAway));
}

// Mixes each channel by alpha / 255: colour 200 over 100 at alpha 128 gives (25600 + 12700) / 255
// = 150. The alpha must lie in 0 to 255, or 255 - a would wrap; blend_pixel_at sees to that. The
// result is opaque.
std::uint32_t blend_channelwise(std::uint32_t colour, std::uint32_t old, std::int32_t alpha) {
    std::uint32_t out = 0xFF000000u;
    const std::uint32_t a = static_cast<std::uint32_t>(alpha);
    for (const int shift : {16, 8, 0}) {
        const std::uint32_t c = colour >> shift & 0xFF, o = old >> shift & 0xFF;
        out |= ((a * c + (255 - a) * o) / 255) << shift;
    }
    return out;
}

}  // namespace

void blend_pixel_at(RgbCanvas& canvas, std::int64_t x, std::int64_t y, std::uint32_t colour, std::int32_t alpha) {
    // The clipping for fill_quad, blend_line and the pin heads ends here, so they may pass
    // positions outside the canvas. The coordinates stay 64 bits wide until they are known to be
    // inside.
    if (x < 0 || y < 0 || x >= canvas.width() || y >= canvas.height() || alpha <= 0) return;
    std::uint32_t& p = canvas.pixels()[static_cast<std::size_t>(y * canvas.width() + x)];
    p = alpha >= 255 ? (colour | 0xFF000000u) : blend_channelwise(colour, p, alpha);
}

// Fills row by row, taking one span between the outermost edge crossings. The quad must therefore
// be convex with its corners in order round the edge; either direction works.
void fill_quad(RgbCanvas& canvas, const double xs[4], const double ys[4], std::uint32_t colour, std::int32_t alpha) {
    const double ymin = std::min({ys[0], ys[1], ys[2], ys[3]});
    const double ymax = std::max({ys[0], ys[1], ys[2], ys[3]});
    // Written as a negated test so that a limit that is not a number fails too. It also keeps the
    // casts to integers below in range.
    if (!(ymin > -kFarAway && ymax < kFarAway)) return;
    const std::int64_t h = canvas.height(), w = canvas.width();
    // A row belongs to the quad when its centre, row + 0.5, lies within it: from 10.2 to 12.6
    // these are ceil(9.7) = 10 to floor(12.1) = 12.
    std::int64_t first = std::max<std::int64_t>(static_cast<std::int64_t>(std::ceil(ymin - 0.5)), 0);
    std::int64_t last = std::min<std::int64_t>(static_cast<std::int64_t>(std::floor(ymax - 0.5)), h - 1);
    if (first > last) {
        if (ymax - ymin >= 1 || ymin < 0 || ymin >= static_cast<double>(h)) return;
        first = last = static_cast<std::int64_t>(std::floor(ymin));
    }
    for (std::int64_t row = first; row <= last; ++row) {
        const double yc = static_cast<double>(row) + 0.5;
        // An empty span to begin with: a row that no edge crosses keeps the low end above the high
        // end and is skipped below.
        double xlo = std::numeric_limits<double>::infinity(), xhi = -xlo;
        for (int e = 0; e < 4; ++e) {
            const double x0 = xs[e], y0 = ys[e], x1 = xs[(e + 1) % 4], y1 = ys[(e + 1) % 4];
            // An edge lying exactly on the centre line gives both its ends, as the interpolation
            // below would divide by zero for it.
            if (y0 == yc && y1 == yc) {
                xlo = std::min({xlo, x0, x1});
                xhi = std::max({xhi, x0, x1});
            } else if (y0 != y1 && ((y0 <= yc && yc <= y1) || (y1 <= yc && yc <= y0))) {
                // For an edge from (0, 0) to (8, 4) and a centre at 1.5 this gives 1.5 * 8 / 4 =
                // 3. A corner on the centre line is found by both its edges, which does not change
                // the minimum or maximum.
                const double x = x0 + (yc - y0) * (x1 - x0) / (y1 - y0);
                xlo = std::min(xlo, x);
                xhi = std::max(xhi, x);
            }
        }
        if (!(xlo <= xhi && xlo > -kFarAway && xhi < kFarAway)) continue;
        std::int64_t c0 = std::max<std::int64_t>(static_cast<std::int64_t>(std::ceil(xlo - 0.5)), 0);
        std::int64_t c1 = std::min<std::int64_t>(static_cast<std::int64_t>(std::floor(xhi - 0.5)), w - 1);
        // A span that falls between two pixel centres still gets one pixel: 10.6 to 11.3 gives c0
        // = 11 and c1 = 10, so column 10 is drawn. Without this, narrow tips and slivers would
        // have holes.
        if (c0 > c1) {
            if (xlo < 0 || xlo >= static_cast<double>(w)) continue;
            c0 = c1 = static_cast<std::int64_t>(std::floor(xlo));
        }
        for (std::int64_t col = c0; col <= c1; ++col) blend_pixel_at(canvas, col, row, colour, alpha);
    }
}

void blend_line(RgbCanvas& canvas, std::uint32_t colour, std::int32_t alpha, double fx0, double fy0, double fx1,
                double fy1) {
    // Rejects infinite and undefined ends as well as distant ones before they are cast to
    // integers.
    for (const double v : {fx0, fy0, fx1, fy1})
        if (!(std::fabs(v) < kFarAway)) return;
    // Rounded down, not towards zero, so that -0.5 lands on pixel -1 and not on the visible pixel
    // 0.
    const std::int64_t x0 = static_cast<std::int64_t>(std::floor(fx0)), y0 = static_cast<std::int64_t>(std::floor(fy0));
    const std::int64_t x1 = static_cast<std::int64_t>(std::floor(fx1));
    const std::int64_t y1 = static_cast<std::int64_t>(std::floor(fy1));
    const std::int64_t w = canvas.width(), h = canvas.height();
    // Skips a line only when both ends lie beyond the same side. Other lines may cross the canvas,
    // so they are walked and clipped pixel by pixel.
    if ((x0 < 0 && x1 < 0) || (x0 >= w && x1 >= w) || (y0 < 0 && y1 < 0) || (y0 >= h && y1 >= h)) return;
    walk_line(x0, y0, x1, y1, kMaxLinePoints,
              [&](std::int64_t x, std::int64_t y) { blend_pixel_at(canvas, x, y, colour, alpha); });
}

std::string marker_label(const AreaPoi& p) {
    // A marker without a note is labelled by its id. The tags are added after the cut, so they are
    // shown in full.
    std::string text = p.note.empty() ? p.id : p.note;
    if (text.size() >= kLongNote) text = text.substr(0, kShortNote) + "..";
    if (!p.tags.empty()) text += " [" + join_tags(p.tags) + "]";
    return text;
}

std::string join_tags(const std::vector<std::string>& texts) {
    std::string out;
    for (std::size_t i = 0; i < texts.size(); ++i) out += (i ? ", " : "") + texts[i];
    return out;
}

std::uint32_t kind_colour(char kind) {
    switch (kind) {
    case '#': return 0xFF76665Au;
    case '+': return 0xFFD06A2Cu;
    case '.': return 0xFFC8B48Cu;
    case '/': return 0xFFE6D8A0u;
    case '=': return 0xFFA8A858u;
    case '^': return 0xFF9070C0u;
    case 'x': return 0xFF24202Cu;
    case '~': return 0xFF3478C8u;
    default: return 0xFF808080u;
    }
}

// Scales the colour channels and keeps the alpha: a channel of 200 at 62 percent becomes 124. The
// percentage must not exceed 100, or a bright channel would spill into its neighbour.
std::uint32_t scale_colour(std::uint32_t colour, std::uint32_t percent) {
    std::uint32_t out = colour & 0xFF000000u;
    for (const int shift : {16, 8, 0}) out |= ((colour >> shift & 0xFF) * percent / 100) << shift;
    return out;
}

namespace {

// The projected corners of the world box (x0, y0)-(x1, y1) at height z.
template <typename View>
Corners project_box(const View& view, double x0, double y0, double x1, double y1, double z) {
    Corners k;
    // The corner order is fixed here: top, right, bottom, left. Callers pick single corners by
    // index for culling, side faces and labels.
    view.to_screen(x0, y0, z, k.x[0], k.y[0]);
    view.to_screen(x1, y0, z, k.x[1], k.y[1]);
    view.to_screen(x1, y1, z, k.x[2], k.y[2]);
    view.to_screen(x0, y1, z, k.x[3], k.y[3]);
    return k;
}

// The parameter down shifts the whole outline by that many screen pixels, for a second pass beside
// the first.
void outline(RgbCanvas& canvas, const Corners& k, std::uint32_t colour, std::int32_t alpha, double down = 0) {
    for (int e = 0; e < 4; ++e) {
        const int n = (e + 1) % 4;
        blend_line(canvas, colour, alpha, k.x[e], k.y[e] + down, k.x[n], k.y[n] + down);
    }
}

}  // namespace

void EditMode::draw_areas(RgbCanvas& canvas) const {
    std::vector<ViewLabel> labels;
    draw_areas(canvas, labels);
    // Drawn last, so that no area or marker covers a label.
    draw_view_labels(canvas, labels);
}

// Paints cells, outlines and markers at once but only collects the labels; the caller has to draw
// them afterwards.
void EditMode::draw_areas(RgbCanvas& canvas, std::vector<ViewLabel>& labels) const {
    const Font& font = ui_font();
    const std::int32_t u = ui_scale, lh = font.line_spacing();
    // From the lower layer to the upper, so that the current layer covers the one below and the
    // one above lies over both.
    for (const std::int32_t layer : {current_layer - 1, current_layer, current_layer + 1}) {
        if (hidden_layers.count(layer)) continue;
        for (const Area& a : doc.areas) {
            if (a.layer != layer) continue;
            const bool current = layer == current_layer;
            std::int32_t c0 = 0, r0 = 0, c1 = 0, r1 = 0;
            // An area with no cells or markers still gets a box, over column 0, row 0; bounds has
            // left its inverted limits in the variables, so they are reset.
            if (!a.bounds(c0, r0, c1, r1)) c0 = r0 = c1 = r1 = 0;
            // Computed in doubles because column times cell edge can exceed 32 bits. The + 1 takes
            // the box to the far edge of the last column and row.
            const Corners box =
                project_box(*this, static_cast<double>(c0) * a.cell + a.origin.x, static_cast<double>(r0) * a.cell + a.origin.y,
                            (static_cast<double>(c1) + 1) * a.cell + a.origin.x, (static_cast<double>(r1) + 1) * a.cell + a.origin.y, a.base_z);
            const std::string name = a.name.empty() ? a.id : a.name;
            // A dressed area shows the preview's items in place of its cells.
            const bool dressed = current && dresser_preview && dresser_preview->area_id == a.id;
            // The layer above gets the lowest alpha, 80, so that it does not hide the layer being
            // edited. A dressed area skips only its cells and keeps its outline, label and
            // markers.
            if (!dressed) draw_area_cells(canvas, a, current ? 215 : layer < current_layer ? 165 : 80, current ? 200 : 80);
            if (!current) {
                const bool below = layer < current_layer;
                outline(canvas, box, below ? kGhostBelow : kGhostAbove, 230);
                // A fainter second pass one pixel lower thickens the line.
                outline(canvas, box, below ? kGhostBelow : kGhostAbove, 140, 1);
                ViewLabel label;
                label.text = name + (below ? " (layer below)" : " (layer above)");
                const std::int32_t tw = font.text_width(label.text);
                // Centres the label under the bottom corner: with a text width of 40 and a scale
                // of 2 the label is 92 wide and starts 40 + 6 = 46 to the left.
                label.x = trunc32(box.x[2]) + (tw / -2) * u - 3 * u;
                label.y = trunc32(box.y[2]) + u;
                label.w = (tw + 6) * u;
                label.h = (lh + 3) * u;
                labels.push_back(std::move(label));
                // Areas on neighbouring layers end here, without selection colours or markers.
                continue;
            }
            const bool selected = a.id == selected_area;
            outline(canvas, box, selected ? kSelectedOutline : kOutline, selected ? 255 : 150);
            ViewLabel label;
            label.text = name + " (" + a.theme + ")";
            label.w = (font.text_width(label.text) + 6) * u;
            label.h = (lh + 3) * u;
            label.x = trunc32(box.x[0]) - label.w / 2;
            // The label is (lh + 3) * u high, so this leaves a gap of 3 * u between it and the top
            // corner.
            label.y = trunc32(box.y[0]) - (lh + 6) * u;
            label.colour = kBlack;
            label.alpha = selected ? 200 : 130;
            label.rank = selected ? 0 : 1;
            labels.push_back(std::move(label));
            for (const AreaPoi& p : a.pois) draw_marker(canvas, a, p);
        }
    }
}

void EditMode::draw_area_cells(RgbCanvas& canvas, const Area& a, std::int32_t layer_alpha,
                               std::int32_t edge_alpha) const {
    const bool current = a.layer == current_layer;
    const Font& font = ui_font();
    const std::int32_t u = ui_scale;
    const double px = std::ldexp(1.0, -zoom);
    // Decides how much detail is drawn. With an edge of 128 it is 32 at zoom 1, 16 at zoom 2, 8 at
    // zoom 3 and 4 at zoom 4, so height digits show up to zoom 1, cell outlines up to 2 and
    // entrance marks up to 3.
    const double cw = px * a.cell * 0.5;
    // Painter's order: back to front along the diagonals, low before high.
    using Entry = std::pair<const Area::CellKey, AreaCell>;
    // Points at the map's own entries to sort them without copying. The key in Entry has to be
    // const to match the map's value type.
    std::vector<const Entry*> order;
    order.reserve(a.cells.size());
    for (const Entry& entry : a.cells) order.push_back(&entry);
    // Cells with the same row + column share a diagonal, such as (0, 2), (1, 1) and (2, 0); a
    // larger sum is nearer the viewer and must be painted later to cover what lies behind. The
    // sums are 64 bits wide so that extreme positions do not overflow.
    std::stable_sort(order.begin(), order.end(), [](const Entry* l, const Entry* r) {
        const std::int64_t ls = std::int64_t{l->first.first} + l->first.second;
        const std::int64_t rs = std::int64_t{r->first.first} + r->first.second;
        return ls != rs ? ls < rs : l->second.height < r->second.height;
    });
    for (const Entry* entry : order) {
        const std::int32_t row = entry->first.first, column = entry->first.second;
        const AreaCell& c = entry->second;
        std::uint32_t colour = kind_colour(c.kind);
        // A cell with a theme of its own is darkened slightly, which sets it apart from cells
        // using the area's theme.
        if (!c.theme.empty()) colour = scale_colour(colour, 88);
        const double x0 = static_cast<double>(column) * a.cell + a.origin.x, y0 = static_cast<double>(row) * a.cell + a.origin.y;
        // Level 3 with a level height of 8 and base 0 gives 24; a wall on the current layer gives
        // 24 + 32 = 56.
        const double z = static_cast<double>(c.height) * a.level_z + a.base_z + (c.kind == '#' && current ? kWallLift : 0);
        const Corners k = project_box(*this, x0, y0, x0 + a.cell, y0 + a.cell, z);
        // Skips a cell whose top face is out of view, testing right, left, top and bottom corner
        // against the opposite sides of the view. The margin at the lower side grows with the
        // scale.
        if (k.x[1] < -8 || k.x[3] > view_w + 8 || k.y[0] > view_h + 8 + 64 * px || k.y[2] < -8) continue;
        if (current && z > 0) {
            // The side faces reach down to height 0: z = 56 at zoom 1 drops 28 pixels. Cells at or
            // below 0, and those on other layers, are drawn as flat tops.
            const double drop = z * px;
            const double lx[4] = {k.x[3], k.x[2], k.x[2], k.x[3]};
            const double ly[4] = {k.y[3], k.y[2], k.y[2] + drop, k.y[3] + drop};
            // The left face is shaded to 62 percent and the right one to 45, so that the three
            // visible faces can be told apart.
            fill_quad(canvas, lx, ly, scale_colour(colour, 62), layer_alpha);
            const double rx[4] = {k.x[2], k.x[1], k.x[1], k.x[2]};
            const double ry[4] = {k.y[2], k.y[1], k.y[1] + drop, k.y[2] + drop};
            fill_quad(canvas, rx, ry, scale_colour(colour, 45), layer_alpha);
        }
        fill_quad(canvas, k.x, k.y, colour, layer_alpha);
        if (cw >= 10) outline(canvas, k, scale_colour(colour, 55), edge_alpha);
        if (!current) continue;
        const std::int32_t cx = trunc32((k.x[0] + k.x[2]) * 0.5), cy = trunc32((k.y[0] + k.y[2]) * 0.5);
        // A mark of 3 by 6 pixels around the middle of the top face. Its size does not follow the
        // zoom.
        if (cw >= 8 && c.kind == '+') canvas.blend_rect(cx - 1, cy - 3, 3, 6, kDoorMark, 255);
        // Level 0 gets no digit, so at this scale a cell without one lies at level 0.
        if (cw >= 26 && c.height != 0)
            canvas.draw_text(font, cx - 2 * u, cy - 4 * u, std::string(1, height_digit(c.height)), u);
    }
}

void EditMode::draw_marker(RgbCanvas& canvas, const Area& a, const AreaPoi& p) const {
    const Font& font = ui_font();
    const std::int32_t u = ui_scale, lh = font.line_spacing();
    const AreaCell* under = a.cell_at(p.x, p.y);
    // A marker may stand on void, where there is no cell to ask; it then stands at level 0.
    const double hz = (under ? static_cast<double>(under->height) * a.level_z : 0.0) + a.base_z;
    double sx = 0, sy = 0;
    // The half cell puts the pin in the middle of its cell and also makes the arithmetic run in
    // doubles.
    to_screen((p.x + 0.5) * a.cell + a.origin.x, (p.y + 0.5) * a.cell + a.origin.y, hz, sx, sy);
    // The margins are wide because the head and label reach beyond the foot of the pin, which is
    // the point tested.
    if (sx < -100 || sx > view_w + 100 || sy < -40 || sy > view_h + 40) return;
    // Two neighbouring pixel columns make a stem two pixels wide, rising 9 * u to the centre of
    // the head.
    for (const double stem_x : {std::floor(sx), std::floor(sx + 1)})
        blend_line(canvas, kStem, 255, stem_x, std::floor(sy), stem_x, std::floor(sy - 9 * u));
    const std::int64_t hx = trunc32(sx), hy = std::int64_t{trunc32(sy)} - 9 * u;
    const std::int64_t rim = 3 * u + 1, inner = 3 * u;
    for (std::int64_t dy = -rim; dy <= rim; ++dy)
        for (std::int64_t dx = -rim; dx <= rim; ++dx) {
            // Squared distances avoid a root. At scale 1 the radii are 4 and 3: offset (3, 1)
            // gives 10, between 9 and 16, and is rim, while (2, 2) gives 8 and is head.
            const std::int64_t d2 = dx * dx + dy * dy;
            if (d2 <= rim * rim)
                blend_pixel_at(canvas, hx + dx, hy + dy, d2 > inner * inner ? kSelectedOutline : kPinHead, 255);
        }
    // A larger zoom value means a smaller picture; beyond 4 the pins stay but their texts are left
    // out.
    if (zoom > 4) return;
    const std::string text = marker_label(p);
    const std::int32_t left = trunc32(sx) + 3 * u + 3;
    // Centres the text box on the pin's head, 9 * u above the foot: a line height of 10 at scale 1
    // gives a box 13 high that starts 7 above the head's centre.
    const std::int32_t top = trunc32(sy) + (-(lh / 2) - 2) * u - 9 * u;
    canvas.blend_rect(left, top, (font.text_width(text) + 6) * u, (lh + 3) * u, kBlack, 170);
    canvas.draw_text(font, left + 3 * u, top + u, text, u);
}

void EditMode::draw_cell_grid(RgbCanvas& canvas) const {
    if (!show_grid) return;
    // With no area selected, the defaults of Area serve: cells of 128 units from the world's
    // origin.
    Area reference;
    const std::int32_t sel = selected_area.empty() ? -1 : doc.find_area(selected_area);
    if (sel >= 0) reference = doc.areas[static_cast<std::size_t>(sel)];
    const double cell = reference.cell;
    const double cw = std::ldexp(1.0, -zoom) * cell * 0.5;
    // Leaves the grid out when its lines would crowd together; with an edge of 128 that starts at
    // zoom 4. It must stay ahead of the divisions by cell, as an edge of 0 also ends here.
    if (cw < 6) return;
    // The grid lies at the height of the paint level, so it moves up and down with that level.
    const double h = reference.base_z + static_cast<double>(reference.level_z) * paint_level;
    const double ox = reference.origin.x, oy = reference.origin.y;
    double lo_c = std::numeric_limits<double>::infinity(), hi_c = -lo_c, lo_r = lo_c, hi_r = -lo_c;
    // The view is not aligned with the columns and rows, so all four of its corners are needed to
    // find the range of cells it shows.
    for (const auto& [fx, fy] : {std::pair<double, double>{0, 0}, {double(view_w), 0}, {0, double(view_h)},
                                 {double(view_w), double(view_h)}}) {
        double wx = 0, wy = 0;
        to_world(fx, fy, h, wx, wy);
        lo_c = std::min(lo_c, (wx - ox) / cell);
        hi_c = std::max(hi_c, (wx - ox) / cell);
        lo_r = std::min(lo_r, (wy - oy) / cell);
        hi_r = std::max(hi_r, (wy - oy) / cell);
    }
    if (!(lo_c > -kFarAway && hi_c < kFarAway && lo_r > -kFarAway && hi_r < kFarAway)) return;
    std::int64_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
    std::int32_t bc0 = 0, br0 = 0, bc1 = 0, br1 = 0;
    if (sel >= 0 && reference.bounds(bc0, br0, bc1, br1)) {
        // Six spare cells on each side. The far line of the last cell is already bc1 + 1, hence
        // the 7: columns 0 to 9 give lines -6 to 16.
        c0 = std::int64_t{bc0} - 6;
        c1 = std::int64_t{bc1} + 7;
        r0 = std::int64_t{br0} - 6;
        r1 = std::int64_t{br1} + 7;
    } else {
        double wx = 0, wy = 0;
        to_world(pointer_x, pointer_y, h, wx, wy);
        // Without content to surround, the grid follows the pointer: lines from pc - 8 to pc + 9
        // enclose 17 cells with the pointer's cell in the middle.
        const double pc = std::floor((wx - ox) / cell), pr = std::floor((wy - oy) / cell);
        if (!(std::fabs(pc) < kFarAway && std::fabs(pr) < kFarAway)) return;
        c0 = static_cast<std::int64_t>(pc) - 8;
        c1 = static_cast<std::int64_t>(pc) + 9;
        r0 = static_cast<std::int64_t>(pr) - 8;
        r1 = static_cast<std::int64_t>(pr) + 9;
    }
    // Cut to the visible range, rounded outwards so that partly visible cells keep their lines.
    c0 = std::max(c0, static_cast<std::int64_t>(std::floor(lo_c)));
    c1 = std::min(c1, static_cast<std::int64_t>(std::ceil(hi_c)));
    r0 = std::max(r0, static_cast<std::int64_t>(std::floor(lo_r)));
    r1 = std::min(r1, static_cast<std::int64_t>(std::ceil(hi_r)));
    // The range is empty when the content lies wholly out of view.
    if (c0 > c1 || r0 > r1 || c1 - c0 > kMaxGridCells || r1 - r0 > kMaxGridCells) return;
    const std::int32_t alpha = cw >= 20 ? 70 : 40;
    // Lines of constant column run from r0 to r1, and the next loop draws the rows from c0 to c1,
    // so both sets end at the same border.
    for (std::int64_t c = c0; c <= c1; ++c) {
        double ax = 0, ay = 0, bx = 0, by = 0;
        to_screen(double(c) * cell + ox, double(r0) * cell + oy, h, ax, ay);
        to_screen(double(c) * cell + ox, double(r1) * cell + oy, h, bx, by);
        blend_line(canvas, kGridColour, alpha, ax, ay, bx, by);
    }
    for (std::int64_t r = r0; r <= r1; ++r) {
        double ax = 0, ay = 0, bx = 0, by = 0;
        to_screen(double(c0) * cell + ox, double(r) * cell + oy, h, ax, ay);
        to_screen(double(c1) * cell + ox, double(r) * cell + oy, h, bx, by);
        blend_line(canvas, kGridColour, alpha, ax, ay, bx, by);
    }
}

}  // namespace vr
