#include "game/intrinsics.h"

#include "world/intrinsic_support.h"

namespace vr {

void register_intrinsics(World& world) {
    register_item_position_intrinsics(world);
    register_item_property_intrinsics(world);
    register_item_movement_intrinsics(world);
    register_interface_intrinsics(world);
    register_character_intrinsics(world);
    register_avatar_time_intrinsics(world);
    register_screen_sound_intrinsics(world);
}

}  // namespace vr
