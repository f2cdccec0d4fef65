#include "gamedata/colour_table.h"

#include <algorithm>
#include <cstring>

namespace vr {

ArgbColours argb_colours(const PaletteColours& palette8, const PaletteTransform& transform) {
    ArgbColours colours;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const Rgb c = transform.apply(palette8[i]);
        colours[i] = 0xFF000000u | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
    }
    return colours;
}

void look_up_colours(const ArgbColours& colours, const std::uint8_t* indices, std::uint32_t* out, std::size_t count) {
    // One load of eight indices in place of eight halves the loads of the plain loop.
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t w = 0;
        std::memcpy(&w, indices + i, sizeof w);
        for (std::size_t k = 0; k < 8; ++k) out[i + k] = colours[(w >> (8 * k)) & 0xff];
    }
    for (; i < count; ++i) out[i] = colours[indices[i]];
}

namespace {

// The C library's comparison uses the processor's widest registers: several times a plain loop's speed.
bool same_indices(const std::uint8_t* a, const std::uint8_t* b, std::size_t count) {
    return std::memcmp(a, b, count) == 0;
}

}  // namespace

void KeptColours::begin(const ArgbColours& colours, std::int32_t width, std::int32_t height,
                        const std::uint32_t* out) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    m_all = !m_kept || width != m_width || height != m_height || out != m_out || colours != m_colours;
    if (!m_all) return;
    m_indices.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    m_width = width;
    m_height = height;
    m_out = out;
    m_colours = colours;
    m_kept = true;
}

bool KeptColours::make_row(std::int32_t y, const std::uint8_t* indices, std::uint32_t* out) {
    std::uint8_t* kept = kept_row(y);
    const std::size_t width = static_cast<std::size_t>(m_width);
    if (m_all) {
        std::memcpy(kept, indices, width);
        look_up_colours(m_colours, indices, out, width);
        return true;
    }
    // Most rows of a steady scene are unchanged: one comparison tells them.
    if (same_indices(kept, indices, width)) return false;
    // In a changed row, whole blocks unchanged are passed over with one test; a changed block is
    // looked at eight indices at a time.
    constexpr std::size_t block = 32, word = 8;
    const auto differ = [](const std::uint8_t* a, const std::uint8_t* b) {
        std::uint64_t d = 0;
        for (std::size_t k = 0; k < block; k += word) {
            std::uint64_t p = 0, q = 0;
            std::memcpy(&p, a + k, word);
            std::memcpy(&q, b + k, word);
            d |= p ^ q;
        }
        return d != 0;
    };
    bool made = false;
    std::size_t x = 0;
    for (; x + block <= width; x += block) {
        if (!differ(kept + x, indices + x)) continue;
        for (std::size_t w = x; w < x + block; w += word) {
            std::uint64_t now = 0, before = 0;
            std::memcpy(&now, indices + w, word);
            std::memcpy(&before, kept + w, word);
            if (now == before) continue;
            std::memcpy(kept + w, &now, word);
            for (std::size_t k = 0; k < word; ++k) out[w + k] = m_colours[(now >> (8 * k)) & 0xff];
        }
        made = true;
    }
    for (; x < width; ++x) {
        if (kept[x] == indices[x]) continue;
        kept[x] = indices[x];
        out[x] = m_colours[indices[x]];
        made = true;
    }
    return made;
}

bool KeptColours::note_row(std::int32_t y, const std::uint8_t* indices) {
    std::uint8_t* kept = kept_row(y);
    const std::size_t width = static_cast<std::size_t>(m_width);
    if (!m_all && same_indices(kept, indices, width)) return false;
    std::memcpy(kept, indices, width);
    return true;
}

void KeptColours::make(const ArgbColours& colours, std::span<const std::uint8_t> indices, std::int32_t width,
                       std::int32_t height, std::vector<std::uint32_t>& out) {
    const std::size_t w = static_cast<std::size_t>(std::max(width, 0));
    const std::size_t count = w * static_cast<std::size_t>(std::max(height, 0));
    // Pixels of another count were written since, or were never made.
    if (out.size() != count) forget();
    out.resize(count);
    if (indices.size() < count) {
        // Too few indices for the size: nothing is kept of a picture made otherwise.
        forget();
        look_up_colours(colours, indices.data(), out.data(), indices.size());
        return;
    }
    begin(colours, width, height, out.data());
    // The rows of a steady scene are compared a band at a time, both pictures lying row after row:
    // one comparison of a few kilobytes in place of one a row. A band that differs is made row by row.
    constexpr std::int32_t band = 16;
    for (std::int32_t y = 0; y < height; y += band) {
        const std::int32_t rows = std::min(band, height - y);
        const std::size_t at = static_cast<std::size_t>(y) * w;
        if (!m_all && same_indices(kept_row(y), indices.data() + at, w * static_cast<std::size_t>(rows))) continue;
        for (std::int32_t r = y; r < y + rows; ++r)
            make_row(r, indices.data() + static_cast<std::size_t>(r) * w, out.data() + static_cast<std::size_t>(r) * w);
    }
}

const ArgbColours& ColourTable::colours(const PaletteColours& palette8, const PaletteTransform& transform) {
    // Asked every frame: the palettes, three bytes a colour without padding, compare as one block
    // rather than colour by colour.
    static_assert(sizeof(PaletteColours) == 3 * 256);
    if (m_version == 0 || transform.coefficients != m_transform.coefficients ||
        std::memcmp(palette8.data(), m_palette.data(), sizeof m_palette) != 0) {
        m_colours = argb_colours(palette8, transform);
        m_palette = palette8;
        m_transform = transform;
        ++m_version;
    }
    return m_colours;
}

}  // namespace vr
