#include "world/intrinsics.h"

namespace vr {

void register_intrinsics(World&) {}

}  // namespace vr
