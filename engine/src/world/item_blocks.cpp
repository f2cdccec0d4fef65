#include "world/item_blocks.h"

#include <bit>
#include <cstdint>
#include <new>
#include <vector>

#include "world/item.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VR_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define VR_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define VR_POISON(p, n) ((void)(p), (void)(n))
#define VR_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace vr {

namespace {

constexpr std::size_t block_size = sizeof(Item);
// Blocks a slab holds: room for an item under every id of a table, so that one world's items lie in
// one slab (pages never used are never touched). Stand-alone maps beside it take more slabs.
constexpr std::size_t slab_blocks = 32768;
constexpr std::size_t slab_words = slab_blocks / 64;
constexpr std::size_t slab_bytes = slab_blocks * block_size;

struct Slab {
    std::byte* begin = nullptr;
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
    // The slab of the last block given back: a map's items go back one after another.
    std::size_t last_given = 0;
};

bool holds(const Slab& slab, const std::byte* block) {
    return block >= slab.begin && block < slab.begin + slab_bytes;
}

// The slab holding a block, or the slab count when none does.
std::size_t slab_of(const Pool& p, const std::byte* block) {
    if (p.last_given < p.slabs.size() && holds(*p.slabs[p.last_given], block)) return p.last_given;
    std::size_t s = 0;
    while (s < p.slabs.size() && !holds(*p.slabs[s], block)) ++s;
    return s;
}

// Made on first use and never destroyed, so that the slabs stay reachable to the end.
Pool& pool() {
    static Pool* const p = new Pool();
    return *p;
}

Slab* new_slab() {
    auto* slab = new Slab();
    slab->begin = static_cast<std::byte*>(::operator new(slab_bytes));
    for (std::uint64_t& word : slab->free) word = ~std::uint64_t{0};
    VR_POISON(slab->begin, slab_bytes);
    return slab;
}

}  // namespace

void* ItemBlocks::take(std::size_t size) {
    if (size != block_size) return ::operator new(size);
    Pool& p = pool();
    while (p.first_slab < p.slabs.size() && p.slabs[p.first_slab]->free_count == 0) ++p.first_slab;
    if (p.first_slab == p.slabs.size()) {
        // Kept in address order, so that lowest first holds across slabs too.
        Slab* added = new_slab();
        auto at = p.slabs.begin();
        while (at != p.slabs.end() && (*at)->begin < added->begin) ++at;
        p.first_slab = static_cast<std::size_t>(at - p.slabs.begin());
        if (p.last_given >= p.first_slab) ++p.last_given;
        p.slabs.insert(at, added);
    }
    Slab& slab = *p.slabs[p.first_slab];
    std::size_t word = slab.first_word;
    while (slab.free[word] == 0) ++word;
    slab.first_word = word;
    const auto bit = static_cast<std::size_t>(std::countr_zero(slab.free[word]));
    slab.free[word] &= slab.free[word] - 1;
    --slab.free_count;
    std::byte* block = slab.begin + (word * 64 + bit) * block_size;
    VR_UNPOISON(block, block_size);
    return block;
}

void ItemBlocks::give(void* p, std::size_t size) noexcept {
    if (!p) return;
    if (size != block_size) {
        ::operator delete(p);
        return;
    }
    Pool& pool_now = pool();
    auto* block = static_cast<std::byte*>(p);
    const std::size_t s = slab_of(pool_now, block);
    if (s < pool_now.slabs.size()) {
        Slab& slab = *pool_now.slabs[s];
        const auto index = static_cast<std::size_t>(block - slab.begin) / block_size;
        slab.free[index / 64] |= std::uint64_t{1} << (index % 64);
        ++slab.free_count;
        if (index / 64 < slab.first_word) slab.first_word = index / 64;
        if (s < pool_now.first_slab) pool_now.first_slab = s;
        pool_now.last_given = s;
        VR_POISON(block, block_size);
        return;
    }
    ::operator delete(p);
}

}  // namespace vr
