#pragma once
// Values under 16-bit ids, kept in a table indexed by id. A freed slot keeps its value's storage
// (a string's or a list's buffer), so that a script making and freeing strings and lists every
// round reuses the same memory instead of asking the heap again.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vr {

template <class T>
class IdSlots {
public:
    T* find(std::uint16_t id) { return contains(id) ? &m_slots[id] : nullptr; }
    const T* find(std::uint16_t id) const { return contains(id) ? &m_slots[id] : nullptr; }
    bool contains(std::uint16_t id) const { return id < m_held.size() && m_held[id]; }
    const T& at(std::uint16_t id) const { return m_slots.at(id); }

    // The slot of the id, now held, with the storage its last value left behind; the caller sets
    // its value.
    T& hold(std::uint16_t id) {
        if (id >= m_slots.size()) {
            m_slots.resize(static_cast<std::size_t>(id) + 1);
            m_held.resize(static_cast<std::size_t>(id) + 1, false);
        }
        if (!m_held[id]) {
            m_held[id] = true;
            ++m_count;
        }
        return m_slots[id];
    }
    // False when the id held nothing.
    bool erase(std::uint16_t id) {
        if (!contains(id)) return false;
        m_held[id] = false;
        --m_count;
        return true;
    }
    void clear() {
        m_slots.clear();
        m_held.clear();
        m_count = 0;
    }

    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    // The held ids, ascending.
    std::vector<std::uint16_t> ids() const {
        std::vector<std::uint16_t> out;
        out.reserve(m_count);
        for (std::size_t id = 0; id < m_held.size(); ++id)
            if (m_held[id]) out.push_back(static_cast<std::uint16_t>(id));
        return out;
    }

private:
    std::vector<T> m_slots;
    std::vector<bool> m_held;
    std::size_t m_count = 0;
};

}  // namespace vr
