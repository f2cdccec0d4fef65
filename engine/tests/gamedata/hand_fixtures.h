#pragma once
// Fixtures written by hand from the byte layouts, independent of any writer the engine has.
#include "samples/byte_writer.h"

#include <cstdint>
#include <vector>

namespace vr::hand {

// A Flex archive: 82-byte title padded with 0x1A, 2 bytes not read, u32 count at 84, 40 bytes not read,
// then {u32 offset, u32 size} per entry from 128 and the entries' bytes in order. An empty vector gives
// an empty entry {0, 0}.
inline std::vector<std::uint8_t> flex_of(const std::vector<std::vector<std::uint8_t>>& entries) {
    kit::ByteWriter w;
    w.text("hand").fill(78, 0x1A).u16(0).u32(static_cast<std::uint32_t>(entries.size())).fill(40);
    std::uint32_t at = 128 + 8 * static_cast<std::uint32_t>(entries.size());
    for (const auto& e : entries) {
        w.u32(e.empty() ? 0 : at).u32(static_cast<std::uint32_t>(e.size()));
        at += static_cast<std::uint32_t>(e.size());
    }
    for (const auto& e : entries) w.bytes(e);
    return w.take();
}

}  // namespace vr::hand
