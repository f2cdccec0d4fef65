#pragma once
#include <cstddef>
#include <new>
#include <vector>

namespace vr {

// Blocks of the size of T handed out again once freed, for objects a game makes and drops all the
// time (each action a character plays): after the first few, a steady frame asks the heap for
// nothing. A class takes it up through its own operator new and delete; a block of another size (a
// derived class) goes to the heap as usual. The blocks kept stay reachable from the stack, and the
// game makes these objects on one thread.
//
// The free blocks are kept as a stack of addresses rather than linked through themselves: taking one
// then reads nothing from the block, so making many objects at once (a crowd's actions) never waits
// for the memory of one freed block to learn where the next is. (Items take theirs from ItemBlocks,
// which keeps a map's items in the order they were made.)
template <typename T>
class RecycledBlocks {
public:
    static void* take(std::size_t size) {
        Free& free = blocks();
        if (size != sizeof(T)) return ::operator new(size);
        if (free.addresses.empty()) {
            // The stack grows with the blocks made, never when one is given back: a block given back
            // in a steady frame always finds room.
            if (free.addresses.capacity() <= free.made) free.addresses.reserve(free.made < 32 ? 64 : free.made * 2);
            void* block = ::operator new(size);
            ++free.made;
            return block;
        }
        void* block = free.addresses.back();
        free.addresses.pop_back();
        return block;
    }
    static void give(void* p, std::size_t size) noexcept {
        if (!p) return;
        Free& free = blocks();
        if (size != sizeof(T)) {
            ::operator delete(p);
            return;
        }
        if (free.addresses.size() == free.addresses.capacity()) {  // only for a block not made here
            ::operator delete(p);
            if (free.made > 0) --free.made;
            return;
        }
        free.addresses.push_back(p);
    }

private:
    struct Free {
        std::vector<void*> addresses;
        std::size_t made = 0;  // blocks of T taken from the heap and not given back to it
    };
    // Made on first use and never destroyed, so that the blocks stay reachable to the end.
    static Free& blocks() {
        static Free* const free = new Free();
        return *free;
    }
};

}  // namespace vr
