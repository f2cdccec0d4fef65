#pragma once
#include <bit>
#include <cassert>
#include <cstring>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vr {

// Fields laid out straight into bytes set aside for them (room that SaveWriter::extend made, or a
// block of records appended at once), as SaveWriter lays them out: for the records a large world
// writes by the ten thousand, where appending field by field costs more than the fields. The cursor
// fills exactly the bytes set aside, before the writer is written to again.
class SaveFields {
public:
    explicit SaveFields(std::uint8_t* at) : m_at(at) {}
    // Where the next field goes.
    std::uint8_t* at() const { return m_at; }
    void put_u8(std::uint8_t v) { *m_at++ = v; }
    void put_flag(bool v) { put_u8(v ? 1 : 0); }
    void put_u16(std::uint16_t v) {
        m_at[0] = static_cast<std::uint8_t>(v);
        m_at[1] = static_cast<std::uint8_t>(v >> 8);
        m_at += 2;
    }
    void put_u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) m_at[i] = static_cast<std::uint8_t>(v >> (8 * i));
        m_at += 4;
    }
    void put_point(std::int32_t x, std::int32_t y, std::int32_t z) {
        put_u32(static_cast<std::uint32_t>(x));
        put_u32(static_cast<std::uint32_t>(y));
        put_u32(static_cast<std::uint32_t>(z));
    }
    // The values as put_u16 writes each, one after another: on a little-endian host the very bytes
    // the values lie in, copied at once (a map's lists are tens of thousands of ids).
    void put_u16s(std::span<const std::uint16_t> values) {
        if constexpr (std::endian::native == std::endian::little) {
            if (values.empty()) return;
            std::memcpy(m_at, values.data(), 2 * values.size());
            m_at += 2 * values.size();
        } else {
            for (std::uint16_t v : values) put_u16(v);
        }
    }

private:
    std::uint8_t* m_at;
};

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

    // Appends `count` bytes to be filled in place through SaveFields: a fixed-size record at once.
    SaveFields extend(std::size_t count) {
        const std::size_t at = m_bytes.size();
        m_bytes.resize(at + count);
        return SaveFields(m_bytes.data() + at);
    }

    // Makes room for an image of about this many bytes, so that writing it never moves the bytes.
    void reserve(std::size_t bytes) { m_bytes.reserve(bytes); }

    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }
    std::size_t size() const { return m_bytes.size(); }
    // Hands the image over and leaves the writer empty.
    std::vector<std::uint8_t> take() { return std::move(m_bytes); }

private:
    std::vector<std::uint8_t> m_bytes;
};

}  // namespace vr
