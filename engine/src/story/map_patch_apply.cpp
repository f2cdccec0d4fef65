/*
 * Hands the call straight to the world map, which does the patching.
 */
#include "story/map_patch_apply.h"

#include "world/world_map.h"

namespace vr {

void apply_map_patches(WorldMap& world) {
    world.apply_map_patches();
}

}  // namespace vr
