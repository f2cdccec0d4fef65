#include "story/map_patch_apply.h"

#include "world/world.h"

namespace vr {

void apply_map_patches(World& world) {
    world.apply_map_patches();
}

}  // namespace vr
