#pragma once
// The drawing pieces behind the companions' pictures: the palette colour nearest to a picture's,
// the two-times enlargement of small figures, and the dotted background of the paperdoll frame.
#include <cstdint>
#include <string>
#include <string_view>

#include "gamedata/shape.h"

namespace vr {

class GameData;

// The colour of palette indices 16 to 254 nearest to (r, g, b), greens weighing most; with the
// transform tables loaded only indices that no transform changes count, and 16 when none does.
std::uint8_t nearest_palette_index(const GameData& data, std::uint8_t r, std::uint8_t g, std::uint8_t b);

// The frame enlarged twice in each direction, edges and offsets included, keeping diagonal lines
// smooth where plain doubling would make steps (each source pixel becomes a 2 × 2 block that takes a
// neighbour's colour in a corner where two matching neighbours meet).
ShapeFrame scale2x(const ShapeFrame& source);

// The paperdoll frame's background colour at a column and row: a fixed scatter of the two
// background indices, the same at the same place every time.
std::uint8_t background_noise(std::int32_t x, std::int32_t y);
inline constexpr std::uint8_t background_dark = 21;
inline constexpr std::uint8_t background_light = 22;

// Whether a picture name read from companions.json stays inside the data folder: not absolute, and
// with no ".." part, backslash or NUL. False with the reason.
bool picture_name_allowed(std::string_view name, std::string& reason);

}  // namespace vr
