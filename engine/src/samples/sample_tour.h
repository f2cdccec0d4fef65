#pragma once
#include <string>

#include "samples/sample_creatures.h"

namespace vr::kit {

namespace tour {
// Where the porch's egg brings the Avatar on the pond map: egg 2 on the grass west of the water.
inline constexpr std::uint16_t pond_arrival = 2;
inline constexpr std::int32_t pond_arrival_x = creatures::pond_x + 128, pond_arrival_y = creatures::pond_y + 512;
// The pouch on the start room's floor, beside the gold.
inline constexpr std::int32_t pouch_x = sample::room_x + 576, pouch_y = sample::room_y + 512;
}  // namespace tour

// The tour: a sample game and, in a data folder beside it, small working examples of the engine's
// own data files, for a first look at the features that need them and as a starting point to copy.

// The creatures sample (the start room and the pond map) without its hostile ghoul, so that the
// tour starts in peace, with the villager's conversation and the Avatar's kit; the egg on the room's
// porch leads to the pond (the tour has no yard), and one at the pond's north-west corner back; a
// pouch holding a key lies beside the gold.
SampleGameDesc sample_tour_game();

// Writes the example data files into `folder` (created as needed): two companions with talk topics,
// barks, banter and companion magic; a water creature in the pond; monster levels and quest XP; stat
// growth with a trainer, a tome, an ordeal and quest stats; new topics for the villager and the title
// he greets the Avatar by once told; names for the pieces the paperdoll shows; a critical
// path of three steps with a map link; two story chapters to jump to; and the editor's tile kit with
// one painted area. False with `error` when a file cannot be written.
bool write_tour_data(const std::string& folder, std::string& error);

}  // namespace vr::kit
