#include "story/map_patch_apply.h"

namespace vr {

void apply_map_patches(World&) {}

}  // namespace vr
