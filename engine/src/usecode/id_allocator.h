#pragma once
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <bit>
#include <memory>
#include <vector>

namespace vr {

class SaveReader;
class SaveWriter;

// Hands out the numbers of a range (object ids, process ids, usecode string and list ids) from a
// first-in first-out queue of free numbers. A freed number goes to the back of the queue, so it comes
// back only after every number queued before it; no search for the lowest free number is ever made.
// The used bits are the authority; a queued number whose bit is set is dropped when its turn comes.
class IdAllocator {
public:
    // The largest `last` a range may have: ids are 16-bit.
    static constexpr std::uint32_t max_id = 65535;

    // An allocator with no numbers at all; `alloc` gives 0 until `reset`.
    IdAllocator() = default;
    IdAllocator(std::uint32_t first, std::uint32_t last) { reset(first, last); }

    // Sets the range (first <= last <= max_id), clears every used bit and queues first..last in rising
    // order.
    void reset(std::uint32_t first, std::uint32_t last);
    // The next free number, marked used; 0 when none is left. Inline, as free is: a map change hands
    // out and takes back tens of thousands at once.
    std::uint16_t alloc() {
        while (m_run_count > 0) {
            Run& front = run_at(0);
            const std::uint32_t id = front.begin++;
            --m_queued;
            if (front.begin == front.end) {
                m_head = (m_head + 1) & (m_ring_size - 1);
                --m_run_count;
            }
            if (!in_range(id) || is_used(id)) continue;
            mark_used(id);
            return static_cast<std::uint16_t>(id);
        }
        return 0;
    }
    // The first number of the run `runs` places behind the queue's front, or 0 when the queue is not
    // that long: after numbers freed one by one, about the number that many allocations on.
    std::uint32_t upcoming(std::size_t runs) const { return runs < m_run_count ? run_at(runs).begin : 0; }
    // Gives a used number of the range back at the back of the queue; anything else changes nothing.
    void free(std::uint32_t id) {
        if (!is_used(id)) return;
        clear_used(id);
        push_back(id, id + 1);
    }
    // Room for `count` runs in the queue without growing it; it never shrinks.
    void reserve_runs(std::size_t count);
    // Frees every used number of begin..end - 1 for which `unclaimed(id)` holds, as `free` would one by
    // one in rising order, but queued as runs and with whole words of unused numbers stepped over: what
    // a load does for the numbers that its saved objects did not take back.
    template <class Unclaimed>
    void free_unclaimed(std::uint32_t begin, std::uint32_t end, Unclaimed unclaimed) {
        if (begin < m_first) begin = m_first;
        if (end > m_last + 1) end = m_last + 1;
        if (begin >= end) return;
        // The used bits eight bytes at a time, only their set bits asked about: a load's table holds
        // tens of thousands of used numbers, nearly all of them claimed. Numbers freed one after
        // another join the queue's back run, as a stretch freed at once would.
        const std::size_t last_byte = (end - 1 - m_first) / 8;
        for (std::size_t byte = (begin - m_first) / 8; byte <= last_byte;) {
            const std::size_t count = std::min<std::size_t>(8, last_byte + 1 - byte);
            std::uint64_t bits = 0;
            for (std::size_t k = 0; k < count; ++k) bits |= std::uint64_t{m_used[byte + k]} << (8 * k);
            const auto base = static_cast<std::uint32_t>(m_first + 8 * byte);
            for (; bits != 0; bits &= bits - 1) {
                const std::uint32_t id = base + static_cast<std::uint32_t>(std::countr_zero(bits));
                if (id < begin || id >= end || !unclaimed(id)) continue;
                clear_used(id);
                push_back(id, id + 1);
            }
            byte += count;
        }
    }
    // Takes a number of the range out of circulation without touching the queue.
    void mark_used(std::uint32_t id) {
        if (in_range(id)) m_used[(id - m_first) / 8] |= static_cast<std::uint8_t>(1u << ((id - m_first) % 8));
    }
    bool is_used(std::uint32_t id) const {
        return in_range(id) && (m_used[(id - m_first) / 8] >> ((id - m_first) % 8) & 1) != 0;
    }
    bool in_range(std::uint32_t id) const { return id >= m_first && id <= m_last; }

    std::uint32_t first() const { return m_first; }
    std::uint32_t last() const { return m_last; }
    // Numbers waiting in the queue, duplicates and used ones included.
    std::size_t queued() const { return m_queued; }

    // Appends the saved form: first, last, the queue as runs of rising numbers, the used bits.
    void save(SaveWriter& out) const;
    // Reads the saved form. Damage shows only as the reader's bad flag: a range that is not
    // first <= last <= max_id leaves the allocator unchanged; a run outside the range, a queue longer
    // than max_queue_factor times the range, or a used-bits block of the wrong size leaves it half read.
    void load(SaveReader& in);

    // A saved queue may hold a number more than once (marked used while queued, then freed), but every
    // such copy is dropped as soon as the queue reaches it, so a live game keeps few. A queue longer
    // than this many times the range cannot come from a game and would only let a damaged save make
    // the allocator grow without bound.
    static constexpr std::uint64_t max_queue_factor = 4;

private:
    // A stretch of the queue: the rising numbers begin, begin + 1, ..., end - 1. The queue is kept as
    // runs so that a reset or a load queues a whole range at once rather than number by number, and a
    // run only shortens at its front as numbers are handed out.
    struct Run {
        std::uint32_t begin;
        std::uint32_t end;
    };

    // Queues begin..end - 1 at the back, extending the last run when it ends at `begin`.
    void push_back(std::uint32_t begin, std::uint32_t end) {
        m_queued += end - begin;
        if (m_run_count > 0) {
            Run& back = run_at(m_run_count - 1);
            if (back.end == begin) {
                back.end = end;
                return;
            }
        }
        if (m_run_count == m_ring_size) grow_ring(std::max(first_ring_size, 2 * m_ring_size));
        run_at(m_run_count++) = {begin, end};
    }
    // The ring of runs starts at this size; it holds the one run of a fresh range and a few freed ids.
    static constexpr std::size_t first_ring_size = 8;
    void grow_ring(std::size_t size);
    void clear_queue();
    void clear_used(std::uint32_t id) {
        m_used[(id - m_first) / 8] &= static_cast<std::uint8_t>(~(1u << ((id - m_first) % 8)));
    }
    Run& run_at(std::size_t i) { return m_runs[(m_head + i) & (m_ring_size - 1)]; }
    const Run& run_at(std::size_t i) const { return m_runs[(m_head + i) & (m_ring_size - 1)]; }

    std::uint32_t m_first = 1;
    std::uint32_t m_last = 0;
    // The used bits as they are saved: bit i % 8 of byte i / 8 for number first + i.
    std::vector<std::uint8_t> m_used;
    // The queue's runs, front to back, in a ring of m_ring_size runs (a power of two, never shrunk, so
    // that steady handing out and freeing allocate nothing) from m_head on. The ring is left
    // uninitialised: a large reserve costs address space, and only the runs in use touch memory.
    std::unique_ptr<Run[]> m_runs;
    std::size_t m_ring_size = 0;
    std::size_t m_head = 0;
    std::size_t m_run_count = 0;
    // The numbers in all runs.
    std::size_t m_queued = 0;
};

}  // namespace vr
