#pragma once
#include <array>
#include <cassert>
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
    // Low byte, then high byte. Inline, as are the other small puts: a saved game is mostly 16-bit
    // fields, hundreds of thousands of them in a large world.
    void put_u16(std::uint16_t v) {
        m_bytes.push_back(static_cast<std::uint8_t>(v));
        m_bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    // Two put_u16: the low half, then the high half.
    void put_u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) m_bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    // A signed value in two's complement, as put_u32 writes it.
    void put_i32(std::int32_t v) { put_u32(static_cast<std::uint32_t>(v)); }
    // Four put_u16 of the 16-bit quarters, lowest first.
    void put_u64(std::uint64_t v);
    // Three 32-bit values: x, y, z.
    void put_point(std::int32_t x, std::int32_t y, std::int32_t z) {
        put_i32(x);
        put_i32(y);
        put_i32(z);
    }
    // The four characters of a section tag; no length, no terminator. A tag is always 4 characters.
    void put_tag(std::string_view tag);
    // Raw bytes, unchanged, with no length in front.
    void put_bytes(std::span<const std::uint8_t> bytes);
    void put_bytes(std::string_view bytes);
    // `count` bytes of 0: a run of zero values at once (the empty chunks of a map).
    void put_zeros(std::size_t count) { m_bytes.resize(m_bytes.size() + count); }
    // Another name for put_bytes, used where a fixed-size block (the usecode globals) goes out.
    void append_bytes(std::span<const std::uint8_t> bytes) { put_bytes(bytes); }
    // A u32 byte length, then the bytes; no terminator. Read back by SaveReader::read_string.
    void put_string(std::string_view text);
    // A u32 byte length, then the bytes. Read back by SaveReader::read_bytes.
    void put_block(std::span<const std::uint8_t> bytes);

    // Makes room for an image of about this many bytes, so that writing it never moves the bytes.
    void reserve(std::size_t bytes) { m_bytes.reserve(bytes); }

    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }
    std::size_t size() const { return m_bytes.size(); }
    // Hands the image over and leaves the writer empty.
    std::vector<std::uint8_t> take() { return std::move(m_bytes); }

private:
    std::vector<std::uint8_t> m_bytes;
};

// A short run of fields laid out on the stack, as SaveWriter lays them out, and appended to the image
// at once (`SaveWriter::put_bytes(run.bytes())`): for the records a large world writes by the ten
// thousand, where appending field by field costs more than the fields. Holds at most `Size` bytes.
template <std::size_t Size>
class SaveRun {
public:
    void put_u8(std::uint8_t v) {
        assert(m_size < Size);
        m_bytes[m_size++] = v;
    }
    void put_flag(bool v) { put_u8(v ? 1 : 0); }
    void put_u16(std::uint16_t v) {
        put_u8(static_cast<std::uint8_t>(v));
        put_u8(static_cast<std::uint8_t>(v >> 8));
    }
    void put_u32(std::uint32_t v) {
        put_u16(static_cast<std::uint16_t>(v));
        put_u16(static_cast<std::uint16_t>(v >> 16));
    }
    void put_point(std::int32_t x, std::int32_t y, std::int32_t z) {
        for (std::int32_t v : {x, y, z}) put_u32(static_cast<std::uint32_t>(v));
    }
    std::span<const std::uint8_t> bytes() const { return {m_bytes.data(), m_size}; }

private:
    std::array<std::uint8_t, Size> m_bytes;
    std::size_t m_size = 0;
};

}  // namespace vr
