#pragma once
#include <cstddef>
#include <new>
#include <vector>

namespace vr {

// Blocks of the size of T handed out again once freed, for objects a game makes and drops all the
// time (each action a character plays): after the first few, a steady frame asks the heap for
// nothing. A class takes it up through its own operator new and delete; a block of another size (a
// derived class) goes to the heap as usual. The blocks kept stay reachable from the list, and the
// game makes these objects on one thread.
//
// The free blocks are kept as a stack of addresses rather than linked through themselves: taking one
// then reads nothing from the block, so making thousands of objects at once (a map's items) never
// waits for the memory of one freed block to learn where the next is.
template <typename T>
class RecycledBlocks {
public:
    static void* take(std::size_t size) {
        std::vector<void*>& free = blocks();
        if (size != sizeof(T) || free.empty()) return ::operator new(size);
        void* block = free.back();
        free.pop_back();
        return block;
    }
    static void give(void* p, std::size_t size) noexcept {
        if (!p) return;
        std::vector<void*>& free = blocks();
        if (size != sizeof(T) || (free.size() == free.capacity() && !grow(free))) {
            ::operator delete(p);
            return;
        }
        free.push_back(p);
    }

private:
    // Room for more free blocks; false when the heap has none to give, and the block goes back to it.
    static bool grow(std::vector<void*>& free) noexcept {
        constexpr std::size_t first_room = 64;
        try {
            free.reserve(free.capacity() < first_room ? first_room : free.capacity() * 2);
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    // Made on first use and never destroyed, so that the blocks stay reachable to the end.
    static std::vector<void*>& blocks() {
        static std::vector<void*>* const list = new std::vector<void*>();
        return *list;
    }
};

}  // namespace vr
