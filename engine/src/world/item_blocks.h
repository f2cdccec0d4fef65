#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace vr {

// The memory of plain items: blocks of one size cut from large slabs and handed out lowest address
// first. A map's tens of thousands of items, made one after another, then lie side by side in the
// order they were made, and the walks over them in that order (listing them in their chunks, taking
// them off the map again) read memory in order instead of missing the caches at every item. Freed
// blocks are kept for the next items, so a steady game asks the heap for nothing; the slabs are never
// given back and stay reachable to the end. A block of another size (a derived class) goes to the
// heap as usual. The game makes items on one thread.
//
// Taking and giving back a block is inline: a map change does each tens of thousands of times. Only
// a slab's start, and a block of a slab other than the one last given to, take the longer way.
template <std::size_t BlockSize>
class ItemBlocks {
public:
    // A block of BlockSize bytes when `size` is that, else one from the heap.
    static void* take(std::size_t size) {
        if (size != BlockSize) return ::operator new(size);
        Slab* slab = s_open;
        if (!slab || slab->free_count == 0) slab = open_slab();
        std::size_t word = slab->first_word;
        while (slab->free[word] == 0) ++word;
        slab->first_word = word;
        const auto bit = static_cast<std::size_t>(std::countr_zero(slab->free[word]));
        slab->free[word] &= slab->free[word] - 1;
        --slab->free_count;
        std::byte* block = slab->begin + (word * 64 + bit) * BlockSize;
        unpoison(block);
        return block;
    }
    // Gives back what `take` handed out for the same size.
    static void give(void* p, std::size_t size) noexcept {
        if (!p) return;
        if (size != BlockSize) {
            ::operator delete(p);
            return;
        }
        auto* block = static_cast<std::byte*>(p);
        Slab* slab = s_last_given;
        if (!slab || !holds(*slab, block)) {
            slab = slab_of(block);
            if (!slab) {
                ::operator delete(p);
                return;
            }
            s_last_given = slab;
        }
        const auto index = static_cast<std::size_t>(block - slab->begin) / BlockSize;
        slab->free[index / 64] |= std::uint64_t{1} << (index % 64);
        ++slab->free_count;
        if (index / 64 < slab->first_word) slab->first_word = index / 64;
        if (slab->at < s_pool->first_slab) {
            s_pool->first_slab = slab->at;
            s_open = slab;
        }
        poison(block);
    }

private:
    // Blocks a slab holds: room for an item under every id of a table, so that one world's items lie
    // in one slab (pages never used are never touched). Stand-alone maps beside it take more slabs.
    static constexpr std::size_t slab_blocks = 32768;
    static constexpr std::size_t slab_words = slab_blocks / 64;
    static constexpr std::size_t slab_bytes = slab_blocks * BlockSize;

    struct Slab {
        std::byte* begin = nullptr;
        // Its place in the pool's list.
        std::size_t at = 0;
        // One bit a block, set while the block is free.
        std::uint64_t free[slab_words];
        std::size_t free_count = slab_blocks;
        // No word below this has a free block.
        std::size_t first_word = 0;
    };
    struct Pool {
        // In the order of their addresses.
        std::vector<Slab*> slabs;
        // No slab below this has a free block.
        std::size_t first_slab = 0;
    };

    static bool holds(const Slab& slab, const std::byte* block) {
        return block >= slab.begin && block < slab.begin + slab_bytes;
    }
    // The slab holding a block, or null when none does.
    static Slab* slab_of(const std::byte* block) {
        if (s_pool)
            for (Slab* slab : s_pool->slabs)
                if (holds(*slab, block)) return slab;
        return nullptr;
    }
    // The lowest slab with a free block, made when there is none; it becomes the open slab.
    static Slab* open_slab() {
        if (!s_pool) s_pool = new Pool();  // never destroyed, so that the slabs stay reachable
        Pool& p = *s_pool;
        while (p.first_slab < p.slabs.size() && p.slabs[p.first_slab]->free_count == 0) ++p.first_slab;
        if (p.first_slab == p.slabs.size()) {
            // Kept in address order, so that lowest first holds across slabs too.
            auto* added = new Slab();
            added->begin = static_cast<std::byte*>(::operator new(slab_bytes));
            for (std::uint64_t& word : added->free) word = ~std::uint64_t{0};
            poison(added->begin, slab_bytes);
            auto at = p.slabs.begin();
            while (at != p.slabs.end() && (*at)->begin < added->begin) ++at;
            p.first_slab = static_cast<std::size_t>(at - p.slabs.begin());
            p.slabs.insert(at, added);
            for (std::size_t s = 0; s < p.slabs.size(); ++s) p.slabs[s]->at = s;
        }
        s_open = p.slabs[p.first_slab];
        return s_open;
    }

    static void poison(void* block, std::size_t bytes = BlockSize) {
#if defined(__SANITIZE_ADDRESS__)
        ASAN_POISON_MEMORY_REGION(block, bytes);
#else
        (void)block;
        (void)bytes;
#endif
    }
    static void unpoison(void* block) {
#if defined(__SANITIZE_ADDRESS__)
        ASAN_UNPOISON_MEMORY_REGION(block, BlockSize);
#else
        (void)block;
#endif
    }

    static inline Pool* s_pool = nullptr;
    // The slab at the pool's first_slab, or null before the first block or when every slab is full.
    static inline Slab* s_open = nullptr;
    // The slab of the last block given back: a map's items go back one after another.
    static inline Slab* s_last_given = nullptr;
};

}  // namespace vr
