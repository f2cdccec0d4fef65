#pragma once
#include <cstddef>
#include <new>

namespace vr {

// Blocks of the size of T handed out again once freed, for objects a game makes and drops all the
// time (each action a character plays): after the first few, a steady frame asks the heap for
// nothing. A class takes it up through its own operator new and delete; a block of another size (a
// derived class) goes to the heap as usual. The blocks kept stay reachable from the list, and the
// game makes these objects on one thread.
template <typename T>
class RecycledBlocks {
public:
    static void* take(std::size_t size) {
        if (size != sizeof(T) || !s_free) return ::operator new(size);
        Free* block = s_free;
        s_free = block->next;
        return block;
    }
    static void give(void* p, std::size_t size) noexcept {
        if (!p) return;
        if (size != sizeof(T)) {
            ::operator delete(p);
            return;
        }
        Free* block = static_cast<Free*>(p);
        block->next = s_free;
        s_free = block;
    }

private:
    struct Free {
        Free* next;
    };
    inline static Free* s_free = nullptr;
};

}  // namespace vr
