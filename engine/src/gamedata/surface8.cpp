/*
 * Holds the surface's storage, clip rectangle and solid fills, and turns its palette indices into
 * colours. Resizing replaces the pixels and resets the clip, which later rectangle fills are cut
 * to. Each fill, like a resize, passes the rectangle it covered to `report_cover`.
 */
#include "gamedata/surface8.h"

#include "gamedata/pixel_count.h"
#include "gamedata/text_draw_log.h"

#include <algorithm>
#include <cstring>

namespace vr {

Surface8::Surface8(std::int32_t width, std::int32_t height) {
    resize(width, height);
}

bool Surface8::resize(std::int32_t width, std::int32_t height, std::string* error) {
    // Checked before any member changes, so a refused size keeps the old picture and clip.
    auto count = checked_pixel_count(width, height, 1, error);
    if (!count) return false;
    m_pixels.assign(*count, 0);
    m_width = width;
    m_height = height;
    m_clip = ClipRect{0, 0, width, height};
    report_cover(this, m_clip);
    return true;
}

void Surface8::set_clip(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    // The far edges are summed in 64 bits so that a huge w or h cannot wrap past the near edge.
    auto hold = [](std::int64_t v, std::int32_t limit) {
        // The inner `max` keeps the upper bound from falling below 0, as `clamp` needs ordered
        // bounds. On a surface 320 wide, x = -10 with w = 50 gives edges 0 and 40.
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, std::max(limit, 0)));
    };
    m_clip.x0 = hold(x, m_width);
    m_clip.y0 = hold(y, m_height);
    m_clip.x1 = hold(std::int64_t{x} + w, m_width);
    m_clip.y1 = hold(std::int64_t{y} + h, m_height);
}

void Surface8::fill(std::uint8_t index) {
    std::fill(m_pixels.begin(), m_pixels.end(), index);
    report_cover(this, ClipRect{0, 0, m_width, m_height});
}

void Surface8::fill_rect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint8_t index) {
    const auto left = std::max<std::int64_t>(x, m_clip.x0);
    const auto right = std::min<std::int64_t>(std::int64_t{x} + w, m_clip.x1);
    const auto top = std::max<std::int64_t>(y, m_clip.y0);
    const auto bottom = std::min<std::int64_t>(std::int64_t{y} + h, m_clip.y1);
    // Catches rectangles wholly outside the clip as well as negative sizes: x = 5 with w = -3
    // gives right = 2, left of the start. Past this point the span is positive and fits the row.
    if (left >= right || top >= bottom) return;
    report_cover(this, ClipRect{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                                static_cast<std::int32_t>(right), static_cast<std::int32_t>(bottom)});
    const auto span = static_cast<std::size_t>(right - left);
    for (auto r = static_cast<std::int32_t>(top); r < bottom; ++r) {
        std::memset(row(r) + left, index, span);
        // The mask row is null unless the attached plane has at least as many bytes as the surface
        // has pixels.
        if (auto* m = mask_row(r)) std::memset(m + left, 1, span);
    }
}

void Surface8::to_argb(const PaletteColours& palette8, const PaletteTransform& transform,
                       std::vector<std::uint32_t>& out) const {
    to_argb(argb_colours(palette8, transform), out);
}

void Surface8::to_argb(const ArgbColours& colours, std::vector<std::uint32_t>& out) const {
    // Sized to match the pixels first, because the lookup writes through a bare pointer.
    out.resize(m_pixels.size());
    look_up_colours(colours, m_pixels.data(), out.data(), m_pixels.size());
}

}  // namespace vr
