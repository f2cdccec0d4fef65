#pragma once
#include <cstdint>

namespace vr {

class Actor;
class Item;
class ObjectTable;
class TypeFlags;

// How heavy an item is alone: weight x quality for family 9, (weight x quality + 9) / 10 for
// amounts (family 2), weight x 10 otherwise.
std::int32_t item_weight(const Item& item, const TypeFlags& types);
// How one item alone is weighed.
using WeightRule = std::int32_t (*)(const Item& item, const TypeFlags& types);
// The weight with everything inside, each item weighed by `weigh`, except that shape 79 never adds
// its contents. Each object counts once, so a cycle in damaged data cannot make the sum run away.
std::uint32_t item_total_weight(const ObjectTable& table, std::uint16_t id, const TypeFlags& types,
                                WeightRule weigh = item_weight);
// The most an actor can carry, in the tenths item_total_weight counts in: strength x 40, a negative
// strength counting as 0.
std::int64_t carry_limit(const Actor& actor);
// The room an item takes in a container; 0 for an invisible item (status flag 0x0010).
std::int32_t item_bulk(const Item& item, const TypeFlags& types);

}  // namespace vr
