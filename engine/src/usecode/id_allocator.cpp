#include "usecode/id_allocator.h"

#include <cassert>

#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"

namespace vr {

namespace {

// A saved run: a start id and how many rising ids follow from it.
constexpr std::uint64_t run_bytes = 4;
// Runs are saved with 16-bit lengths.
constexpr std::uint32_t max_run_length = 0xFFFF;

std::uint32_t used_byte_count(std::uint32_t first, std::uint32_t last) {
    return (last - first + 8) / 8;
}

}  // namespace

void IdAllocator::reset(std::uint32_t first, std::uint32_t last) {
    assert(first <= last && last <= max_id);
    m_first = first;
    m_last = last;
    m_used.assign(last + 1, false);
    m_queue.clear();
    for (std::uint32_t id = first; id <= last; ++id) m_queue.push_back(static_cast<std::uint16_t>(id));
}

std::uint16_t IdAllocator::alloc() {
    while (!m_queue.empty()) {
        std::uint16_t id = m_queue.front();
        m_queue.pop_front();
        if (!in_range(id) || m_used[id]) continue;
        m_used[id] = true;
        return id;
    }
    return 0;
}

void IdAllocator::free(std::uint32_t id) {
    if (!is_used(id)) return;
    m_used[id] = false;
    m_queue.push_back(static_cast<std::uint16_t>(id));
}

void IdAllocator::mark_used(std::uint32_t id) {
    if (in_range(id)) m_used[id] = true;
}

void IdAllocator::save(SaveWriter& out) const {
    struct Run {
        std::uint16_t start;
        std::uint16_t length;
    };
    std::vector<Run> runs;
    for (std::uint16_t id : m_queue) {
        if (!runs.empty() && runs.back().length < max_run_length &&
            runs.back().start + std::uint32_t{runs.back().length} == id) {
            ++runs.back().length;
        } else {
            runs.push_back({id, 1});
        }
    }

    out.put_u32(m_first);
    out.put_u32(m_last);
    out.put_u32(static_cast<std::uint32_t>(runs.size()));
    for (const Run& run : runs) {
        out.put_u16(run.start);
        out.put_u16(run.length);
    }
    std::uint32_t byte_count = used_byte_count(m_first, m_last);
    out.put_u32(byte_count);
    std::vector<std::uint8_t> bits(byte_count, 0);
    for (std::uint32_t i = 0; i <= m_last - m_first; ++i) {
        if (m_used[m_first + i]) bits[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
    }
    out.put_bytes(bits);
}

void IdAllocator::load(SaveReader& in) {
    std::uint32_t first = in.read_u32();
    std::uint32_t last = in.read_u32();
    if (in.bad() || last < first || last > max_id) {
        in.set_bad();
        return;
    }
    reset(first, last);
    m_queue.clear();

    const std::uint64_t range = std::uint64_t{last} - first + 1;
    const std::uint64_t max_queue = max_queue_factor * range;
    std::uint32_t run_count = in.read_u32();
    if (!in.check_count(run_count, run_bytes)) return;
    for (std::uint32_t r = 0; r < run_count && !in.bad(); ++r) {
        std::uint32_t start = in.read_u16();
        std::uint32_t length = in.read_u16();
        if (in.bad()) return;
        if (length == 0) continue;
        if (start < first || start + length - 1 > last || m_queue.size() + length > max_queue) {
            in.set_bad();
            return;
        }
        for (std::uint32_t id = start; id < start + length; ++id)
            m_queue.push_back(static_cast<std::uint16_t>(id));
    }

    std::uint32_t byte_count = in.read_u32();
    if (in.bad() || byte_count != used_byte_count(first, last)) {
        in.set_bad();
        return;
    }
    std::vector<std::uint8_t> bits = in.read_raw(byte_count);
    if (in.bad()) return;
    for (std::uint32_t i = 0; i <= last - first; ++i) {
        if (bits[i / 8] & (1u << (i % 8))) m_used[first + i] = true;
    }
}

}  // namespace vr
