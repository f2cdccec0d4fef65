// Drawing the atlas: the frame with its bars, marker and pointer, the outlines and labels over the
// map tiles, and the export of the whole atlas as one picture.
#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "atlas/atlas_view.h"
#include "gamedata/game_data.h"
#include "gamedata/log_line.h"
#include "gamedata/png_file.h"
#include "gamedata/rgb_canvas.h"
#include "gamedata/text_box.h"
#include "gamedata/write_failure.h"

namespace vr {

namespace {

// The bars and the label boxes share this colour and differ in the alpha given beside it.
constexpr std::uint32_t kBar = 0xFF000000;
constexpr std::uint8_t kBarAlpha = 110;
// An outline takes the first colour if the group's placement came from the data and the second if
// not; the grabbed or hovered group takes the third instead.
constexpr std::uint32_t kFromData = 0xFF3A5E8C, kByHand = 0xFF5A5A66, kHighlight = 0xFFFFE060;
constexpr std::uint32_t kAbove = 0xFF6A4A2A, kBelow = 0xFF2A4A6A;
constexpr std::uint8_t kBoxAlpha = 140, kHighlightAlpha = 200;
constexpr std::uint32_t kMarkerLit = 0xFFFFFF40, kMarkerDim = 0xFFFF3030;
// A bottom bar of one line covers rows 378 to 399, as 378 + 22 = 400. Texts in the bars are drawn
// at twice the font's size.
constexpr std::int32_t kBarHeight = 22, kBottomBarY = 378, kTextScale = 2;
constexpr std::size_t kMostBarLines = 4;
constexpr std::uint32_t kPointerFrame = 34, kGrabFrame = 36;
// Chunks with fewer items do not pull a group's label towards them.
constexpr std::uint16_t kLabelWeightFrom = 3;
// The export's margin around the groups, its band height and the largest picture it makes.
constexpr std::int64_t kExportMargin = 256, kBandRows = 256;
// Both sides of an accepted picture are at least 1, so this limit also keeps each side within 32
// bits for the casts in export_image.
constexpr std::int64_t kMaxExportPixels = 400'000'000;
constexpr const char* kHelpLine = "M / Tab / Esc: back to the game   wheel or +/-: zoom   drag or arrows: pan";

// Saturates instead of wrapping, so a point far off the canvas stays on its own side of it.
std::int32_t clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// The right and bottom edges are exclusive: boxes that merely touch do not overlap.
struct Box {
    std::int64_t x, y, w, h;
    bool overlaps(const Box& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
};

}  // namespace

// Draws outlines first and then, per group, a label if there is room. The point (ox, oy) is the
// full-scale position of the canvas's top left corner, and shift halves the scale once per step.
// Placed labels are appended to m_label_boxes, so draw has to empty that list beforehand.
void AtlasView::draw_overlay(RgbCanvas& canvas, std::int64_t ox, std::int64_t oy, std::int32_t shift, bool labels) {
    std::vector<std::int32_t> order;
    // The grabbed group and then the hovered one come first, because a label placed earlier keeps
    // its spot and later ones that collide with it are dropped.
    if (m_grabbed >= 0) order.push_back(m_grabbed);
    if (m_hovered >= 0 && m_hovered != m_grabbed) order.push_back(m_hovered);
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(m_layout.groups.size()); ++i)
        if (i != m_grabbed && i != m_hovered) order.push_back(i);

    const Font& font = text_font();
    std::vector<Box> placed;
    // World to canvas: x - y runs across at a quarter, x + y runs down at an eighth, and height is
    // left out, so outlines lie at z 0. With ox and oy 0, the point (1024, 512) lands on (128,
    // 192) at shift 0 and on (64, 96) at shift 1.
    auto project_x = [&](std::int64_t x, std::int64_t y) { return clamp32(((x - y) / 4 - ox) >> shift); };
    auto project_y = [&](std::int64_t x, std::int64_t y) { return clamp32(((x + y) / 8 - oy) >> shift); };
    for (std::int32_t gi : order) {
        const MapGroup& g = m_layout.groups[static_cast<std::size_t>(gi)];
        std::uint32_t colour = g.from_data ? kFromData : kByHand;
        std::uint8_t alpha = kBoxAlpha;
        bool neighbour = false;
        if (m_layered && g.layer != m_layer) {
            // Neighbours are layers whose number differs by exactly one. The sum is made in 64
            // bits so that it cannot overflow at the ends of the 32-bit range.
            if (std::int64_t{g.layer} != std::int64_t{m_layer} + 1 && std::int64_t{g.layer} != std::int64_t{m_layer} - 1)
                continue;
            colour = g.layer > m_layer ? kAbove : kBelow;
            neighbour = true;
        } else if (gi == m_grabbed || gi == m_hovered) {
            colour = kHighlight;
            alpha = kHighlightAlpha;
        }
        const std::int64_t dx = g.dx, dy = g.dy;
        std::int64_t weight = 0, sum_x = 0, sum_y = 0;
        for (std::uint32_t map : g.maps) {
            const MapFootprint* f = footprint(map);
            if (!f) continue;
            // A chunk is 512 units wide and the footprint's maximum is inclusive, hence the + 1
            // for the far corner: chunks 3 to 5 span 1536 to 3072 before the offset.
            const std::int64_t x0 = std::int64_t{f->min_cx} * 512 + dx, y0 = std::int64_t{f->min_cy} * 512 + dy;
            const std::int64_t x1 = (std::int64_t{f->max_cx} + 1) * 512 + dx, y1 = (std::int64_t{f->max_cy} + 1) * 512 + dy;
            // The corners go round the rectangle, so joining each to the next, and the last to the
            // first, closes the outline.
            const std::int64_t cx[4] = {x0, x1, x1, x0}, cy[4] = {y0, y0, y1, y1};
            for (int k = 0; k < 4; ++k) {
                const int n = (k + 1) % 4;
                canvas.draw_line(project_x(cx[k], cy[k]), project_y(cx[k], cy[k]), project_x(cx[n], cy[n]),
                                 project_y(cx[n], cy[n]), colour);
            }
            for (std::int32_t y = f->min_cy; y <= f->max_cy; ++y)
                for (std::int32_t x = f->min_cx; x <= f->max_cx; ++x) {
                    const std::uint16_t count = f->count_at(x, y);
                    if (count < kLabelWeightFrom) continue;
                    // The label goes to the mean of the chunk centres weighted by item count.
                    // Chunks centred at 256 and 768 with 10 and 30 items give (2560 + 23040) / 40
                    // = 640.
                    weight += count;
                    sum_x += (std::int64_t{x} * 512 + 256 + dx) * count;
                    sum_y += (std::int64_t{y} * 512 + 256 + dy) * count;
                }
        }
        // Groups on a neighbouring layer keep a bare outline. A weight of zero means no chunk had
        // enough items, and it would divide by zero below.
        if (!labels || neighbour || weight <= 0) continue;
        const std::int64_t mx = sum_x / weight, my = sum_y / weight;
        const std::int64_t hx = project_x(mx, my), iy = project_y(mx, my);
        const std::int64_t w = font.text_width(g.label);
        const std::int64_t text_x = hx - (w + 4) / 2;
        const std::int64_t box_h = font.line_spacing() + 3;
        Box box{text_x - 2, iy - box_h / 2, w + 6, box_h};
        // This test uses the position before the box is moved in; after the move, labels of groups
        // far outside would pile up along the edge.
        if (!box.overlaps(Box{0, 0, canvas.width(), canvas.height()})) continue;
        // A label reaching past the canvas's edge moves in to show whole.
        box.x = std::clamp<std::int64_t>(box.x, 0, std::max<std::int64_t>(canvas.width() - box.w, 0));
        // The upper limit is held at 0 or more because std::clamp needs its bounds in order; a box
        // taller than the canvas then starts at row 0.
        box.y = std::clamp<std::int64_t>(box.y, 0, std::max<std::int64_t>(canvas.height() - box.h, 0));
        if (std::any_of(placed.begin(), placed.end(), [&](const Box& b) { return b.overlaps(box); })) continue;
        placed.push_back(box);
        // Stored as corners instead of a size, since draw_marker tests its pixels and its own
        // label against these.
        m_label_boxes.push_back(ClipRect{clamp32(box.x), clamp32(box.y), clamp32(box.x + box.w), clamp32(box.y + box.h)});
        canvas.blend_rect(clamp32(box.x), clamp32(box.y), clamp32(box.w), clamp32(box.h), kBar, alpha);
        draw_text_box(canvas, font, g.label,
                      {clamp32(box.x + 2), clamp32(box.y + 1), clamp32(box.w - 2), clamp32(box.h - 1), TextAlign::left,
                       TextFit::ellipsis},
                      1);
    }
}

void AtlasView::draw_bar_text(RgbCanvas& canvas, std::int32_t y, const std::string& text) {
    // A text too long for the bar wraps, and the bar grows away from the canvas's edge to hold it.
    const Font& font = text_font();
    // Four pixels stay free on each side. Wrapping is measured in unscaled font pixels, so the
    // room is divided by the text scale first.
    const std::int32_t room = width - 8;
    const auto lines = static_cast<std::int32_t>(
        std::clamp<std::size_t>(wrap_lines(font, text, room / kTextScale).size(), 1, kMostBarLines));
    // An empty text still counts as one line, and beyond four lines the bar stops growing.
    const std::int32_t bar_h = kBarHeight + (lines - 1) * font.line_spacing() * kTextScale;
    // A bar in the lower half keeps its bottom edge and grows upwards. With two lines and a line
    // spacing of 10, the bar is 42 high and starts at 378 + 22 - 42 = 358.
    const std::int32_t top = y > height / 2 ? y + kBarHeight - bar_h : y;
    canvas.blend_rect(0, top, width, bar_h, kBar, kBarAlpha);
    draw_text_box(canvas, font, text, {4, top + 2, room, bar_h - 2}, kTextScale);
    m_label_boxes.push_back(ClipRect{0, top, width, top + bar_h});
}

std::string AtlasView::status_line() const {
    std::string layer_text;
    if (m_layered)
        layer_text = "  layer " + std::to_string(m_layer) + " (PgUp/PgDn; outlines: the layers above / below)";
    char line[256];
    // The figure shown is two to the power of zoom + 1: zoom 0 reads 1:2 and zoom 3 reads 1:16. A
    // longer line is cut at the buffer's end.
    std::snprintf(line, sizeof line, "Atlas  zoom 1:%" PRId64 "  %zu groups%s%s%s", std::int64_t{2} << m_zoom,
                  m_layout.groups.size(), layer_text.c_str(), m_unsaved ? "  (unsaved)" : "",
                  m_tiles_pending > 0 ? "  rendering..." : "");
    return line;
}

// Paints one frame from back to front: tiles, outlines and labels, bars, marker, pointer. The
// order also carries data: the tiles set the pending count that the status line shows, the pick
// sets the group to highlight, and labels and bars record the boxes that the marker avoids.
void AtlasView::draw(std::vector<std::uint32_t>& pixels, double budget_ms) {
    pixels.assign(static_cast<std::size_t>(width) * height, background);
    const double deadline = deadline_after(m_tiles.clock(), budget_ms);
    const std::vector<TilePlacement> places = placements();
    m_tiles_pending = m_tiles.draw(places, m_zoom, m_centre_x, m_centre_y, pixels, deadline, width, height, background);

    const std::int64_t s = std::int64_t{1} << m_zoom;
    // The pointer counts game pixels, each two canvas pixels wide. Its distance from the canvas's
    // centre times s, plus the view's centre, is the full-scale point; 20 canvas pixels right of
    // the centre at zoom 2 are 80 units.
    const std::optional<AtlasPick> hover =
        pick((2 * std::int64_t{pointer_x} - width / 2) * s + m_centre_x, (2 * std::int64_t{pointer_y} - height / 2) * s + m_centre_y);
    m_hovered = hover ? hover->group : -1;
    // Off the groups, m_hover keeps the last hit while m_hovered goes to -1.
    if (hover) m_hover = *hover;

    RgbCanvas canvas(pixels, width, height, m_game_data.palette8);
    m_label_boxes.clear();
    draw_overlay(canvas, m_centre_x - (width / 2) * s, m_centre_y - (height / 2) * s, m_zoom, m_labels);

    draw_bar_text(canvas, 0, status_line());
    char line[256];

    std::string bottom;
    // A running message goes before the description of what lies under the pointer.
    if (m_message_ticks >= 1) {
        bottom = m_message;
    } else if (hover) {
        const MapGroup& g = m_layout.groups[static_cast<std::size_t>(hover->group)];
        if (g.maps.size() == 1)
            std::snprintf(line, sizeof line, "%s at %d,%d,%d", g.label.c_str(), hover->x, hover->y, hover->z);
        else
            std::snprintf(line, sizeof line, "%s: map %u at %d,%d,%d", g.label.c_str(), hover->map, hover->x,
                          hover->y, hover->z);
        bottom = line;
    }
    if (!bottom.empty()) draw_bar_text(canvas, kBottomBarY, bottom);

    draw_marker(canvas);

    // This holds only when neither a message nor a hover filled the bottom bar above, so the two
    // texts cannot overlap.
    if (m_message_ticks < 1 && browse_only && !hover) {
        draw_bar_text(canvas, kBottomBarY, kHelpLine);
    }

    // The pointer comes last so that nothing covers it; if the shape or the frame is missing, none
    // is drawn.
    if (const Shape* shape = m_game_data.mouse.shape(0))
        if (const ShapeFrame* frame = shape->frame(m_grabbed >= 0 ? kGrabFrame : kPointerFrame))
            canvas.draw_frame_scaled(*frame, clamp32(2 * std::int64_t{pointer_x}), clamp32(2 * std::int64_t{pointer_y}),
                                     kTextScale);
}

void AtlasView::draw_marker(RgbCanvas& canvas) {
    if (!marker_on) return;
    // A map that belongs to no group has no place in the atlas, so there is nothing to mark.
    const std::int32_t g = m_layout.group_of_map(marker_map);
    if (g < 0) return;
    const MapGroup& group = m_layout.groups[static_cast<std::size_t>(g)];
    const std::int64_t s = std::int64_t{1} << m_zoom;
    const std::int64_t dx = group.dx, dy = group.dy;
    // Same projection as the outlines, but with height: one unit of z lifts the marker by one
    // full-scale pixel. An offset of (512, 0), a marker at (1024, 512, 0), the view centred on 0
    // and s = 2 give 256 / 2 = 128 pixels right of the middle and 128 below it.
    const std::int32_t px = clamp32(((dx - dy) / 4 + marker_x / 4 - marker_y / 4 - m_centre_x) / s + width / 2);
    const std::int32_t py =
        clamp32(((dx + dy) / 8 + marker_x / 8 + marker_y / 8 - marker_z - m_centre_y) / s + height / 2);
    // Counts drawn markers, not time: bit 3 flips every eight draws, which swaps the two colours.
    ++m_blink;
    const std::uint32_t colour = (m_blink & 8) ? kMarkerLit : kMarkerDim;
    // The marker gives way to the labels and bars: a map's name under it stays readable.
    const auto in_label = [&](std::int32_t lx, std::int32_t ly) {
        return std::any_of(m_label_boxes.begin(), m_label_boxes.end(), [&](const ClipRect& b) {
            return lx >= b.x0 && lx < b.x1 && ly >= b.y0 && ly < b.y1;
        });
    };
    // Steps pixel by pixel along the longer axis so that each pixel can be tested against the
    // canvas and the label boxes. From (0, 0) to (4, 2) it visits (1, 1), (2, 1) and (3, 2)
    // between the ends. A line of one point has n = 0 and must not divide by it.
    const auto line = [&](std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
        const std::int32_t n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (std::int32_t i = 0; i <= n; ++i) {
            const std::int32_t lx = n == 0 ? x0 : x0 + static_cast<std::int32_t>(std::lround(double(x1 - x0) * i / n));
            const std::int32_t ly = n == 0 ? y0 : y0 + static_cast<std::int32_t>(std::lround(double(y1 - y0) * i / n));
            if (lx >= 0 && ly >= 0 && lx < width && ly < height && !in_label(lx, ly)) canvas.draw_line(lx, ly, lx, ly, colour);
        }
    };
    constexpr double kTurn = 6.2831853;
    // Two rings of 32 short chords, one pixel apart, make a thicker circle.
    for (std::int32_t r : {7, 8})
        for (std::int32_t k = 0; k < 32; ++k) {
            const double a0 = k * kTurn / 32, a1 = (k + 1) * kTurn / 32;
            line(px + static_cast<std::int32_t>(r * std::cos(a0)), py + static_cast<std::int32_t>(r * std::sin(a0)),
                 px + static_cast<std::int32_t>(r * std::cos(a1)), py + static_cast<std::int32_t>(r * std::sin(a1)));
        }
    line(px - 4, py, px + 4, py);
    line(px, py - 4, px, py + 4);
    // The label stands right of the marker unless a map's label or a bar is there: then left of it,
    // above or below, wherever it first shows whole without covering another text.
    const Font& font = text_font();
    const std::int32_t lw = font.text_width("Avatar") * kTextScale, lh = font.height() * kTextScale;
    const ClipRect places[] = {{px + 11, py - 8, px + 11 + lw, py - 8 + lh},
                               {px - 11 - lw, py - 8, px - 11, py - 8 + lh},
                               {px - lw / 2, py - 11 - lh, px - lw / 2 + lw, py - 11},
                               {px - lw / 2, py + 11, px - lw / 2 + lw, py + 11 + lh}};
    const auto free = [&](const ClipRect& r) {
        const bool inside = r.x0 >= 0 && r.y0 >= 0 && r.x1 <= width && r.y1 <= height;
        return inside && std::none_of(m_label_boxes.begin(), m_label_boxes.end(), [&](const ClipRect& b) {
                   return r.x0 < b.x1 && b.x0 < r.x1 && r.y0 < b.y1 && b.y0 < r.y1;
               });
    };
    const ClipRect* place = std::find_if(std::begin(places), std::end(places), free);
    // With all four places taken or cut off, the marker goes without its label for this frame.
    if (place == std::end(places)) return;
    canvas.draw_text(font, place->x0, place->y0, "Avatar", kTextScale);
}

// Renders the groups of the viewed layer into one picture, apart from the view's own zoom and
// centre, and writes it as PNG. A plain picture has no outlines or labels. Failures are logged and
// return false.
bool AtlasView::export_image(const std::string& path, std::int32_t shift, bool plain) {
    shift = std::clamp(shift, 0, max_zoom);
    const std::optional<ScreenBox> all = view_bounds(kExportMargin);
    std::int64_t w = 0, h = 0;
    if (all) {
        w = (all->right - all->left) >> shift;
        h = (all->bottom - all->top) >> shift;
        // An even height and bands of 256 rows make rows / 2 exact in each band: 601 becomes 602,
        // cut into 256, 256 and 90.
        if (h % 2) ++h;
    }
    // Without a group in view both sides are still 0 and end here. The check has to come before
    // the buffer is allocated.
    if (w < 1 || h < 1 || w * h > kMaxExportPixels) {
        log_line("export: bad size %" PRId64 "x%" PRId64, w, h);
        return false;
    }
    const std::int64_t s = std::int64_t{1} << shift;
    log_line("export: %" PRId64 "x%" PRId64 " at 1/%" PRId64 " native", w, h, s);

    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w * h), 0);
    const std::vector<TilePlacement> places = placements();
    const double start = steady_ms();
    for (std::int64_t band = 0; band < h; band += kBandRows) {
        const std::int64_t rows = std::min(kBandRows, h - band);
        const std::span<std::uint32_t> target(pixels.data() + band * w, static_cast<std::size_t>(rows * w));
        // Each band is drawn as a small view of its own, centred on the band's middle: the second
        // full band starts at row 256 and is centred on row 384. There is no deadline, since a
        // picture cannot be completed by a later frame.
        m_tiles.draw(places, shift, all->left + (w / 2) * s, all->top + (band + rows / 2) * s, target, kNoDeadline,
                     static_cast<std::int32_t>(w), static_cast<std::int32_t>(rows), background);
    }
    log_line("export: %" PRId64 " block renders, %.0f ms", m_tiles.renders, steady_ms() - start);

    if (!plain) {
        RgbCanvas canvas(pixels, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), m_game_data.palette8);
        // The highlight belongs to the live view, so hover and grab are switched off while the
        // overlay is drawn and put back afterwards.
        const std::int32_t hovered = m_hovered, grabbed = m_grabbed;
        m_hovered = m_grabbed = -1;
        draw_overlay(canvas, all->left, all->top, shift, true);
        m_hovered = hovered;
        m_grabbed = grabbed;
    }
    std::string error;
    if (!write_png(path, pixels, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), 1, &error,
                   kMaxExportPixels)) {
        log_line("export: %s", could_not_save(path, error).c_str());
        return false;
    }
    return true;
}

}  // namespace vr
