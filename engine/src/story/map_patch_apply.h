#pragma once

namespace vr {

class World;

// Brings the current map in line with the map patches: adds the missing items of enabled patches,
// destroys those of disabled ones and moves the moved items. Waits for the map loading; for now it
// changes nothing.
void apply_map_patches(World& world);

}  // namespace vr
