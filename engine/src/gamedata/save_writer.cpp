#include "gamedata/save_writer.h"

#include <cassert>
#include <limits>

namespace vr {

void SaveWriter::put_u64(std::uint64_t v) {
    for (int quarter = 0; quarter < 4; ++quarter) put_u16(static_cast<std::uint16_t>(v >> (16 * quarter)));
}

void SaveWriter::put_tag(std::string_view tag) {
    assert(tag.size() == 4);
    put_bytes(tag);
}

// Through plain pointers, which the vector copies as one block rather than byte by byte.
void SaveWriter::put_bytes(std::span<const std::uint8_t> bytes) {
    m_bytes.insert(m_bytes.end(), bytes.data(), bytes.data() + bytes.size());
}

void SaveWriter::put_bytes(std::string_view bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    m_bytes.insert(m_bytes.end(), data, data + bytes.size());
}

void SaveWriter::put_string(std::string_view text) {
    put_block({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

void SaveWriter::put_block(std::span<const std::uint8_t> bytes) {
    // Blocks and texts in a save are labels, names, script strings and stacks; none nears 4 GiB.
    assert(bytes.size() <= std::numeric_limits<std::uint32_t>::max());
    put_u32(static_cast<std::uint32_t>(bytes.size()));
    put_bytes(bytes);
}

}  // namespace vr
