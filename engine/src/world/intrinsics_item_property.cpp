/*
 * The registration function here does nothing with the World passed in.
 */
#include "world/intrinsics.h"

namespace vr {

void register_item_property_intrinsics(World&) {}

}  // namespace vr
