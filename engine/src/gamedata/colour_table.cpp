#include "gamedata/colour_table.h"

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

const ArgbColours& ColourTable::colours(const PaletteColours& palette8, const PaletteTransform& transform) {
    if (m_version == 0 || transform.coefficients != m_transform.coefficients || palette8 != m_palette) {
        m_colours = argb_colours(palette8, transform);
        m_palette = palette8;
        m_transform = transform;
        ++m_version;
    }
    return m_colours;
}

}  // namespace vr
