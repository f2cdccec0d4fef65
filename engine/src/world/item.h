#pragma once
#include <cstdint>

namespace vr {

// One object of the game world, held by the ObjectTable under its object id. This holds only what the
// table itself needs; the item's position, shape, flags and containment join it as the world grows.
class Item {
public:
    Item() = default;
    virtual ~Item() = default;
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    // The object id under which the table holds it; 0 until stored.
    std::uint16_t objid = 0;
};

}  // namespace vr
