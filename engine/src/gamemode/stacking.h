#pragma once
// Which items make one pile: coins with coins, reagents of one kind with each other.
#include <cstdint>

namespace vr {

// The largest quantity of one pile.
inline constexpr std::uint32_t kMaxStack = 666;

// Whether an item of `shape_a`/`frame_a` may join a pile of `shape_b`/`frame_b`; `family` is the
// shape's type-flag family. `frame_20_alone` keeps frame 20 of shape 395 out of the other piles.
bool can_merge(std::uint32_t shape_a, std::uint32_t frame_a, std::uint32_t shape_b, std::uint32_t frame_b,
               std::uint32_t family, bool frame_20_alone);

}  // namespace vr
