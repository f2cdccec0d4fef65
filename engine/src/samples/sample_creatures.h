#pragma once
#include <cstdint>

#include "samples/sample_fight.h"

namespace vr::kit {

// Numbers of the creatures game: what it adds to the fight game.
namespace creatures {
inline constexpr std::uint16_t water = 347;     // a water floor tile
inline constexpr std::uint16_t shallows = 438;  // the other water floor tile
inline constexpr std::uint16_t lava = 409;      // a lava floor tile
inline constexpr std::uint16_t serpent = 135;   // a monster body with rising, sinking and ripple frames
inline constexpr std::uint16_t bait = 537;      // a piece of bait
inline constexpr std::uint8_t pond_map = 4;
// The pond map: grass from (pond_x, pond_y) for pond_tiles tiles of 128 each way; the water fills tiles
// 2 to 4 each way (shallows in the middle tile's row 4), the lava tiles 6 and 7 of rows 6 and 7.
inline constexpr std::int32_t pond_x = 8192, pond_y = 8192;
inline constexpr std::int32_t pond_tiles = 8;
// The middle of the water, the anchor of tile (3, 3), and a grass spot west of the water.
inline constexpr std::int32_t water_x = pond_x + 128 * 4, water_y = pond_y + 128 * 4;
inline constexpr std::int32_t shore_x = pond_x + 128 * 1, shore_y = pond_y + 128 * 4 - 64;
inline constexpr std::int32_t lava_x = pond_x + 128 * 7, lava_y = pond_y + 128 * 7;
// The serpent's frames after the 40 of a character: rising, sinking and the ripples while hidden.
inline constexpr std::uint16_t rising_first = 40, rising_last = 43;
inline constexpr std::uint16_t sinking_first = 44, sinking_last = 47;
inline constexpr std::uint16_t ripple_first = 48, ripple_last = 49;
}  // namespace creatures

// The fight game with a second map for creatures: the pond map (grass around a pool of water with a
// patch of lava), the water, shallows and lava floor shapes with their surface bits, the serpent body
// that fights like the ghoul and has frames for rising out of the water, sinking and hiding, and bait.
SampleGameDesc sample_creatures();

}  // namespace vr::kit
