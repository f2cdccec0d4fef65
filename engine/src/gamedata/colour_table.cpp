#include "gamedata/colour_table.h"

namespace vr {

ArgbColours argb_colours(const PaletteColours& palette8, const PaletteTransform& transform) {
    ArgbColours colours;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const Rgb c = transform.apply(palette8[i]);
        colours[i] = 0xFF000000u | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
    }
    return colours;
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
