#include "world/intrinsics.h"

namespace vr {

void register_item_position_intrinsics(World&) {}

}  // namespace vr
