#pragma once
// Test-side view of one row of a written Flex's entry table, so the writers' tests can find an entry
// without going through the engine's archive reader.
#include <cstdint>
#include <vector>

#include "gamedata/bytes.h"

namespace vr::kit_test {

struct FlexRow {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

inline FlexRow flex_row(const std::vector<std::uint8_t>& file, std::uint32_t n) {
    const std::uint8_t* row = file.data() + 128 + 8 * std::size_t{n};
    return {le32(row), le32(row + 4)};
}

inline std::vector<std::uint8_t> flex_entry(const std::vector<std::uint8_t>& file, std::uint32_t n) {
    FlexRow r = flex_row(file, n);
    return {file.begin() + r.offset, file.begin() + r.offset + r.size};
}

}  // namespace vr::kit_test
