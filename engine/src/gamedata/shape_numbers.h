#pragma once
#include <cstdint>

namespace vr {

// Shape numbers are 16 bits wide in the game's item records and in the engine's own shapes: every shape
// number is below this, and no table indexed by shape number grows past this many entries.
inline constexpr std::uint32_t shape_number_limit = 65536;

}  // namespace vr
