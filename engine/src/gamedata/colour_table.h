#pragma once
#include "gamedata/palette.h"
#include "gamedata/palette_transform.h"

#include <array>
#include <cstdint>

namespace vr {

// The 256 colours of a palette as opaque 0xAARRGGBB values after a palette transform.
using ArgbColours = std::array<std::uint32_t, 256>;

// Each colour of `palette8` passed through `transform` once.
ArgbColours argb_colours(const PaletteColours& palette8, const PaletteTransform& transform);

// `out[i] = colours[indices[i]]` for `count` pixels, eight indices read at a time.
void look_up_colours(const ArgbColours& colours, const std::uint8_t* indices, std::uint32_t* out, std::size_t count);

// `argb_colours` kept from call to call: made again only when the palette or the transform differs
// from the last call's, so a frame under a steady fade costs no colour work.
class ColourTable {
public:
    const ArgbColours& colours(const PaletteColours& palette8, const PaletteTransform& transform);
    // Counts the times the colours were made again; a caller keeping tables derived from them
    // remakes those when it changes.
    std::uint64_t version() const { return m_version; }

private:
    std::uint64_t m_version = 0;  // 0: never made
    PaletteColours m_palette{};
    PaletteTransform m_transform;
    ArgbColours m_colours{};
};

}  // namespace vr
