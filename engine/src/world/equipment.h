#pragma once
#include <cstdint>

namespace vr {

class WorldObjects;

// Equipment slots of an actor: 1 to 6 by the shape's equip slot, 7 the backpack.
inline constexpr std::int32_t first_equipment_slot = 1;
inline constexpr std::int32_t backpack_slot = 7;

// The item the actor wears in the slot (an equipped item directly inside it whose z is the slot);
// 0 when the slot is empty, the id names no actor or the slot is not 1 to 7.
std::uint16_t equipped_item(const WorldObjects& world, std::uint16_t actor, std::int32_t slot);

}  // namespace vr
