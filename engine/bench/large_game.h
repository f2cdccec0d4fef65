#pragma once
#include "samples/sample_game.h"

namespace vr::bench {

// The sample game grown to the order of a whole real game, for the benchmarks of what grows with
// it: 66 maps of fixed items (118,000 records in all), 25,000 movable objects on the start map,
// 132 characters and a usecode file of about 1.4 MB. The start room stays as it is, so the Avatar
// starts where he does in the sample game. `scale` 2 puts twice the movable objects on the start map
// (50,000), for what grows with a world larger than the real game's.
kit::SampleGameDesc large_game(std::size_t scale = 1);

namespace large {
inline constexpr std::uint32_t maps = 66;
inline constexpr std::size_t fixed_records = 118000;
inline constexpr std::size_t start_map_objects = 25000;
inline constexpr std::size_t characters = 132;
inline constexpr std::size_t usecode_bytes = 1400000;
// A map of fixed items only, away from the start map, that the map change goes to and back from.
inline constexpr std::uint32_t other_map = 4;
}  // namespace large

}  // namespace vr::bench
