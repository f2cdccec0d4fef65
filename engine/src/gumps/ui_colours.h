#pragma once
// Interface colours given as RGB, turned into palette indices of the game's palette.
#include <cstdint>

#include "gamedata/palette.h"
#include "gamedata/surface8.h"

namespace vr {

class WorldObjects;

// The palette index within `range` nearest to the colour by 3·dR² + 4·dG² + 2·dB², the lowest index
// on ties; with `opaque_only` only indices the transform tables leave untinted count.
std::uint8_t ui_colour(const WorldObjects& world, Rgb colour, IndexRange range, bool opaque_only = false);

// The translucency table of the game's palette, built on first use and kept while the palette stays
// the same.
const BlendTable& ui_blend_table(const WorldObjects& world);

// Each channel moved toward white by `percent`.
Rgb lightened(Rgb c, std::int32_t percent);

}  // namespace vr
