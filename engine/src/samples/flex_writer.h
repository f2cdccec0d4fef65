#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "samples/temp_dir.h"

namespace vr::kit {

using Bytes = std::vector<std::uint8_t>;

// Bytes of the fixed header in front of every Flex entry table.
inline constexpr std::size_t kFlexHeaderSize = 128;
// Length of the title field, padded with 0x1A.
inline constexpr std::size_t kFlexTitleSize = 82;

// A Flex archive to write: entry n holds entries[n]; an empty vector is an empty entry.
struct FlexDesc {
    // Written at offset 0 and padded with 0x1A to 82 bytes. A title of 82 characters or more is cut to 82
    // and so leaves no padding at all (for malformed fixtures).
    std::string title = "voren fixture";
    std::vector<Bytes> entries;

    // Puts bytes at entry n, adding empty entries up to n when the archive is shorter.
    FlexDesc& set(std::size_t n, Bytes bytes);
};

// The archive's bytes: header (title, two zero bytes, u32 entry count, 40 zero bytes), the table of
// {u32 offset, u32 size} per entry, then the non-empty entries' bytes back to back in entry order.
// An empty entry is written as offset 0, size 0.
Bytes flex_bytes(const FlexDesc& desc);

// Writes the archive below `dir` at `relative`; returns the full path.
std::filesystem::path write_flex(const TempDir& dir, const std::string& relative, const FlexDesc& desc);

}  // namespace vr::kit
