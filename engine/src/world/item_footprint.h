#pragma once
#include "gamedata/type_flags.h"
#include "world/item.h"

namespace vr {

// The item's box from its shape's type flags (the corrected record while the bug-fix switch is on),
// x and y exchanged when the item is flipped. Sorting, picking, collision and the searches all use it.
inline Footprint item_footprint(const Item& item, const TypeFlagRecord& record) {
    return record.footprint((item.flags & item_flag::flipped) ? Flipped::yes : Flipped::no);
}

inline Footprint item_footprint(const Item& item, const TypeFlags& types) {
    return item_footprint(item, types.lookup(item.shape));
}

}  // namespace vr
