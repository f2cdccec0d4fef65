#pragma once
#include <cstdint>

namespace vr {

class Item;

// What the current map calls back into its owner when an item enters or leaves the fast area or
// must be destroyed. The World implements it; a stand-alone map has none.
class MapHooks {
public:
    virtual ~MapHooks() = default;
    virtual void on_enter_fast_area(Item& item) = 0;
    virtual void on_leave_fast_area(Item& item) = 0;
    virtual void destroy_object(std::uint16_t id) = 0;
};

}  // namespace vr
