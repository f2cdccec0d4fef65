/*
 * Calling this registration function has no effect; its World parameter is unused.
 */
#include "world/intrinsics.h"

namespace vr {

void register_item_movement_intrinsics(World&) {}

}  // namespace vr
