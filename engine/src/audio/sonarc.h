#pragma once
#include <cstddef>
#include <cstdint>

#include "audio/sample.h"

namespace vr {

// The most sample values one sound may claim; larger counts are refused as damaged headers.
inline constexpr std::uint32_t kSonarcMaxSamples = 16777216;

// Decodes one entry of SOUND.FLX into `out`, which is first emptied (no values, rate 11111, both
// header words 0). False when the header is refused (fewer than 32 bytes, a count above
// kSonarcMaxSamples or a rate of 0); `out` must then not be played. Damaged blocks decode as
// silence, a truncated entry keeps what was decoded, and the output never exceeds the header's count.
bool decode_sonarc(const std::uint8_t* data, std::size_t size, Sample& out);

}  // namespace vr
