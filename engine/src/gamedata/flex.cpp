#include "gamedata/flex.h"

#include "gamedata/bytes.h"

#include <algorithm>
#include <utility>

namespace vr {

namespace {

constexpr std::size_t title_size = 82;
constexpr std::uint8_t title_pad = 0x1A;
constexpr std::size_t count_offset = 84;
constexpr std::size_t entry_row_size = 8;

}  // namespace

bool Flex::fail(const char* why) {
    m_error = why;
    return false;
}

bool Flex::parse(std::vector<std::uint8_t>&& bytes) {
    m_bytes = std::move(bytes);
    bytes.clear();
    m_entries.clear();
    m_error.clear();

    if (m_bytes.size() < header_size) return fail("file too short for a Flex header");

    const auto title_end = m_bytes.begin() + title_size;
    const auto pad = std::find(m_bytes.begin(), title_end, title_pad);
    if (pad == title_end) return fail("no 0x1A padding in the title");
    if (!std::all_of(pad, title_end, [](std::uint8_t b) { return b == title_pad; }))
        return fail("bad title padding");

    const std::uint32_t count = le32(m_bytes.data() + count_offset);
    if (count > max_entries || !fits(header_size, std::uint64_t{entry_row_size} * count, m_bytes.size()))
        return fail("entry table does not fit");

    // Rows past a bad one stay {0, 0}, so they read as empty rather than pointing outside the file.
    m_entries.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* row = m_bytes.data() + header_size + entry_row_size * i;
        const Entry e{le32(row), le32(row + 4)};
        if (e.size != 0 && !fits(e.offset, e.size, m_bytes.size())) return fail("entry outside the file");
        m_entries[i] = e;
    }
    return true;
}

std::span<const std::uint8_t> Flex::entry(std::uint32_t n) const {
    if (n >= m_entries.size()) return {};
    const Entry& e = m_entries[n];
    if (e.size == 0) return {};
    return {m_bytes.data() + e.offset, e.size};
}

}  // namespace vr
