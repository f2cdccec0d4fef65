#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vr {

// The growing byte image of a saved game. Everything is appended little-endian, and every value wider
// than 16 bits goes out as 16-bit pieces, lowest first, so the layout never depends on the host.
// Signed values are written as the bits of their two's complement; a flag as one byte 0 or 1.
// Writing cannot fail.
class SaveWriter {
public:
    void put_u8(std::uint8_t v) { m_bytes.push_back(v); }
    void put_flag(bool v) { put_u8(v ? 1 : 0); }
    // Low byte, then high byte. Inline: a saved game is mostly 16-bit fields.
    void put_u16(std::uint16_t v) {
        const std::uint8_t pair[2] = {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8)};
        m_bytes.insert(m_bytes.end(), pair, pair + 2);
    }
    // Two put_u16: the low half, then the high half.
    void put_u32(std::uint32_t v);
    // A signed value in two's complement, as put_u32 writes it.
    void put_i32(std::int32_t v) { put_u32(static_cast<std::uint32_t>(v)); }
    // Four put_u16 of the 16-bit quarters, lowest first.
    void put_u64(std::uint64_t v);
    // Three 32-bit values: x, y, z.
    void put_point(std::int32_t x, std::int32_t y, std::int32_t z);
    // The four characters of a section tag; no length, no terminator. A tag is always 4 characters.
    void put_tag(std::string_view tag);
    // Raw bytes, unchanged, with no length in front.
    void put_bytes(std::span<const std::uint8_t> bytes);
    void put_bytes(std::string_view bytes);
    // Another name for put_bytes, used where a fixed-size block (the usecode globals) goes out.
    void append_bytes(std::span<const std::uint8_t> bytes) { put_bytes(bytes); }
    // A u32 byte length, then the bytes; no terminator. Read back by SaveReader::read_string.
    void put_string(std::string_view text);
    // A u32 byte length, then the bytes. Read back by SaveReader::read_bytes.
    void put_block(std::span<const std::uint8_t> bytes);

    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }
    std::size_t size() const { return m_bytes.size(); }
    // Hands the image over and leaves the writer empty.
    std::vector<std::uint8_t> take() { return std::move(m_bytes); }

private:
    std::vector<std::uint8_t> m_bytes;
};

}  // namespace vr
