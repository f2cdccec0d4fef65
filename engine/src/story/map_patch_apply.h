#pragma once

namespace vr {

class WorldMap;

// Brings the current map in line with the map patches: adds the missing items of enabled patches,
// destroys those of disabled ones and moves the moved items.
void apply_map_patches(WorldMap& world);

}  // namespace vr
