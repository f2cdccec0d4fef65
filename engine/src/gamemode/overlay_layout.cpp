/*
 * Works out where overlays go on a 320 by 200 screen, which palette entries and cursor frame they
 * use, and which points a line covers. The functions keep no state: each result follows from the
 * arguments alone. Positions are top left corners, so a point from place_above can be handed to
 * lift_clear with the same width and height.
 */
#include "gamemode/overlay_layout.h"

#include <algorithm>
#include <cstdlib>

namespace vr {

namespace {
// The hover functions below write their limits as plain numbers for this same size, so a change
// here does not reach them.
constexpr std::int32_t kScreenW = 320, kScreenH = 200;
}  // namespace

std::uint8_t nearest_palette_index(const PaletteColours& palette, Rgb colour) {
    // Entries 0 to 15 are never chosen. The negative distance makes the first entry tried win at
    // once, and on a tie the lowest index stays.
    std::int32_t best = 16;
    std::int64_t best_distance = -1;
    for (std::int32_t i = 16; i < 256; ++i) {
        const Rgb& c = palette[static_cast<std::size_t>(i)];
        const std::int64_t dr = c.r - colour.r, dg = c.g - colour.g, db = c.b - colour.b;
        const std::int64_t d = dr * dr + dg * dg + db * db;
        if (best_distance < 0 || d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return static_cast<std::uint8_t>(best);
}

OverlayColours overlay_colours(const PaletteColours& p) {
    OverlayColours c;
    c.parchment = nearest_palette_index(p, {222, 206, 160});
    c.dark_red = nearest_palette_index(p, {120, 30, 20});
    c.dark_brown = nearest_palette_index(p, {70, 56, 40});
    c.light_yellow = nearest_palette_index(p, {255, 236, 96});
    c.shadow_brown = nearest_palette_index(p, {40, 24, 8});
    c.red = nearest_palette_index(p, {255, 0, 0});
    c.yellow = nearest_palette_index(p, {255, 255, 0});
    c.green = nearest_palette_index(p, {0, 255, 0});
    return c;
}

// Centres the box on the anchor with its bottom edge there, then pushes it onto the screen. A 100
// by 20 box at anchor (10, 50) would start at x -40 and is held at 0, with y 30. A box larger than
// the screen starts at 0.
OverlayPoint place_above(std::int32_t anchor_x, std::int32_t anchor_y, std::int32_t w, std::int32_t h) {
    return {std::min(std::max(kScreenW - w, 0), std::max(anchor_x - w / 2, 0)),
            std::min(std::max(kScreenH - h, 0), std::max(anchor_y - h, 0))};
}

OverlayPoint lift_clear(OverlayPoint at, std::int32_t w, std::int32_t h, const OverlayBox* taken, std::size_t count,
                        std::int32_t top) {
    // Each lift moves the box strictly up, so this ends within the boxes' count of passes.
    for (std::size_t pass = 0; pass <= count; ++pass) {
        // A lift can bring the box into one already passed in this round, so the rounds repeat
        // until none moves it.
        bool lifted = false;
        for (std::size_t i = 0; i < count; ++i) {
            const OverlayBox& t = taken[i];
            if (t.x < at.x + w && at.x < t.x + t.w && t.y < at.y + h && at.y < t.y + t.h) {
                // Leaves one free row: a box 10 high above one at y 50 goes to 39 and covers rows
                // 39 to 48. If that would pass `top`, the box stays where it is, even though it
                // still overlaps.
                const std::int32_t y = t.y - h - 1;
                if (y < top) return at;
                at.y = y;
                lifted = true;
            }
        }
        if (!lifted) break;
    }
    return at;
}

OverlayPoint hover_text_origin(std::int32_t w, std::int32_t h, std::int32_t px, std::int32_t py) {
    OverlayPoint at;
    // Prefers 12 pixels below and right of the pointer, and flips each axis on its own when the
    // text would not fit. At py 180 a text 10 high would end at 202, so it goes to 158. If the
    // flipped side is too short as well, the text is pinned near the edge.
    if (h + py + 12 < 199)
        at.y = py + 12;
    else
        at.y = py - h - 12 >= 3 ? py - h - 12 : 2;
    if (w + px + 12 < 318)
        at.x = px + 12;
    else
        at.x = px - w - 12 >= 4 ? px - w - 12 : 3;
    return at;
}

OverlayPoint window_hover_origin(std::int32_t text_w, std::int32_t text_h, std::int32_t px,
                                 std::int32_t /*x*/, std::int32_t y, std::int32_t /*w*/, std::int32_t h,
                                 std::int32_t py) {
    // Only the window's rows matter: across, the text centres on the pointer. The text's box reaches
    // 3 pixels left and right of it, 2 above and below; it keeps a pixel clear of the window and of
    // the screen's edges.
    const std::int32_t below = y + h + 3, above = y - text_h - 3;
    OverlayPoint at;
    if (below + text_h + 3 <= 200)
        at.y = below;
    else if (above >= 3)
        at.y = above;
    else
        return hover_text_origin(text_w, text_h, px, py);
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. Text wider than 312 starts at 4.
    at.x = std::clamp(px - text_w / 2, 4, std::max(4, 316 - text_w));
    return at;
}

std::int32_t cursor_frame(const CursorSituation& s) {
    // Eight frames per speed, turned by one: speed 2 with direction 3 gives 20, and direction 7
    // wraps to the first frame of its row. The tests below run in order of priority, so a refused
    // drag beats everything and a target request beats an open window's own cursor.
    const std::int32_t arrow = 8 * std::clamp(s.speed, 0, 2) + ((s.direction + 1) & 7);
    if (s.drag_refused) return kCursorRefused;
    if (s.dragging_item) {
        if (s.drop_verdict == 0) return kCursorRefused;
        if (s.drop_verdict == 2) return kCursorTarget;
        return arrow;
    }
    if (s.target_request) return kCursorTarget;
    if (!s.modal_open) {
        if (s.refusal) return kCursorRefused;
        if (s.fighting) return 25 + ((s.direction + 1) & 7);
        return arrow;
    }
    if (s.modal_cursor == -2) return kCursorNone;
    if (s.modal_cursor == -1) return kCursorPointer;
    return s.modal_cursor;
}

void line_points(OverlayPoint a, OverlayPoint b, std::vector<OverlayPoint>& out) {
    out.clear();
    const std::int32_t dx = b.x - a.x, dy = b.y - a.y;
    // One point per pixel of the longer axis, both ends included. From (0,0) to (4,2) that makes
    // five points with y 0, 0, 1, 1, 2. A single point is returned early, as n - 1 would divide by
    // zero.
    const std::int32_t n = std::max(std::abs(dx), std::abs(dy)) + 1;
    if (n == 1) {
        out.push_back(a);
        return;
    }
    for (std::int64_t i = 0; i < n; ++i)
        out.push_back({a.x + static_cast<std::int32_t>(dx * i / (n - 1)), a.y + static_cast<std::int32_t>(dy * i / (n - 1))});
}

}  // namespace vr
