#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace vr::kit {

// Builds a little-endian byte image for fixtures. Independent of the engine's readers on purpose.
class ByteWriter {
public:
    ByteWriter& u8(std::uint32_t v);
    ByteWriter& u16(std::uint32_t v);
    ByteWriter& u24(std::uint32_t v);
    ByteWriter& u32(std::uint32_t v);
    ByteWriter& bytes(const std::vector<std::uint8_t>& b);
    ByteWriter& text(std::string_view s);  // the characters, no terminator
    ByteWriter& fill(std::size_t n, std::uint8_t v = 0);
    // Overwrites 2 or 4 bytes at an earlier offset, for sizes and offsets known only later.
    void put_u16(std::size_t at, std::uint32_t v);
    void put_u32(std::size_t at, std::uint32_t v);

    std::size_t size() const { return m_bytes.size(); }
    const std::vector<std::uint8_t>& data() const { return m_bytes; }
    std::vector<std::uint8_t> take() { return std::move(m_bytes); }

private:
    std::vector<std::uint8_t> m_bytes;
};

}  // namespace vr::kit
