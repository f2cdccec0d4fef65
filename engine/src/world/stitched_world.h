#pragma once

namespace vr {

// The maps placed in one world space, and the streaming of the neighbouring maps' items. Both
// arrive with the world layout; a world in the "original" mode has neither.
class StitchedWorld {};
class NeighbourCache {};

}  // namespace vr
