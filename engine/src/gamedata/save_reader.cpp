#include "gamedata/save_reader.h"

#include <algorithm>

namespace vr {

std::uint8_t SaveReader::read_u8() {
    if (m_pos >= m_size) {
        m_bad = true;
        return 0;
    }
    return m_data[m_pos++];
}

std::uint16_t SaveReader::read_u16() {
    std::uint16_t lo = read_u8();
    std::uint16_t hi = read_u8();
    return static_cast<std::uint16_t>(lo | (hi << 8));
}

std::uint32_t SaveReader::read_u32() {
    std::uint32_t lo = read_u16();
    std::uint32_t hi = read_u16();
    return lo | (hi << 16);
}

std::uint64_t SaveReader::read_u64() {
    std::uint64_t v = 0;
    for (int quarter = 0; quarter < 4; ++quarter)
        v |= static_cast<std::uint64_t>(read_u16()) << (16 * quarter);
    return v;
}

SavePoint SaveReader::read_point() {
    SavePoint p;
    p.x = static_cast<std::int32_t>(read_u32());
    p.y = static_cast<std::int32_t>(read_u32());
    p.z = static_cast<std::int32_t>(read_u32());
    return p;
}

std::string SaveReader::read_string() {
    std::vector<std::uint8_t> bytes = read_bytes();
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> SaveReader::read_bytes() {
    std::uint32_t length = read_u32();
    if (m_bad) return {};
    return read_raw(length);
}

std::vector<std::uint8_t> SaveReader::read_raw(std::size_t n) {
    if (n > remaining()) {
        m_bad = true;
        return {};
    }
    std::vector<std::uint8_t> bytes(m_data + m_pos, m_data + m_pos + n);
    m_pos += n;
    return bytes;
}

bool SaveReader::expect_tag(std::string_view tag) {
    if (remaining() < 4) {
        m_bad = true;
        return false;
    }
    bool same = tag.size() == 4 && std::equal(tag.begin(), tag.end(), m_data + m_pos);
    m_pos += 4;
    if (!same) {
        m_bad = true;
        return false;
    }
    return !m_bad;
}

bool SaveReader::peek_tag(std::string_view tag) const {
    return !m_bad && remaining() >= 4 && tag.size() == 4 &&
           std::equal(tag.begin(), tag.end(), m_data + m_pos);
}

bool SaveReader::check_count(std::uint64_t count, std::uint64_t min_entry_bytes) {
    // Divide rather than multiply so that no count can wrap the product.
    if (min_entry_bytes != 0 && count > remaining() / min_entry_bytes) {
        m_bad = true;
        return false;
    }
    return true;
}

}  // namespace vr
