#include "world/intrinsics.h"

namespace vr {

void register_interface_intrinsics(World&) {}

}  // namespace vr
