#pragma once
#include <cstdint>
#include <vector>

namespace vr {

// A decoded sound effect: 8-bit unsigned mono values (128 is silence) at its own rate. Shared
// between the sound cache and the mixer channels and never changed once decoded.
struct Sample {
    std::vector<std::uint8_t> samples;
    std::int32_t rate = 11111;
    // Two further words of the sound's header; kept for the callers, the mixer does not read them.
    std::uint32_t header_word1 = 0;
    std::uint32_t header_word2 = 0;
};

}  // namespace vr
