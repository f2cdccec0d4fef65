#pragma once
#include <string>

#include "samples/sample_game.h"

namespace vr::kit {

// The tour: a sample game and, in a data folder beside it, small working examples of the engine's
// own data files, for a first look at the features that need them and as a starting point to copy.

// The creatures sample (the start room and the pond map) without its hostile ghoul, so that the
// tour starts in peace, and with the villager's conversation.
SampleGameDesc sample_tour_game();

// Writes the example data files into `folder` (created as needed): two companions with talk topics,
// barks, banter and companion magic; a water creature in the pond; monster levels and quest XP; stat
// growth with a trainer, a tome, an ordeal and quest stats; new topics for the villager; a critical
// path of three steps with a map link; two story chapters to jump to; and the editor's tile kit with
// one painted area. False with `error` when a file cannot be written.
bool write_tour_data(const std::string& folder, std::string& error);

}  // namespace vr::kit
