/*
 * Keeps shape records as read and rebuilds a corrected copy from them after each change, so both
 * tables stay equally long and switching the fixes off loses nothing.
 */
#include "gamedata/type_flags.h"

#include <algorithm>

namespace vr {
namespace {

constexpr std::size_t record_size = 8;

// Shapes whose records the game's data marks solid although they must let movers through.
constexpr std::uint32_t wrongly_solid_first = 459;
constexpr std::uint32_t wrongly_solid_last = 464;

}  // namespace

bool TypeFlags::load(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < record_size) return false;
    std::vector<TypeFlagRecord> raw(bytes.size() / record_size);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        std::copy_n(bytes.data() + i * record_size, record_size, raw[i].bytes.begin());
    }
    m_raw = std::move(raw);
    apply_fixes();
    return true;
}

void TypeFlags::apply_fixes() {
    m_patched = m_raw;
    if (m_fixes_off) return;
    // The size test lets a short table end before or within the range.
    for (std::uint32_t s = wrongly_solid_first; s <= wrongly_solid_last && s < m_patched.size(); ++s) {
        // Clears only the solid bit: 0x0B becomes 0x09.
        m_patched[s].bytes[0] &= static_cast<std::uint8_t>(~0x02);
    }
}

void TypeFlags::set_fixes_off(bool off) {
    m_fixes_off = off;
    apply_fixes();
}

bool TypeFlags::set_record(std::uint32_t shape, const TypeFlagRecord& record) {
    if (shape >= shape_number_limit) return false;
    // Grows only, so writing a low shape keeps the records above it.
    if (m_raw.size() <= shape) m_raw.resize(shape + std::size_t{1});
    m_raw[shape] = record;
    apply_fixes();
    return true;
}

}  // namespace vr
