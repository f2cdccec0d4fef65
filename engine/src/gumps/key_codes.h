#pragma once
// The key codes the windows read: printable ASCII with letters in lower case, and these.
#include <cstdint>

namespace vr::keys {

inline constexpr std::int32_t backspace = 8;
inline constexpr std::int32_t tab = 9;
inline constexpr std::int32_t enter = 13;
inline constexpr std::int32_t escape = 27;
inline constexpr std::int32_t up = 256;
inline constexpr std::int32_t down = 257;
inline constexpr std::int32_t left = 258;
inline constexpr std::int32_t right = 259;
inline constexpr std::int32_t page_up = 260;
inline constexpr std::int32_t page_down = 261;
inline constexpr std::int32_t home = 262;
inline constexpr std::int32_t end = 263;
inline constexpr std::int32_t del = 265;
inline constexpr std::int32_t f1 = 288;

}  // namespace vr::keys
