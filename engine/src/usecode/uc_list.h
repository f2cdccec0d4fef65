#pragma once
#include <cstdint>
#include <vector>

#include "gamedata/bytes.h"

namespace vr {

// The value of a usecode list id: elements of a fixed size, back to back.
struct UCList {
    std::uint32_t element_size = 0;
    std::vector<std::uint8_t> bytes;

    // Whole elements held; 0 when the element size is 0.
    std::uint32_t count() const {
        return element_size == 0 ? 0 : static_cast<std::uint32_t>(bytes.size() / element_size);
    }
    // Elements that begin with a string or object id: none when an element is too small to hold
    // one, so that reading ids never passes the end of the list.
    std::uint32_t id_count() const { return element_size < 2 ? 0 : count(); }
    // The u16 id in the first two bytes of element i; 0 past id_count().
    std::uint16_t id_at(std::uint32_t i) const {
        if (element_size < 2 || i >= count()) return 0;
        return le16(bytes.data() + static_cast<std::size_t>(i) * element_size);
    }
};

}  // namespace vr
