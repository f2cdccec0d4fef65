#pragma once
#include <cstdint>

namespace vr {

class Item;
class TypeFlags;

// The usecode class of an object, or -1 when it has none. A character (id up to 255) flagged as an
// NPC uses class id | 0x400, a transient one its shape, any other none. An item uses its shape, or
// quality + 1151 when its shape's family is 4 (an egg whose class its quality chooses).
std::int32_t usecode_class_of(const Item& item, const TypeFlags& types);

}  // namespace vr
