#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace vr {

// What sort of line a feed entry is; readers colour lines by it.
namespace feed_kind {
inline constexpr std::int32_t look = 0;          // "You see ..."
inline constexpr std::int32_t speech = 1;        // a name, ": " and what was said
inline constexpr std::int32_t answer = 2;        // "> " and the answer the player chose
inline constexpr std::int32_t notice = 3;        // any other line of the messages channel
inline constexpr std::int32_t hit = 4;           // damage of ordinary blows
inline constexpr std::int32_t miss = 5;          // misses, dodges, creature speech in combat
inline constexpr std::int32_t block = 6;         // blocked blows
inline constexpr std::int32_t special = 7;       // named attacks, drains, item powers
inline constexpr std::int32_t heal = 8;          // hit points restored
inline constexpr std::int32_t death = 9;         // kills and deaths
inline constexpr std::int32_t combat_note = 10;  // turn-combat rounds, fights joined, behaviour
}  // namespace feed_kind

// One line of a feed channel.
struct FeedEntry {
    std::string text;  // complete, no markup
    std::int32_t kind = feed_kind::notice;
    std::uint16_t item = 0;   // object the line is about; 0 none
    std::int32_t serial = 0;  // 1 for the channel's first line ever, then counting up
    std::uint32_t order = 0;  // counts the lines of both channels: which of two lines came first
};

// The lines of one feed channel, oldest first, at most `capacity` of them: a ring of slots made
// with the channel, each with room for a line of common length, so that a channel filling up and
// a full one taking a new line in place of its oldest ask the heap for nothing (only a line longer
// than any its slot held before grows that slot's text once).
class FeedLines {
public:
    // Index 0 is the oldest line.
    template <typename Lines, typename Entry>
    class Iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = FeedEntry;
        using difference_type = std::ptrdiff_t;
        using pointer = Entry*;
        using reference = Entry&;

        Iterator() = default;
        Iterator(Lines* lines, std::size_t index) : m_lines(lines), m_index(index) {}
        reference operator*() const { return (*m_lines)[m_index]; }
        pointer operator->() const { return &(*m_lines)[m_index]; }
        Iterator& operator++() {
            ++m_index;
            return *this;
        }
        Iterator operator++(int) {
            Iterator was = *this;
            ++m_index;
            return was;
        }
        Iterator& operator--() {
            --m_index;
            return *this;
        }
        Iterator operator--(int) {
            Iterator was = *this;
            --m_index;
            return was;
        }
        bool operator==(const Iterator& other) const { return m_index == other.m_index; }

    private:
        Lines* m_lines = nullptr;
        std::size_t m_index = 0;
    };
    using iterator = Iterator<FeedLines, FeedEntry>;
    using const_iterator = Iterator<const FeedLines, const FeedEntry>;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    explicit FeedLines(std::size_t capacity, std::size_t line_room);

    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    std::size_t capacity() const { return m_slots.size(); }
    FeedEntry& operator[](std::size_t i) { return m_slots[slot_of(i)]; }
    const FeedEntry& operator[](std::size_t i) const { return m_slots[slot_of(i)]; }
    FeedEntry& front() { return (*this)[0]; }
    const FeedEntry& front() const { return (*this)[0]; }
    FeedEntry& back() { return (*this)[m_count - 1]; }
    const FeedEntry& back() const { return (*this)[m_count - 1]; }

    iterator begin() { return {this, 0}; }
    iterator end() { return {this, m_count}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_count}; }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

    // Drops every line; the slots keep their room.
    void clear() {
        m_first = 0;
        m_count = 0;
    }
    // The slot the next line goes into, now the newest: a free one, or the oldest line's once the
    // ring is full. Its text still holds what the slot held before.
    FeedEntry& push_slot();

private:
    std::size_t slot_of(std::size_t i) const {
        const std::size_t at = m_first + i;
        return at < m_slots.size() ? at : at - m_slots.size();
    }

    std::vector<FeedEntry> m_slots;
    std::size_t m_first = 0;  // the oldest line's slot
    std::size_t m_count = 0;
};

}  // namespace vr
