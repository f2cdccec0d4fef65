#pragma once
#include <cstdint>

#include "samples/sample_game.h"

namespace vr::kit {

// The sample game with a start script: the music egg that a start without the opening scene sends
// its cache-in event to stands where that start looks for it, and its class sets the one-bit usecode
// global at `global_offset` to 1. Story conditions on that global hold from the first steps on.
SampleGameDesc sample_game_with_start_script(std::uint16_t global_offset);

}  // namespace vr::kit
