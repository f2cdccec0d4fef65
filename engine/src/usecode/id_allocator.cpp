/*
 * Keeps the free numbers of a range as runs in a ring, and writes that queue and the used bits to
 * a save or reads them back. A reset or a load first empties the queue, then refills it through
 * push_back, which counts the numbers and joins runs that touch. Indexing wraps by masking with
 * the ring size less one, so each way of growing the ring must keep its size a power of two.
 */
#include "usecode/id_allocator.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"

namespace vr {

namespace {

// A saved run: a start id and how many rising ids follow from it.
constexpr std::uint64_t run_bytes = 4;
// Runs are saved with 16-bit lengths.
constexpr std::uint32_t max_run_length = 0xFFFF;

// One bit per number, rounded up to whole bytes: 1..8 gives 15 / 8 = 1 byte, 1..9 gives 16 / 8 =
// 2.
std::uint32_t used_byte_count(std::uint32_t first, std::uint32_t last) {
    return (last - first + 8) / 8;
}

}  // namespace

void IdAllocator::clear_queue() {
    m_head = 0;
    m_run_count = 0;
    m_queued = 0;
}

void IdAllocator::grow_ring(std::size_t size) {
    std::unique_ptr<Run[]> grown = std::make_unique_for_overwrite<Run[]>(size);
    // Runs are copied in queue order to the start of the new ring, so the head becomes 0. This
    // must come before m_ring_size changes, since run_at still masks with the old size.
    for (std::size_t i = 0; i < m_run_count; ++i) grown[i] = run_at(i);
    m_runs = std::move(grown);
    m_ring_size = size;
    m_head = 0;
}

void IdAllocator::reserve_runs(std::size_t count) {
    std::size_t size = std::max<std::size_t>(m_ring_size, first_ring_size);
    while (size < count) size *= 2;
    if (size != m_ring_size) grow_ring(size);
}

void IdAllocator::reset(std::uint32_t first, std::uint32_t last) {
    assert(first <= last && last <= max_id);
    m_first = first;
    m_last = last;
    m_used.assign(used_byte_count(first, last), 0);
    clear_queue();
    // The end of a run is exclusive; for last 65535 it is 65536, which is why runs hold 32-bit
    // numbers.
    push_back(first, last + 1);
}

void IdAllocator::save(SaveWriter& out) const {
    // The saved runs are what walking the queue id by id gives: an id extends the last saved run while
    // that run is shorter than max_run_length and ends just before it.
    struct SavedRun {
        std::uint32_t start;
        std::uint32_t length;
    };
    std::vector<SavedRun> saved;
    for (std::size_t i = 0; i < m_run_count; ++i) {
        const Run& run = run_at(i);
        for (std::uint32_t id = run.begin; id < run.end;) {
            if (!saved.empty() && saved.back().length < max_run_length &&
                saved.back().start + saved.back().length == id) {
                const std::uint32_t take = std::min(run.end - id, max_run_length - saved.back().length);
                saved.back().length += take;
                id += take;
            } else {
                // A full queue 0..65535 holds 65536 numbers, one more than a 16-bit length can
                // tell, so it is saved as {0, 65535} and {65535, 1}.
                const std::uint32_t take = std::min(run.end - id, max_run_length);
                saved.push_back({id, take});
                id += take;
            }
        }
    }

    out.put_u32(m_first);
    out.put_u32(m_last);
    out.put_u32(static_cast<std::uint32_t>(saved.size()));
    for (const SavedRun& run : saved) {
        out.put_u16(static_cast<std::uint16_t>(run.start));
        out.put_u16(static_cast<std::uint16_t>(run.length));
    }
    out.put_u32(static_cast<std::uint32_t>(m_used.size()));
    out.put_bytes(m_used);
}

void IdAllocator::load(SaveReader& in) {
    std::uint32_t first = in.read_u32();
    std::uint32_t last = in.read_u32();
    if (in.bad() || last < first || last > max_id) {
        in.set_bad();
        return;
    }
    reset(first, last);
    // The reset queued the whole range; the saved queue must replace it, not follow it.
    clear_queue();

    const std::uint64_t range = std::uint64_t{last} - first + 1;
    const std::uint64_t max_queue = max_queue_factor * range;
    std::uint32_t run_count = in.read_u32();
    if (!in.check_count(run_count, run_bytes)) return;
    for (std::uint32_t r = 0; r < run_count && !in.bad(); ++r) {
        std::uint32_t start = in.read_u16();
        std::uint32_t length = in.read_u16();
        if (in.bad()) return;
        // An empty run could reach the front of the queue, where alloc would step begin past end
        // and never see the run finish.
        if (length == 0) continue;
        if (start < first || start + length - 1 > last || m_queued + length > max_queue) {
            in.set_bad();
            return;
        }
        push_back(start, start + length);
    }

    std::uint32_t byte_count = in.read_u32();
    if (in.bad() || byte_count != used_byte_count(first, last)) {
        in.set_bad();
        return;
    }
    std::vector<std::uint8_t> bits = in.read_raw(byte_count);
    if (in.bad()) return;
    // Bits past `last` in the final byte stand for no number: they are neither kept nor saved again.
    const std::uint32_t tail = static_cast<std::uint32_t>(range % 8);
    if (tail != 0) bits.back() &= static_cast<std::uint8_t>((1u << tail) - 1);
    // The bits are taken over only once read in full; until then those cleared by the reset stand.
    m_used = std::move(bits);
}

}  // namespace vr
