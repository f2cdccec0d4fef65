#pragma once
#include <cstdint>

#include "samples/sample_game.h"

namespace vr::kit {

namespace sample {
// The opening's egg: the shape and quality a new game's start looks for, near the point it looks at.
inline constexpr std::uint16_t first_egg = 73;
inline constexpr std::uint16_t first_egg_quality = 36;
inline constexpr std::int32_t first_egg_x = 16188;
inline constexpr std::int32_t first_egg_y = 7500;
// What the Avatar says when the camera has come down to him.
inline constexpr const char* opening_words = "Where... am I?";
}  // namespace sample

// Gives the sample game an opening: the intro movie and the first egg on the start map, whose hatch
// script pans the camera from the egg to the Avatar, has him ask where he is and sets him free. The
// Avatar starts facing into the room.
void add_sample_opening(SampleGameDesc& g);

}  // namespace vr::kit
