#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vr {

// A point as the save image stores it.
struct SavePoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
};

// Reads fields laid out as SaveFields writes them from bytes the caller has checked are there
// (SaveReader::take): a fixed-size record read at once with no check per field.
class SavedFields {
public:
    explicit SavedFields(const std::uint8_t* at) : m_at(at) {}
    std::uint8_t read_u8() { return *m_at++; }
    bool read_flag() { return read_u8() != 0; }
    std::uint16_t read_u16() {
        const auto v = static_cast<std::uint16_t>(m_at[0] | (m_at[1] << 8));
        m_at += 2;
        return v;
    }
    std::uint32_t read_u32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(m_at[i]) << (8 * i);
        m_at += 4;
        return v;
    }
    std::int32_t read_i32() { return static_cast<std::int32_t>(read_u32()); }
    // `count` values as read_u16 reads each, into `out`: on a little-endian host copied at once.
    void read_u16s(std::uint16_t* out, std::size_t count) {
        if constexpr (std::endian::native == std::endian::little) {
            if (count == 0) return;
            std::memcpy(out, m_at, 2 * count);
            m_at += 2 * count;
        } else {
            for (std::size_t i = 0; i < count; ++i) out[i] = read_u16();
        }
    }

private:
    const std::uint8_t* m_at;
};

// Reads a save image back, field by field, in the forms SaveWriter writes. The reader is a view: the
// caller keeps the bytes alive while it is used.
//
// Sections carry no lengths, so a body is read without local checks and one sticky bad flag stands for
// every failure: each byte is checked against the end before it is consumed; a byte past the end is
// not consumed, reads as 0 and sets the flag. Nothing clears the flag, and reads go on consuming what
// is left after it is set; the caller tests `bad()` at its next tag or at the end of its reader.
class SaveReader {
public:
    SaveReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    explicit SaveReader(std::span<const std::uint8_t> bytes) : SaveReader(bytes.data(), bytes.size()) {}

    std::uint8_t read_u8() {
        if (m_pos >= m_size) return cut_value(1);
        return m_data[m_pos++];
    }
    // One byte; true when it is not 0. False past the end.
    bool read_flag() { return read_u8() != 0; }
    // Little-endian. When the end cuts a value, the bytes before the cut are consumed, the rest count
    // as 0 and the flag is set; the value is then of no use.
    // Inline while the value lies whole in the image: a save is read a few bytes at a time.
    std::uint16_t read_u16() {
        if (m_size - m_pos < 2) return static_cast<std::uint16_t>(cut_value(2));
        const auto v = static_cast<std::uint16_t>(m_data[m_pos] | (m_data[m_pos + 1] << 8));
        m_pos += 2;
        return v;
    }
    std::uint32_t read_u32() {
        if (m_size - m_pos < 4) return cut_value(4);
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(m_data[m_pos + i]) << (8 * i);
        m_pos += 4;
        return v;
    }
    // Consumes the 32-bit values of 0 that come next, at most `most` of them, and says how many: a
    // run of zero counts (a map's empty chunks) passed at once rather than value by value. Never
    // sets the flag; a value cut by the end is left unread.
    std::size_t skip_zero_u32s(std::size_t most);
    // A signed value written by SaveWriter::put_i32.
    std::int32_t read_i32() { return static_cast<std::int32_t>(read_u32()); }
    std::uint64_t read_u64();
    SavePoint read_point() {
        SavePoint p;
        p.x = read_i32();
        p.y = read_i32();
        p.z = read_i32();
        return p;
    }
    // A u32 length and that many bytes. When the length cannot be read or more bytes are asked for than
    // remain: the flag is set, nothing more is consumed and the result is empty.
    std::string read_string();
    std::vector<std::uint8_t> read_bytes();
    // Exactly n bytes with no length in front (a fixed block such as the usecode globals). When fewer
    // remain: the flag is set, nothing is consumed and the result is empty.
    std::vector<std::uint8_t> read_raw(std::size_t n);
    // The next `n` bytes, consumed at once, for a record read through SavedFields. When fewer remain:
    // the flag is set, nothing is consumed and the result is null.
    const std::uint8_t* take(std::size_t n) {
        if (m_size - m_pos < n) {
            m_bad = true;
            return nullptr;
        }
        const std::uint8_t* at = m_data + m_pos;
        m_pos += n;
        return at;
    }
    // Consumes 4 bytes and compares them with the tag. Fewer than 4 left: flag set, nothing consumed,
    // false. A different tag: the 4 bytes are consumed, flag set, false. A match: true only when the
    // flag was clear, so a reader that has gone bad fails every tag.
    bool expect_tag(std::string_view tag);
    // True when the flag is clear, 4 bytes remain and they are the tag. Never consumes, never sets the
    // flag: this is how an optional section is found.
    bool peek_tag(std::string_view tag) const;

    // Guards a count read from the image before anything is sized by it: true when `count` entries of
    // at least `min_entry_bytes` bytes each can still lie in the bytes left; otherwise sets the flag and
    // returns false. A count that fails cannot belong to an intact image, since reading its entries
    // would run past the end anyway.
    bool check_count(std::uint64_t count, std::uint64_t min_entry_bytes) {
        // Divide rather than multiply so that no count can wrap the product.
        if (min_entry_bytes != 0 && count > remaining() / min_entry_bytes) {
            m_bad = true;
            return false;
        }
        return true;
    }

    bool bad() const { return m_bad; }
    // For readers that find a value they cannot accept (a bad range, a block of the wrong size).
    void set_bad() { m_bad = true; }
    std::size_t pos() const { return m_pos; }
    std::size_t size() const { return m_size; }
    std::size_t remaining() const { return m_size - m_pos; }

private:
    // A value of `width` bytes that the end cuts: the bytes before the end are consumed, the rest
    // count as 0, and the flag is set.
    std::uint32_t cut_value(int width);

    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
    bool m_bad = false;
};

}  // namespace vr
