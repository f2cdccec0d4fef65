/*
 * Finds what an actor wears by scanning its contents, where an equipped item's z holds its slot
 * number instead of a height.
 */
#include "world/equipment.h"

#include "world/world_objects.h"

namespace vr {

std::uint16_t equipped_item(const WorldObjects& world, std::uint16_t actor, std::int32_t slot) {
    if (slot < first_equipment_slot || slot > backpack_slot) return 0;
    const Item* holder = world.objects.find(actor);
    if (!holder || !holder->as_actor()) return 0;
    for (std::uint16_t id : holder->contents) {
        const Item* item = world.objects.find(id);
        // The parent must match too, so a listed id alone is not enough.
        if (item && item->parent == actor && (item->flags & item_flag::equipped) && item->z == slot)
            return id;
    }
    return 0;
}

}  // namespace vr
