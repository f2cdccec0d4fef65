#pragma once
#include <cstdint>

#include "samples/sample_game.h"

namespace vr::kit {

// Numbers of the sample world's second map and of what it adds to the sample game.
namespace sample_world_numbers {
inline constexpr std::uint8_t cellar_map = 4;
inline constexpr std::uint16_t cellar_x = 8192;
inline constexpr std::uint16_t cellar_y = 8192;
inline constexpr std::uint8_t cellar_egg = 2;     // the destination egg's number on the cellar map
inline constexpr std::uint8_t cellar_keeper = 3;  // an NPC who lives on the cellar map
}  // namespace sample_world_numbers

// The sample game grown for the world's tests: a second map (the cellar, map 4) with a floor, a
// destination teleport egg and a character of its own, reached from a trigger teleport egg in the
// room of the start map; a backpack holding a key inside the room's chest (containers two deep);
// and usecode classes that answer the enter-fast-area, map-load and schedule events of the crate
// and the villager, so that their events start scripts. The sample game itself stays as it is.
SampleGameDesc sample_world();
// The sample world with a way back up: a teleporter in the cellar to the room's door egg.
SampleGameDesc sample_world_two_way();

}  // namespace vr::kit
