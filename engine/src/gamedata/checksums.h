#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace vr {

// CRC-32 as zlib and PNG compute it (reflected polynomial 0xEDB88320, initial value and final XOR
// 0xFFFFFFFF). Empty input gives 0, which is also the checksum the copy tables use for a missing entry.
std::uint32_t crc32(std::span<const std::uint8_t> bytes);

// SHA-1 (FIPS 180) of the bytes as 40 lower-case hexadecimal digits.
std::string sha1_hex(std::span<const std::uint8_t> bytes);

}  // namespace vr
