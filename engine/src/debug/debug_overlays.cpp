// The debug overlays over the world view: collision boxes, the pathfinder processes' routes and the
// way to the next story target.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "debug/debug_tools.h"
#include "gamedata/font.h"
#include "gamedata/game_data.h"
#include "gamedata/surface8.h"
#include "processes/pathfind_process.h"
#include "usecode/kernel.h"
#include "world/actor.h"
#include "world/world_map.h"
#include "world/world_motion.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_screen.h"

namespace vr {

namespace {

// A line visits at most this many points.
constexpr std::int32_t kMaxLinePoints = 4000;
// Boxes stop once this many have been drawn in a frame (the one that reaches it is still drawn).
constexpr std::int32_t kMaxBoxes = 1500;
// Height differences below this get no label and no marker.
constexpr std::int32_t kHeightStep = 16;
// Items left out of collision tests are left out here too.
constexpr std::uint16_t kExtIgnoreCollision = 0x10;

// The overlays' colours, looked up once per drawing call.
struct OverlayInk {
    std::uint8_t red, yellow, cyan, dark_blue, black;
};

// Each of the five lookups scans the palette, so callers do this once per drawing. No result is
// index 0, which draw_line treats as a gap.
OverlayInk overlay_ink(const PaletteColours& palette) {
    return {nearest_palette_entry(palette, 255, 40, 40), nearest_palette_entry(palette, 255, 230, 0),
            nearest_palette_entry(palette, 0, 230, 255), nearest_palette_entry(palette, 0, 40, 60),
            nearest_palette_entry(palette, 0, 0, 0)};
}

// Drops points off the surface, so lines may run past its edges.
void plot(Surface8& s, std::int32_t x, std::int32_t y, std::uint8_t colour) {
    if (x >= 0 && y >= 0 && x < s.width() && y < s.height()) s.put_pixel(x, y, colour);
}

// A single-pixel solid line: shadows, markers and box edges.
void thin_line(Surface8& s, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::uint8_t c) {
    DebugTools::draw_line(s, x0, y0, x1, y1, c, c, -1, false);
}

bool inside_inner(double x, double y) {
    return x >= DebugTools::inner_left && x <= DebugTools::inner_right && y >= DebugTools::inner_top &&
           y <= DebugTools::inner_bottom;
}

// A diamond of radius a around the point, as four single-pixel lines.
void diamond(Surface8& s, std::int32_t px, std::int32_t py, std::int32_t a, std::uint8_t c) {
    thin_line(s, px - a, py, px, py - a, c);
    thin_line(s, px, py - a, px + a, py, c);
    thin_line(s, px + a, py, px, py + a, c);
    thin_line(s, px, py + a, px - a, py, c);
}

// The foot centre and the box centre of an item, halves rounded toward zero.
WorldPoint foot_centre(const ItemBox& b) { return {b.x - b.dx / 2, b.y - b.dy / 2, b.z}; }
// An item's x and y mark the corner with the largest x and y; the box extends toward smaller
// values and upward in z, so x 100 with dx 32 has its centre at 84.
WorldPoint box_centre(const ItemBox& b) { return {b.x - b.dx / 2, b.y - b.dy / 2, b.z + b.dz / 2}; }

// The point at screen x, y as integers, fractions dropped.
std::int32_t whole(double v) { return static_cast<std::int32_t>(v); }

}  // namespace

std::uint8_t nearest_palette_entry(const PaletteColours& palette, std::int32_t r, std::int32_t g, std::int32_t b,
                                   std::int32_t wr, std::int32_t wg, std::int32_t wb) {
    std::uint8_t best = 1;
    std::int64_t best_distance = -1;
    for (std::int32_t i = 1; i < 256; ++i) {
        const Rgb& c = palette[static_cast<std::size_t>(i)];
        const std::int64_t dr = c.r - r, dg = c.g - g, db = c.b - b;
        const std::int64_t d = wr * dr * dr + wg * dg * dg + wb * db * db;
        if (best_distance < 0 || d < best_distance) {
            best_distance = d;
            best = static_cast<std::uint8_t>(i);
        }
    }
    return best;
}

// Walks from one end to the other with an integer error term, a point per step, both ends
// included; a is the dash colour, b the one between, and colour 0 is not drawn. From 0, 0 to 3, 1
// it visits 0, 0, then 1, 0, then 2, 1, then 3, 1. The cap on points bounds the work, so a longer
// line stops short.
void DebugTools::draw_line(Surface8& s, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                           std::uint8_t a, std::uint8_t b, std::int32_t phase, bool thick) {
    const std::int64_t dx = std::llabs(std::int64_t{x1} - x0), dy = std::llabs(std::int64_t{y1} - y0);
    const std::int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    std::int64_t err = dx - dy;
    for (std::int32_t i = 0; i < kMaxLinePoints; ++i) {
        // Five points of a, then three of b: phase 0 gives a for points 0 to 4 and b for 5 to 7. A
        // moving pattern must keep its phase at 0 or above, as a negative one means solid.
        const std::uint8_t c = phase < 0 || (phase + i) % 8 < 5 ? a : b;
        if (c != 0) {
            plot(s, x0, y0, c);
            if (thick) {
                // The second point goes across the line's main direction: to the right on steep
                // lines, below on the others.
                if (dx < dy)
                    plot(s, x0 + 1, y0, c);
                else
                    plot(s, x0, y0 + 1, c);
            }
        }
        if (x0 == x1 && y0 == y1) return;
        const std::int64_t e2 = 2 * err;
        if (e2 >= -dy) {
            err -= dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// Cuts the line to the inner rectangle by narrowing a range t0 to t1 along it, one edge at a time;
// false means nothing is left, and the ends are then unchanged. A line that starts 10 left of the
// left edge and ends 30 right of it has p -40 and q -10, so t0 becomes 0.25 and the start moves
// onto the edge.
bool DebugTools::clip_line(double& x0, double& y0, double& x1, double& y1) {
    const double dx = x1 - x0, dy = y1 - y0;
    double t0 = 0.0, t1 = 1.0;
    // One edge: p is the direction against it, q the room inside it.
    auto edge = [&](double p, double q) {
        if (p == 0.0) return q >= 0.0;
        const double r = q / p;
        if (p < 0.0) {
            if (r > t1) return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0) return false;
            t1 = std::min(t1, r);
        }
        return true;
    };
    if (!edge(-dx, x0 - inner_left) || !edge(dx, inner_right - x0) || !edge(-dy, y0 - inner_top) ||
        !edge(dy, inner_bottom - y0))
        return false;
    // Both ends come from the original points: the start at t0, the end at t1.
    const double ox = x0, oy = y0;
    x0 = ox + t0 * dx;
    y0 = oy + t0 * dy;
    x1 = ox + t1 * dx;
    y1 = oy + t1 * dy;
    return true;
}

DebugTools::ScreenXY DebugTools::screen_point(std::int32_t x, std::int32_t y, std::int32_t z) const {
    return screen_point(screen.view_center(), x, y, z);
}

DebugTools::ScreenXY DebugTools::screen_point(const WorldPoint& c, std::int32_t x, std::int32_t y, std::int32_t z) const {
    // An installed hook replaces the projection altogether, and the centre c is then ignored.
    if (screen.screen_position_hook) {
        ScreenXY p;
        screen.screen_position_hook(x, y, z, p.x, p.y);
        return p;
    }
    // The centre lands on 160, 100. With the centre at 1000, 1000, 0 the point 1032, 1000, 8 gives
    // 8 - 0 + 160 = 168 across and 254 + 0 - 8 - 250 + 100 = 96 down.
    return {(x - y) / 4 - (c.x - c.y) / 4 + 160, (x + y) / 8 + c.z - z - (c.x + c.y) / 8 + 100};
}

void DebugTools::draw_overlays(Surface8& s) {
    if (!enabled()) return;
    if (show_boxes) draw_boxes(s);
    if (show_routes) draw_routes(s);
    if (show_crit) draw_crit_route(s);
}

std::int32_t DebugTools::draw_boxes(Surface8& s) {
    // The view's centre once for the whole drawing: finding it walks the process list.
    const WorldPoint c = screen.view_center();
    const OverlayInk ink = overlay_ink(objects.game_data.palette8);
    constexpr std::int32_t side = CurrentMap::chunks_per_side, size = CurrentMap::chunk_size;
    std::int32_t drawn = 0;
    for (std::int32_t cy = 0; cy < side; ++cy)
        for (std::int32_t cx = 0; cx < side; ++cx) {
            if (!map.map.in_fast_area(cx * size, cy * size)) continue;
            for (const std::uint16_t id : map.map.chunk(cx, cy)) {
                const Item* item = objects.objects.find(id);
                if (!item || (item->ext_flags & kExtIgnoreCollision)) continue;
                const bool actor = item->as_actor() != nullptr;
                const TypeFlagRecord& type = objects.type_flags_of(id);
                if (!actor && !(type.solid() && !type.land())) continue;
                const ItemBox b = motion.collision.item_box(id);
                if (b.dx == 0 && b.dy == 0) continue;
                const ScreenXY ref = screen_point(c, b.x, b.y, b.z);
                // A coarse test on one corner; the margin round the view lets a box show whose
                // reference corner lies just outside.
                if (ref.x < -80 || ref.x > 400 || ref.y < -80 || ref.y > 300) continue;
                ScreenXY corner[8];
                // The bits of k choose the corner: 1 for the full x, 2 for the full y, 4 for the
                // top. Corner 5 is therefore x, y - dy, z + dz.
                for (std::int32_t k = 0; k < 8; ++k)
                    corner[k] = screen_point(c, k & 1 ? b.x : b.x - b.dx, k & 2 ? b.y : b.y - b.dy, k & 4 ? b.z + b.dz : b.z);
                static constexpr std::int32_t edges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7},
                                                              {7, 6}, {6, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
                // The avatar is an actor too, so it is tested first. This c hides the view centre,
                // so the corners must be projected before it.
                const std::uint8_t c = id == avatar_id ? ink.cyan : actor ? ink.yellow : ink.red;
                for (const auto& e : edges)
                    thin_line(s, corner[e[0]].x, corner[e[0]].y, corner[e[1]].x, corner[e[1]].y, c);
                // The count is compared before it grows: the box that finds 1500 already drawn is
                // still drawn, and the result is then 1501.
                if (drawn++ == kMaxBoxes) return drawn;
            }
        }
    return drawn;
}

void DebugTools::draw_routes(Surface8& s) {
    const WorldPoint c = screen.view_center();
    const OverlayInk ink = overlay_ink(objects.game_data.palette8);
    for (const auto& p : processes.kernel.run_list) {
        const auto* walk = process_as<PathfindProcess>(p.get());
        if (!walk || !walk->live()) continue;
        const Item* item = objects.objects.find(walk->item);
        if (!item || item->grid_cell < 0) continue;
        const WorldPoint foot = foot_centre(motion.collision.item_box(walk->item));
        const ScreenXY from = screen_point(c, foot.x, foot.y, foot.z);
        const WorldPoint target = walk->target_point();
        const ScreenXY to = screen_point(c, target.x, target.y, target.z);
        draw_line(s, from.x, from.y, to.x, to.y, ink.cyan, ink.dark_blue, frame_count / 2, false);
        for (std::int32_t k = -3; k <= 3; ++k) {
            plot(s, to.x + k, to.y + k, ink.cyan);
            plot(s, to.x + k, to.y - k, ink.cyan);
        }
    }
}

void DebugTools::draw_pulsing_diamond(Surface8& s, std::int32_t px, std::int32_t py) {
    const OverlayInk ink = overlay_ink(objects.game_data.palette8);
    // Steps through radii 4, 5 and 6, six frames each; the yellow diamond is one smaller, so the
    // black one edges it.
    const std::int32_t r = (frame_count / 6) % 3 + 4;
    diamond(s, px, py, r, ink.black);
    diamond(s, px, py, r - 1, ink.yellow);
}

void DebugTools::draw_edge_arrow(Surface8& s, std::int32_t tx, std::int32_t ty, double ux, double uy) {
    const OverlayInk ink = overlay_ink(objects.game_data.palette8);
    for (const double side : {1.0, -1.0}) {
        // Each wing goes 8 back along the direction and 5 to one side. Pointing right, with ux 1
        // and uy 0, the wings end at -8, -5 and -8, 5 from the tip.
        const std::int32_t wx = whole(-8 * ux + side * 5 * uy), wy = whole(-8 * uy - side * 5 * ux);
        draw_line(s, tx, ty, tx + wx, ty + wy, ink.yellow, ink.yellow, -1, true);
        if (ink.black != 0) thin_line(s, tx + 1, ty + 1, tx + wx + 1, ty + wy + 1, ink.black);
    }
}

DebugTools::LabelBox DebugTools::draw_distance_label(Surface8& s, std::int32_t tx, std::int32_t ty, double ux,
                                                     double uy, const std::string& text) {
    const OverlayInk ink = overlay_ink(objects.game_data.palette8);
    const Font& font = screen.font(0);
    const std::int32_t w = font.text_width(text), h = font.height();
    // Centres the text 18 back from the tip along the direction and holds it on the screen. With a
    // text too wide the bounds cross; min and max still give a result there, where std::clamp is
    // undefined.
    const std::int32_t x = std::min(std::max(tx - whole(18 * ux) - w / 2, 2), 318 - w);
    const std::int32_t y = std::min(std::max(ty - whole(18 * uy) - h / 2, 2), 196 - h);
    s.fill_rect(x - 1, y - 1, w + 2, h + 2, ink.black);
    font.draw_text(s, x, y + font.y_offset(), text);
    return {x, y, w, h};
}

std::string DebugTools::height_label_text(std::int32_t dz) {
    // Offsets of 15 or less either way give an empty text; 16 gives "Above 16" and -20 gives
    // "Below 20".
    if (std::abs(dz) < kHeightStep) return {};
    return std::string(dz > 0 ? "Above" : "Below") + " " + std::to_string(std::abs(dz));
}

void DebugTools::draw_height_label(Surface8& s, std::int32_t ax, std::int32_t ay, std::int32_t dz) {
    const std::string text = height_label_text(dz);
    if (text.empty()) return;
    const OverlayInk ink = overlay_ink(objects.game_data.palette8);
    const Font& font = screen.font(0);
    const bool above = dz > 0;
    const std::int32_t w = font.text_width(text), h = font.height();
    const std::int32_t x = std::min(std::max(ax + 10, 6), 300 - w);
    const std::int32_t y0 = std::clamp(ay, 16, 156);
    const std::int32_t ys = y0 - 6;
    const std::int32_t bounce = (frame_count / 8) % 2;
    // The shaft runs 7 from ys to the tip, one more while bounced. For ay 100 ys is 94; the tip is
    // 87 or 86 when above and 101 or 102 when below.
    const std::int32_t tip = above ? y0 - bounce - 13 : y0 + bounce + 1;
    const std::int32_t wing = above ? tip + 3 : tip - 3;
    for (const auto& [shift, c] : {std::pair{1, ink.black}, std::pair{0, ink.yellow}}) {
        thin_line(s, x + shift, ys, x + shift, tip, c);
        thin_line(s, x + shift, tip, x + shift - 3, wing, c);
        thin_line(s, x + shift, tip, x + shift + 3, wing, c);
    }
    s.fill_rect(x + 5, ys - h / 2 - 1, w + 2, h + 2, ink.black);
    font.draw_text(s, x + 6, ys - h / 2 + font.y_offset(), text);
}

// Draws the straight way from the avatar to the guide's point; the planned route is tried first,
// and this is the fallback when it is off or cannot be drawn.
void DebugTools::draw_crit_route(Surface8& s) {
    const Actor* a = avatar();
    if (!a || !guide.has_point) return;
    if (crit_route_on() && draw_planned_route(s)) return;
    const OverlayInk ink = overlay_ink(objects.game_data.palette8);
    const ItemBox box = motion.collision.item_box(avatar_id);
    const WorldPoint c = screen.view_center();
    const WorldPoint centre = box_centre(box);
    const ScreenXY from = screen_point(c, centre.x, centre.y, centre.z);
    const ScreenXY to = screen_point(c, guide.x, guide.y, guide.z);
    const std::int32_t dz = guide.z - a->z;
    double x0 = from.x, y0 = from.y, x1 = to.x, y1 = to.y;
    if (!clip_line(x0, y0, x1, y1)) return;
    // The phase runs from 8 down to 1, so it stays positive and the dashes travel toward the
    // target.
    draw_line(s, whole(x0), whole(y0), whole(x1), whole(y1), ink.yellow, ink.black, 8 - (frame_count / 2) % 8, true);
    if (inside_inner(to.x, to.y)) {
        draw_height_label(s, to.x, to.y, dz);
        draw_pulsing_diamond(s, to.x, to.y);
        return;
    }
    // The direction comes from the unclipped ends, since the clipped piece may be too short to
    // give one; under one pixel there is no direction to show.
    const double vx = to.x - from.x, vy = to.y - from.y;
    const double length = std::hypot(vx, vy);
    if (length < 1.0) return;
    const double ux = vx / length, uy = vy / length;
    const std::int32_t tx = whole(x1), ty = whole(y1);
    // World distances reach 65535 a side: squared, they need more than 32 bits.
    const WorldPoint foot = foot_centre(box);
    const double dxw = static_cast<double>(guide.x) - foot.x, dyw = static_cast<double>(guide.y) - foot.y;
    draw_edge_labels(s, tx, ty, ux, uy, std::to_string(static_cast<std::int64_t>(std::sqrt(dxw * dxw + dyw * dyw))),
                     dz);
}

void DebugTools::draw_edge_labels(Surface8& s, std::int32_t tx, std::int32_t ty, double ux, double uy,
                                  const std::string& distance, std::int32_t dz) {
    draw_edge_arrow(s, tx, ty, ux, uy);
    // The height label keeps a line above the distance, or below it near the top, off its text.
    const LabelBox label = draw_distance_label(s, tx, ty, ux, uy, distance);
    const std::int32_t hx = std::clamp(label.x + label.w / 2, 40, 280) - 40;
    // A label at y 120 puts the height at 110; one at 50 with a height of 8 puts it at 70, since
    // there is little room above.
    const std::int32_t hy = label.y >= 80 ? label.y - 10 : label.y + label.h + 12;
    draw_height_label(s, hx, hy, dz);
}

// Rounds the corners by cutting each one off at a quarter of its segments, twice, with the two
// ends kept. One pass turns 0, 0, then 40, 0, then 40, 40 into 0, 0, then 30, 0, then 40, 10, then
// 40, 40.
std::vector<DebugTools::ScreenF> smooth_route(std::vector<DebugTools::ScreenF> p) {
    for (std::int32_t pass = 0; pass < 2 && p.size() >= 3; ++pass) {
        std::vector<DebugTools::ScreenF> out{p.front()};
        const std::size_t n = p.size();
        for (std::size_t i = 1; i < n; ++i) {
            const DebugTools::ScreenF& a = p[i - 1];
            const DebugTools::ScreenF& b = p[i];
            // Short segments are not cut, which keeps points from piling up; just their end is
            // kept, and the route's last point is added after the loop.
            if (std::abs(b.x - a.x) + std::abs(b.y - a.y) < 6.0) {
                if (i != n - 1) out.push_back(b);
                continue;
            }
            if (i != 1) out.push_back({0.75 * a.x + 0.25 * b.x, 0.75 * a.y + 0.25 * b.y});
            if (i != n - 1) out.push_back({0.25 * a.x + 0.75 * b.x, 0.25 * a.y + 0.75 * b.y});
        }
        out.push_back(p.back());
        p = std::move(out);
    }
    return p;
}

// Draws the planner's route from the avatar's foot and returns false when there is no usable one,
// so that the caller draws the straight line.
bool DebugTools::draw_planned_route(Surface8& s) {
    const WorldPoint c = screen.view_center();
    const Actor* a = avatar();
    if (!a || !route_planner->has_current_result()) return false;
    const RouteResult& result = route_planner->result();
    if ((result.status != RouteResult::found && result.status != RouteResult::near) || result.points.size() < 2)
        return false;
    const OverlayInk ink = overlay_ink(objects.game_data.palette8);
    const WorldPoint foot = foot_centre(motion.collision.item_box(avatar_id));
    const NearestPoint near = route_planner->nearest_point(foot.x, foot.y, foot.z);

    std::vector<WorldPoint> points{foot};
    if (std::abs(near.x - foot.x) + std::abs(near.y - foot.y) >= 9) points.push_back({near.x, near.y, near.z});
    // stop is held to valid indexes, and the loop starts past the segment the avatar has reached;
    // if stop lies before that, nothing is added.
    const auto last = static_cast<std::size_t>(std::clamp<std::int64_t>(
        near.stop, 0, static_cast<std::int64_t>(result.points.size()) - 1));
    for (auto i = static_cast<std::size_t>(std::max<std::int64_t>(near.segment + 1, 0)); i <= last; ++i)
        points.push_back({result.points[i].x, result.points[i].y, result.points[i].z});

    // This vector hides the member of the same name from here on, so the view centre had to be
    // fetched above.
    std::vector<ScreenF> screen;
    for (const WorldPoint& w : points) {
        const ScreenXY p = screen_point(c, w.x, w.y, w.z);
        if (screen.empty() || std::abs(p.x - screen.back().x) + std::abs(p.y - screen.back().y) >= 1.0)
            screen.push_back({static_cast<double>(p.x), static_cast<double>(p.y)});
    }
    screen = smooth_route(std::move(screen));

    // The segments, dashed on along the route; drawing stops where the route leaves the view.
    std::int64_t dash = 0;
    bool left_view = false;
    ScreenF exit_point{}, exit_direction{};
    for (std::size_t i = 1; i < screen.size(); ++i) {
        const ScreenF& p0 = screen[i - 1];
        const ScreenF& p1 = screen[i];
        double x0 = p0.x, y0 = p0.y, x1 = p1.x, y1 = p1.y;
        const bool visible = clip_line(x0, y0, x1, y1);
        if (visible) {
            // Carries the pattern across segments: in frame 0, after 13 points the next starts at
            // phase 5. The mask yields 0 to 7 even for a negative difference, such as -3 & 7 = 5,
            // so the line never turns solid.
            const std::int32_t phase = static_cast<std::int32_t>((dash - frame_count / 2) & 7);
            draw_line(s, whole(x0), whole(y0), whole(x1), whole(y1), ink.yellow, ink.black, phase, true);
            dash += static_cast<std::int64_t>(std::max(std::abs(x1 - x0), std::abs(y1 - y0)));
        }
        if (!inside_inner(p1.x, p1.y)) {
            left_view = true;
            // If the segment began inside, the clipped end is where the route leaves. Otherwise
            // the start is pulled onto the rectangle, which covers an avatar already outside it.
            if (inside_inner(p0.x, p0.y) && visible)
                exit_point = {x1, y1};
            else
                exit_point = {std::clamp(p0.x, double{inner_left}, double{inner_right}),
                              std::clamp(p0.y, double{inner_top}, double{inner_bottom})};
            exit_direction = {p1.x - p0.x, p1.y - p0.y};
            break;
        }
    }

    // Double chevrons where the route climbs or drops.
    std::int32_t reference = foot.z;
    double marker_x = -1000, marker_y = -1000;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const WorldPoint& w = points[i];
        // Measured from the last height that counted, not from the point before, so a gentle climb
        // adds up: 0, 8, 16 is marked at 16.
        if (std::abs(w.z - reference) < kHeightStep) continue;
        const bool up = w.z > reference;
        reference = w.z;
        const ScreenXY p = screen_point(c, w.x, w.y, w.z);
        if (!inside_inner(p.x, p.y) || std::abs(p.x - marker_x) + std::abs(p.y - marker_y) < 14) continue;
        marker_x = p.x;
        marker_y = p.y;
        const std::int32_t e = up ? 3 : -3;
        for (const auto& [shift, c] : {std::pair{1, ink.black}, std::pair{0, ink.yellow}})
            for (const std::int32_t step : {0, up ? -3 : 3}) {
                const std::int32_t ax = p.x + shift, ay = p.y - 3 + step + shift;
                thin_line(s, ax, ay, ax - 3, ay + e, c);
                thin_line(s, ax, ay, ax + 3, ay + e, c);
            }
    }

    const bool crosses = near.teleporter_ahead;
    // With a teleporter ahead the height refers to the last point of the drawn stretch, not to the
    // target.
    const std::int32_t dz = (crosses ? points.back().z : guide.z) - foot.z;
    const double length = std::hypot(exit_direction.x, exit_direction.y);
    if (left_view && length >= 1e-6) {
        const double ux = exit_direction.x / length, uy = exit_direction.y / length;
        const std::int32_t tx = whole(exit_point.x), ty = whole(exit_point.y);
        draw_edge_labels(s, tx, ty, ux, uy, std::to_string(near.remaining), dz);
    } else {
        // The foot was added first and smoothing keeps the ends, so the vector is never empty and
        // its last point is the end of the drawn route.
        const std::int32_t px = whole(screen.back().x), py = whole(screen.back().y);
        draw_height_label(s, px, py, dz);
        draw_pulsing_diamond(s, px, py);
    }
    return true;
}

}  // namespace vr
