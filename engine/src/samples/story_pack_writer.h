#pragma once
// Writes story checkpoints packs, for the tour and the tests: "VRSTORY1", the entry count, then per
// entry its name, image size, base, CRC-32 and a zlib stream of stored (uncompressed) deflate blocks.
#include <cstdint>
#include <string>
#include <vector>

namespace vr::kit {

// One entry: the image it rebuilds to, kept whole or, with a base, as a delta on that earlier
// entry's image (copies of the longest common start and end, the middle spelled out).
struct StoryPackEntryDesc {
    std::string name;
    std::vector<std::uint8_t> image;
    std::int32_t base = -1;
};

std::vector<std::uint8_t> story_pack_bytes(const std::vector<StoryPackEntryDesc>& entries);

// A zlib stream of stored blocks (at most 65535 bytes each) with its Adler-32.
std::vector<std::uint8_t> zlib_stored(const std::vector<std::uint8_t>& raw);

// The CRC-32 of zip and PNG (reflected, polynomial 0xEDB88320).
std::uint32_t crc32_of(const std::vector<std::uint8_t>& bytes);

}  // namespace vr::kit
