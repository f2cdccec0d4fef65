#include "gamedata/kept_picture.h"

#include "gamedata/text_draw_log.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vr {

namespace {

// How far ahead the comparison of the two sprite lists looks for the place where they meet again
// after sprites entered or left.
constexpr std::size_t look_ahead = 8;
// Beyond this many places to draw again, or this share of the surface, drawing everything costs less.
constexpr std::size_t max_dirty = 64;
constexpr std::int64_t max_dirty_share = 2;  // half the surface

std::int32_t hold32(std::int64_t v) {
    constexpr std::int64_t bound = std::int64_t{1} << 30;
    return static_cast<std::int32_t>(std::clamp(v, -bound, bound));
}

bool meets(const ClipRect& a, const ClipRect& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

bool holds(const ClipRect& outer, const ClipRect& inner) {
    return outer.x0 <= inner.x0 && outer.y0 <= inner.y0 && inner.x1 <= outer.x1 && inner.y1 <= outer.y1;
}

}  // namespace

void KeptPicture::paint(Surface8& surface, bool clear, std::int32_t origin_x, std::int32_t origin_y,
                        std::uint64_t shapes) {
    const std::span<std::uint8_t> pixels = surface.pixels();
    const ClipRect whole{0, 0, surface.width(), surface.height()};
    const bool comparable = m_valid && m_width == surface.width() && m_height == surface.height() &&
                            m_clip == surface.clip() && m_shapes == shapes && m_pixels.size() == pixels.size() &&
                            m_kept_remaps == m_remaps;
    if (comparable && origin_x == m_origin_x && origin_y == m_origin_y && m_kept_calls == m_calls) {
        copy_out(surface);
        // Every pixel written, as a clear would have covered them.
        if (clear) report_cover(&surface, whole);
        return;
    }
    // A narrower clip keeps pixels outside it that a moved picture would carry in.
    if (comparable && surface.clip() == whole &&
        paint_changes(surface, hold32(std::int64_t{m_origin_x} - origin_x), hold32(std::int64_t{m_origin_y} - origin_y))) {
        if (clear) report_cover(&surface, whole);
        for (const ClipRect& d : m_dirty) copy_in(surface, d);
        swap_lists();
        m_origin_x = origin_x;
        m_origin_y = origin_y;
        return;
    }
    if (clear) surface.fill(0);
    for (const SpriteDraw& c : m_calls)
        surface.draw_frame(*c.sprite, c.x, c.y, c.flipped, c.translucency, c.blend, c.remap);
    keep(surface, origin_x, origin_y, shapes);
}

bool KeptPicture::add_dirty(ClipRect r) {
    r.x0 = std::max(r.x0, 0);
    r.y0 = std::max(r.y0, 0);
    r.x1 = std::min(r.x1, m_width);
    r.y1 = std::min(r.y1, m_height);
    if (r.x0 >= r.x1 || r.y0 >= r.y1) return true;
    // Sprites that came into view mostly lie in the strip that did: drawn there already.
    for (const ClipRect& d : m_dirty)
        if (holds(d, r)) return true;
    m_dirty_area += std::int64_t{r.x1 - r.x0} * (r.y1 - r.y0);
    if (m_dirty.size() >= max_dirty || m_dirty_area * max_dirty_share > std::int64_t{m_width} * m_height)
        return false;
    m_dirty.push_back(r);
    return true;
}

bool KeptPicture::paint_changes(Surface8& surface, std::int32_t dx, std::int32_t dy) {
    const std::int32_t width = surface.width(), height = surface.height();
    if (std::abs(dx) >= width || std::abs(dy) >= height) return false;
    m_dirty.clear();
    m_dirty_area = 0;
    // The strips the move brought into view.
    if (dx > 0 && !add_dirty({0, 0, dx, height})) return false;
    if (dx < 0 && !add_dirty({width + dx, 0, width, height})) return false;
    if (dy > 0 && !add_dirty({0, 0, width, dy})) return false;
    if (dy < 0 && !add_dirty({0, height + dy, width, height})) return false;

    // The two lists are walked side by side. Sprites matched stay in the same order; each one on
    // either side left unmatched marks where it lies (the kept ones moved by the shift) to be drawn
    // again. A pixel outside every such place is then met by matched sprites only, the same ones in
    // the same order as in the kept picture.
    const auto same = [dx, dy](const SpriteDraw& kept, const SpriteDraw& now) {
        return kept.sprite == now.sprite && std::int64_t{kept.x} + dx == now.x &&
               std::int64_t{kept.y} + dy == now.y && kept.flipped == now.flipped &&
               kept.translucency == now.translucency && kept.blend == now.blend && kept.remap == now.remap;
    };
    const auto moved = [dx, dy](const ClipRect& r) {
        return ClipRect{hold32(std::int64_t{r.x0} + dx), hold32(std::int64_t{r.y0} + dy),
                        hold32(std::int64_t{r.x1} + dx), hold32(std::int64_t{r.y1} + dy)};
    };
    const std::size_t kept_count = m_kept_calls.size(), count = m_calls.size();
    std::size_t i = 0, j = 0;
    while (i < kept_count || j < count) {
        if (i < kept_count && j < count && same(m_kept_calls[i], m_calls[j])) {
            ++i;
            ++j;
            continue;
        }
        // The nearest place where the lists meet again: sprites entered, or left; else one changed.
        std::size_t entered = 1, left = 1;
        if (i == kept_count) {
            left = 0;
        } else if (j == count) {
            entered = 0;
        } else {
            for (std::size_t k = 1; k <= look_ahead; ++k) {
                if (j + k < count && same(m_kept_calls[i], m_calls[j + k])) {
                    entered = k;
                    left = 0;
                    break;
                }
                if (i + k < kept_count && same(m_kept_calls[i + k], m_calls[j])) {
                    entered = 0;
                    left = k;
                    break;
                }
            }
        }
        for (std::size_t k = 0; k < entered; ++k)
            if (!add_dirty(m_areas[j + k])) return false;
        for (std::size_t k = 0; k < left; ++k)
            if (!add_dirty(moved(m_kept_areas[i + k]))) return false;
        i += left;
        j += entered;
    }

    // The kept picture, moved: surface pixel (x, y) shows what (x − dx, y − dy) showed.
    m_wrap_x = (m_wrap_x - dx % width + width) % width;
    m_wrap_y = (m_wrap_y - dy % height + height) % height;
    copy_out(surface);
    const std::span<std::uint8_t> pixels = surface.pixels();
    const auto w = static_cast<std::size_t>(width);
    // Each place drawn again from a cleared start.
    for (const ClipRect& d : m_dirty) {
        for (std::int32_t y = d.y0; y < d.y1; ++y)
            std::memset(pixels.data() + static_cast<std::size_t>(y) * w + static_cast<std::size_t>(d.x0), 0,
                        static_cast<std::size_t>(d.x1 - d.x0));
        surface.set_clip(d.x0, d.y0, d.x1 - d.x0, d.y1 - d.y0);
        for (std::size_t k = 0; k < count; ++k) {
            if (!meets(m_areas[k], d)) continue;
            const SpriteDraw& c = m_calls[k];
            surface.draw_frame(*c.sprite, c.x, c.y, c.flipped, c.translucency, c.blend, c.remap);
        }
    }
    surface.set_clip(0, 0, width, height);
    return true;
}

void KeptPicture::copy_out(Surface8& surface) const {
    const auto w = static_cast<std::size_t>(m_width), wrap = static_cast<std::size_t>(m_wrap_x);
    std::uint8_t* out = surface.pixels().data();
    for (std::int32_t y = 0; y < m_height; ++y, out += w) {
        const std::uint8_t* row = m_pixels.data() + static_cast<std::size_t>((y + m_wrap_y) % m_height) * w;
        std::memcpy(out, row + wrap, w - wrap);
        std::memcpy(out + (w - wrap), row, wrap);
    }
}

void KeptPicture::copy_in(const Surface8& surface, const ClipRect& r) {
    const auto w = static_cast<std::size_t>(m_width);
    const std::uint8_t* in = surface.pixels().data();
    // The columns of the rectangle, from where they lie in the kept rows, in at most two runs.
    const std::int32_t from = (r.x0 + m_wrap_x) % m_width;
    const std::int32_t first = std::min(r.x1 - r.x0, m_width - from);
    for (std::int32_t y = r.y0; y < r.y1; ++y) {
        std::uint8_t* row = m_pixels.data() + static_cast<std::size_t>((y + m_wrap_y) % m_height) * w;
        const std::uint8_t* src = in + static_cast<std::size_t>(y) * w + static_cast<std::size_t>(r.x0);
        std::memcpy(row + from, src, static_cast<std::size_t>(first));
        std::memcpy(row, src + first, static_cast<std::size_t>(r.x1 - r.x0 - first));
    }
}

void KeptPicture::swap_lists() {
    std::swap(m_kept_calls, m_calls);
    std::swap(m_kept_areas, m_areas);
    std::swap(m_kept_remaps, m_remaps);
}

void KeptPicture::keep(const Surface8& surface, std::int32_t origin_x, std::int32_t origin_y, std::uint64_t shapes) {
    const std::span<const std::uint8_t> pixels = surface.pixels();
    m_pixels.assign(pixels.begin(), pixels.end());
    m_wrap_x = m_wrap_y = 0;
    swap_lists();
    m_width = surface.width();
    m_height = surface.height();
    m_clip = surface.clip();
    m_origin_x = origin_x;
    m_origin_y = origin_y;
    m_shapes = shapes;
    m_valid = true;
}

}  // namespace vr
