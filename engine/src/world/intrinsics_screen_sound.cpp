/*
 * Holds a registration function with an empty body, which changes no state.
 */
#include "world/intrinsics.h"

namespace vr {

void register_screen_sound_intrinsics(World&) {}

}  // namespace vr
