#pragma once
#include <cstdint>

namespace vr {

class WorldObjects;
class WorldProcesses;

// Starts a sprite animation (a SpriteProcess with these frames, counts and point) in the world's
// kernel; its pid. When the kernel has no pid free, 0, and the sprite's item is destroyed again, as
// the process that would have removed it never runs.
std::uint16_t start_sprite(WorldObjects& objects, WorldProcesses& processes, std::uint16_t shape,
                           std::int32_t first, std::int32_t last, std::int32_t repeats, std::int32_t delay,
                           std::int32_t x, std::int32_t y, std::int32_t z);

}  // namespace vr
