/*
 * Appends values low byte first, each wider write built from narrower ones, and patches bytes
 * already written.
 */
#include "samples/byte_writer.h"

namespace vr::kit {

ByteWriter& ByteWriter::u8(std::uint32_t v) {
    // Keeps the low 8 bits, which lets the wider writers pass shifted values unmasked: u16(0x1234)
    // appends 0x34, then 0x12.
    m_bytes.push_back(static_cast<std::uint8_t>(v));
    return *this;
}
ByteWriter& ByteWriter::u16(std::uint32_t v) {
    return u8(v).u8(v >> 8);
}
ByteWriter& ByteWriter::u24(std::uint32_t v) {
    return u16(v).u8(v >> 16);
}
ByteWriter& ByteWriter::u32(std::uint32_t v) {
    return u16(v).u16(v >> 16);
}
ByteWriter& ByteWriter::bytes(const std::vector<std::uint8_t>& b) {
    m_bytes.insert(m_bytes.end(), b.begin(), b.end());
    return *this;
}
ByteWriter& ByteWriter::text(std::string_view s) {
    m_bytes.insert(m_bytes.end(), s.begin(), s.end());
    return *this;
}
ByteWriter& ByteWriter::fill(std::size_t n, std::uint8_t v) {
    m_bytes.insert(m_bytes.end(), n, v);
    return *this;
}
void ByteWriter::put_u16(std::size_t at, std::uint32_t v) {
    // Patching cannot grow the image; at() throws std::out_of_range for an offset past the end.
    m_bytes.at(at) = static_cast<std::uint8_t>(v);
    m_bytes.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}
void ByteWriter::put_u32(std::size_t at, std::uint32_t v) {
    put_u16(at, v);
    put_u16(at + 2, v >> 16);
}

}  // namespace vr::kit
