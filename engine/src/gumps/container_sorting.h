#pragma once
// The rules by which a container window tidies its contents: item categories, which piles merge,
// and the order the items are listed in.
#include <cstdint>

namespace vr {

class GameData;
class Item;
class WorldObjects;

// Item categories in sort order.
namespace sort_category_id {
inline constexpr std::int32_t weapons = 0;
inline constexpr std::int32_t armour = 1;
inline constexpr std::int32_t reagents = 2;
inline constexpr std::int32_t magic = 3;
inline constexpr std::int32_t potions = 4;
inline constexpr std::int32_t keys = 5;
inline constexpr std::int32_t food = 6;
inline constexpr std::int32_t money = 7;
inline constexpr std::int32_t books = 8;
inline constexpr std::int32_t containers = 9;
inline constexpr std::int32_t misc = 10;
}  // namespace sort_category_id

// The category (0 to 10) of a shape, from its equipment type, its family and its usecode class name.
std::int32_t sort_category(const GameData& data, std::uint16_t shape);

// Whether the item is a pile with a quantity (family 2 or 9).
bool has_quantity(const WorldObjects& world, const Item& item);

// Whether pile b may be merged into pile a: same shape, different objects, both in or both out of
// the Avatar's keeping, and for family 9 frames of the same group.
bool can_stack(const WorldObjects& world, const Item& a, const Item& b);

// The listing order of two items of a container: category, larger frame, shape, frame, larger
// quantity, then object id.
bool sort_order_less(const WorldObjects& world, std::uint16_t a, std::uint16_t b);

}  // namespace vr
