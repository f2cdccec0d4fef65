#include "world/intrinsics.h"

namespace vr {

void register_character_intrinsics(World&) {}

}  // namespace vr
