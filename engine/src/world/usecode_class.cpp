/*
 * Picks the usecode class that serves an object, testing the actor id range before the shape's
 * family.
 */
#include "world/usecode_class.h"

#include "gamedata/type_flags.h"
#include "gamedata/world_ids.h"
#include "world/item.h"
#include "world/object_table.h"

namespace vr {

namespace {
constexpr std::int32_t npc_class_bit = 0x400;
constexpr std::int32_t quality_class_base = 1151;
}  // namespace

std::int32_t usecode_class_of(const Item& item, const TypeFlags& types) {
    if (item.objid <= ObjectTable::last_actor_id) {
        if (item.ext_flags & item_ext_flag::npc) return item.objid | npc_class_bit;
        if (item.flags & item_flag::transient) return item.shape;
        return -1;
    }
    // An egg of quality 9 gives class 1160; actors have returned above, so their shape's family is
    // not consulted.
    if (types.lookup(item.shape).family() == item_family::egg) return item.quality + quality_class_base;
    return item.shape;
}

}  // namespace vr
