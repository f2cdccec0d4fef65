/*
 * Works out where the game picture and an optional side panel go in the window, then builds the
 * window image from that placement. The layout is computed first and carries rectangles in output
 * pixels; composing, mapping a window point back to the game and placing a layer all read it
 * without changing it. Scale factors are formed in floating point and cut to whole pixels at the
 * end. A separate check tells whether a fixed-point stretch treats a row and its repeated form
 * alike.
 */
#include "gamedata/view_layout.h"

#include "gamedata/pixel_count.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vr {
namespace {

// Cuts a non-negative floating value to a whole number that fits in 32 bits.
std::int32_t cut(double v) {
    // Written as a negated test so that a NaN also gives 0.
    if (!(v > 0)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v);
}

std::int32_t at_least_one(std::int32_t v) {
    return v < 2 ? 1 : v;
}

// Copies `src` (sw × sh) into the rectangle (rx, ry, rw, rh) of `out` (ow × oh), nearest pixel.
void scale_into(std::vector<std::uint32_t>& out, std::int32_t ow, std::int32_t oh, std::int32_t rx,
                std::int32_t ry, std::int32_t rw, std::int32_t rh, std::span<const std::uint32_t> src,
                std::int32_t sw, std::int32_t sh) {
    // The rectangle may reach past the output on any side, so just the part inside is visited. Its
    // far edges are added in 64 bits, where they cannot overflow.
    const std::int64_t c0 = std::max(rx, 0), c1 = std::min<std::int64_t>(std::int64_t{rx} + rw, ow);
    const std::int64_t r0 = std::max(ry, 0), r1 = std::min<std::int64_t>(std::int64_t{ry} + rh, oh);
    for (std::int64_t r = r0; r < r1; ++r) {
        // The offset is taken from the rectangle's own top, not from the clipped one, so a cut-off
        // picture keeps its scale. With 200 rows shown in 400, row 3 of the rectangle reads source
        // row 1.
        const std::int64_t sy = std::min<std::int64_t>(sh - 1, (r - ry) * sh / rh);
        for (std::int64_t c = c0; c < c1; ++c) {
            const std::int64_t sx = std::min<std::int64_t>(sw - 1, (c - rx) * sw / rw);
            out[static_cast<std::size_t>(r * ow + c)] = src[static_cast<std::size_t>(sy * sw + sx)];
        }
    }
}

// True when `pixels` holds at least w × h values and both are positive.
bool picture_usable(std::span<const std::uint32_t> pixels, std::int32_t w, std::int32_t h) {
    if (w < 1 || h < 1) return false;
    auto count = checked_pixel_count(w, h);
    return count && pixels.size() >= *count;
}

}  // namespace

GamePointF ViewLayout::to_game(std::int32_t game_w, std::int32_t game_h, double px, double py) const {
    // An empty layout divides by 1 instead of 0. The result is not clamped: a point left of or
    // above the picture comes out negative.
    const double dw = w < 2 ? 1 : w;
    const double dh = h < 2 ? 1 : h;
    return {game_w * (px - x) / dw, game_h * (py - y) / dh};
}

ViewLayout compute_view_layout(std::int32_t out_w, std::int32_t out_h, std::int32_t game_w,
                               std::int32_t game_h, bool aspect_correction, ScaleMode mode, bool side_panel,
                               std::int32_t panel_min, std::int32_t panel_max) {
    ViewLayout v;
    const double W = at_least_one(out_w);
    const double H = at_least_one(out_h);
    const double gw = std::max(game_w, 1);
    const double gh = std::max(game_h, 1) * (aspect_correction ? 1.2 : 1.0);
    if (mode != ScaleMode::integer && mode != ScaleMode::stretch) mode = ScaleMode::fit;

    if (!side_panel) {
        if (mode == ScaleMode::stretch) {
            v.w = cut(W);
            v.h = cut(H);
            return v;
        }
        // The tighter direction sets the scale. A 320 × 240 picture in 1920 × 1080 gets min(4.5,
        // 6) = 4.5; integer mode cuts that to 4, which gives 1280 × 960 at (320, 60). An output
        // smaller than the picture keeps its fractional scale even in integer mode.
        double s = std::min(H / gh, W / gw);
        if (mode == ScaleMode::integer && W >= gw && H >= gh) s = std::max(1.0, std::floor(s));
        v.w = cut(gw * s);
        v.h = cut(gh * s);
        v.x = (cut(W) - v.w) / 2;
        v.y = (cut(H) - v.h) / 2;
        return v;
    }

    const double P = std::max(panel_min, 1);
    const double total = gw + P;
    if (mode == ScaleMode::stretch) {
        // The width is split in the ratio of picture to narrowest panel: 1600 output pixels with a
        // picture of 320 and a panel of 80 give the picture 1280.
        v.w = cut(W * gw / total);
        v.h = cut(H);
    } else {
        bool placed = false;
        if (mode == ScaleMode::integer && W >= total && H >= gh) {
            const double with_panel = std::floor(std::min(H / gh, W / total));
            const double without = std::floor(std::min(H / gh, W / gw));
            // A whole scale is used here only when room for the panel costs no step. With 320 ×
            // 240 and a panel of 100, 1920 × 1080 gives 4 both ways; 1280 × 960 gives 3 against 4,
            // so the fractional 1280 / 420 below is taken instead.
            if (with_panel == without) {
                const double s = std::max(1.0, with_panel);
                v.w = cut(gw * s);
                v.h = cut(gh * s);
                placed = true;
            }
        }
        if (!placed) {
            const double s = std::min(H / gh, W / total);
            v.w = std::max(1, cut(gw * s));
            v.h = std::max(1, cut(gh * s));
        }
    }
    v.x = 0;
    v.y = (cut(H) - v.h) / 2;

    // Output pixels per game pixel, taken from the width after cutting so that the panel matches
    // the picture as placed.
    const double q = v.w / gw;
    const std::int32_t rest = cut(W) - v.w;
    // The small addition keeps a quotient that rounding left just under a whole number from losing
    // a column. A rest of 640 at 4 output pixels per game pixel gives 160 columns.
    const std::int32_t columns = cut(rest / q + 0.000001);
    if (columns <= 0) return v;
    v.panel_columns = std::max(1, std::min(columns, std::max(panel_max, 1)));
    // Rounding up may not push the panel past the room that is left.
    v.panel_w = std::min<std::int64_t>(rest, std::llround(q * v.panel_columns));
    v.panel_y = v.y;
    v.panel_h = v.h;
    // A panel at its widest leaves room over: the picture and the panel sit centred together, as
    // the picture alone does.
    if (columns > v.panel_columns) v.x = (rest - v.panel_w) / 2;
    v.panel_x = v.x + v.w;
    return v;
}

bool compose_window_image(const ViewLayout& layout, std::int32_t out_w, std::int32_t out_h,
                          std::span<const std::uint32_t> game, std::int32_t game_w, std::int32_t game_h,
                          std::span<const std::uint32_t> panel, std::int32_t panel_w, std::int32_t panel_h,
                          std::vector<std::uint32_t>& out, std::string* error) {
    auto count = checked_pixel_count(out_w, out_h, 1, error);
    if (!count) {
        out.clear();
        return false;
    }
    out.assign(*count, 0xFF000000u);
    // The size test also keeps scale_into from dividing by a zero width or height.
    if (picture_usable(game, game_w, game_h) && layout.w > 0 && layout.h > 0)
        scale_into(out, out_w, out_h, layout.x, layout.y, layout.w, layout.h, game, game_w, game_h);
    if (layout.panel_columns > 0 && layout.panel_w >= 1 && layout.panel_h >= 1 &&
        picture_usable(panel, panel_w, panel_h))
        scale_into(out, out_w, out_h, layout.panel_x, layout.panel_y, layout.panel_w, layout.panel_h, panel,
                   panel_w, panel_h);
    return true;
}

LayerPlace layer_place(const ViewLayout& layout, std::int32_t picture_w, std::int32_t picture_h,
                       std::int32_t layer_w, std::int32_t layer_h, double shift_x, double shift_y) {
    // Output pixels per picture pixel. A picture of 320 in a rectangle of 1280 gives 4, so a shift
    // of 0.5 moves the layer 2 output pixels left.
    const double across = static_cast<double>(layout.w) / std::max(picture_w, 1);
    const double down = static_cast<double>(layout.h) / std::max(picture_h, 1);
    return {layout.x - shift_x * across, layout.y - shift_y * down, std::max(layer_w, 1) * across,
            std::max(layer_h, 1) * down};
}

bool stretch_agrees(std::int32_t length, std::int32_t repeat, std::int32_t out) {
    // With a repeat of 1 the two rows are the same, so they agree whatever the sizes.
    if (length < 1 || repeat < 1 || out < 1) return repeat == 1;
    // The source column of output column x is (step × x + step / 2) >> 16 with the step truncated.
    const std::uint64_t long_step = (static_cast<std::uint64_t>(length) * repeat << 16) / static_cast<std::uint64_t>(out);
    const std::uint64_t short_step = (static_cast<std::uint64_t>(length) << 16) / static_cast<std::uint64_t>(out);
    std::uint64_t at_long = long_step / 2, at_short = short_step / 2;
    // The rows agree where the long row's column lies among the copies of the short row's pixel, a
    // difference of 0 to repeat - 1. A negative difference wraps to a huge unsigned value and
    // fails the same comparison. For length 2, repeat 3 and out 4 the long columns are 0, 2, 3, 5
    // and the short ones 0, 0, 1, 1: differences 0, 2, 0, 2, so they agree.
    for (std::int32_t x = 0; x < out; ++x, at_long += long_step, at_short += short_step)
        if ((at_long >> 16) - (at_short >> 16) * static_cast<std::uint64_t>(repeat) >= static_cast<std::uint64_t>(repeat))
            return false;
    return true;
}

}  // namespace vr
