/*
 * Hands out entries from a fixed ring of slots, reusing the oldest once full.
 */
#include "world/feed_lines.h"

namespace vr {

FeedLines::FeedLines(std::size_t capacity, std::size_t line_room) : m_slots(capacity == 0 ? 1 : capacity) {
    for (FeedEntry& slot : m_slots) slot.text.reserve(line_room);
}

FeedEntry& FeedLines::push_slot() {
    if (m_count < m_slots.size()) {
        ++m_count;
        return back();
    }
    // The oldest slot comes back with its former contents for the caller to overwrite.
    FeedEntry& oldest = m_slots[m_first];
    m_first = slot_of(1);
    return oldest;
}

}  // namespace vr
