/*
 * Builds the program's one intrinsic table by running the register function of each family over
 * it, and shares that table with a World's script machine.
 */
#include "game/intrinsics.h"

#include "usecode/uc_machine.h"
#include "world/intrinsic_support.h"
#include "world/world.h"

namespace vr {

const IntrinsicTable& game_intrinsics() {
    // The language fills a local static once, even when threads meet here.
    static const IntrinsicTable table = [] {
        IntrinsicTable t;
        register_item_position_intrinsics(t);
        register_item_property_intrinsics(t);
        register_item_movement_intrinsics(t);
        register_interface_intrinsics(t);
        register_character_intrinsics(t);
        register_avatar_time_intrinsics(t);
        register_screen_sound_intrinsics(t);
        return t;
    }();
    return table;
}

void register_intrinsics(World& world) {
    world.usecode.share_intrinsics(game_intrinsics());
}

}  // namespace vr
