/*
 * An empty registration function: calling it leaves the given World unchanged.
 */
#include "world/intrinsics.h"

namespace vr {

void register_avatar_time_intrinsics(World&) {}

}  // namespace vr
