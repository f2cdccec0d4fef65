#pragma once
#include <cstddef>

namespace vr {

// The memory of plain items: blocks of the size of an Item cut from large slabs and handed out lowest
// address first. A map's tens of thousands of items, made one after another, then lie side by side
// in the order they were made, and the walks over them in that order (listing them in their chunks,
// taking them off the map again) read memory in order instead of missing the caches at every item.
// Freed blocks are kept for the next items, so a steady game asks the heap for nothing; the slabs are
// never given back and stay reachable to the end. A block of another size (a derived class) goes to
// the heap as usual. The game makes items on one thread.
class ItemBlocks {
public:
    // A block of the size of an Item when `size` is that, else one from the heap.
    static void* take(std::size_t size);
    // Gives back what `take` handed out for the same size.
    static void give(void* p, std::size_t size) noexcept;
};

}  // namespace vr
