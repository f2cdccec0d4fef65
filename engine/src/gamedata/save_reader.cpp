/*
 * Holds the longer reads of a save image, which share one forward-moving position and one sticky
 * bad flag. Lengths and tags are tested against the bytes left before the position moves, so it
 * cannot pass the end; the inline reads subtract it from the size and rely on that.
 */
#include "gamedata/save_reader.h"

#include <algorithm>
#include <cstring>

namespace vr {

std::uint32_t SaveReader::cut_value(int width) {
    std::uint32_t v = 0;
    // With the two bytes 0x34 0x12 left and a width of 4, this gives 0x1234 and leaves the
    // position at the end.
    for (int i = 0; i < width && m_pos < m_size; ++i) v |= static_cast<std::uint32_t>(m_data[m_pos++]) << (8 * i);
    m_bad = true;
    return v;
}

std::size_t SaveReader::skip_zero_u32s(std::size_t most) {
    // Whole blocks first, compared at once; then value by value.
    static constexpr std::uint8_t zeros[256] = {};
    constexpr std::size_t block_values = sizeof zeros / 4;
    std::size_t skipped = 0;
    // With 100 zero values ahead and `most` at 100, this loop passes one block of 64 and the next
    // loop the other 36.
    while (most - skipped >= block_values && remaining() >= sizeof zeros &&
           std::memcmp(m_data + m_pos, zeros, sizeof zeros) == 0) {
        m_pos += sizeof zeros;
        skipped += block_values;
    }
    while (skipped < most && remaining() >= 4 && std::memcmp(m_data + m_pos, zeros, 4) == 0) {
        m_pos += 4;
        ++skipped;
    }
    return skipped;
}

std::uint64_t SaveReader::read_u64() {
    std::uint64_t v = 0;
    for (int quarter = 0; quarter < 4; ++quarter)
        v |= static_cast<std::uint64_t>(read_u16()) << (16 * quarter);
    return v;
}

std::string SaveReader::read_string() {
    const std::uint32_t length = read_u32();
    // An earlier failure ends the read here too, although the length bytes are already consumed.
    if (m_bad) return {};
    if (length > remaining()) {
        m_bad = true;
        return {};
    }
    std::string text(reinterpret_cast<const char*>(m_data + m_pos), length);
    m_pos += length;
    return text;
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
    // The tag's own size is tested first because `equal` reads as many image bytes as the tag is
    // long.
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

}  // namespace vr
