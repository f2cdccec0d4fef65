#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace vr {

// Little-endian decoding of game and save bytes. The caller has checked that the bytes exist.
inline std::uint16_t le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t le24(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16);
}
inline std::uint32_t le32(const std::uint8_t* p) {
    return le24(p) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// True when [offset, offset + size) lies inside a buffer of `total` bytes, computed without wrap-around.
inline bool fits(std::uint64_t offset, std::uint64_t size, std::uint64_t total) {
    return offset <= total && size <= total - offset;
}

// A cursor over a byte view that never reads past its end: a read beyond it gives 0 and sets `bad`.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::uint8_t u8() { return has(1) ? m_bytes[m_pos++] : 0; }
    std::uint16_t u16() {
        if (!has(2)) return 0;
        auto v = le16(m_bytes.data() + m_pos);
        m_pos += 2;
        return v;
    }
    std::uint32_t u32() {
        if (!has(4)) return 0;
        auto v = le32(m_bytes.data() + m_pos);
        m_pos += 4;
        return v;
    }
    // A view of the next n bytes; empty and bad when fewer are left.
    std::span<const std::uint8_t> take(std::size_t n) {
        if (!has(n)) return {};
        auto v = m_bytes.subspan(m_pos, n);
        m_pos += n;
        return v;
    }
    void skip(std::size_t n) {
        if (has(n)) m_pos += n;
    }

    std::size_t pos() const { return m_pos; }
    std::size_t left() const { return m_bytes.size() - m_pos; }
    bool bad() const { return m_bad; }

private:
    bool has(std::size_t n) {
        if (n > m_bytes.size() - m_pos) {
            m_bad = true;
            m_pos = m_bytes.size();
            return false;
        }
        return true;
    }

    std::span<const std::uint8_t> m_bytes;
    std::size_t m_pos = 0;
    bool m_bad = false;
};

}  // namespace vr
