#pragma once
// Where the pointer lies from the Avatar, as the Avatar's mover reads it: a direction and a reach.
#include <cstdint>

namespace vr {

// The Avatar's point on the 320 × 200 game picture, which the view keeps the Avatar at.
inline constexpr std::int32_t kAvatarScreenX = 160;
inline constexpr std::int32_t kAvatarScreenY = 114;

// The walking direction toward a pointer offset (dx right, dy up, from the Avatar's screen point):
// 0 up-right on screen, clockwise in steps of 45°, so 7 up, 1 right, 3 down, 5 left.
std::int32_t pointer_direction(std::int32_t dx, std::int32_t dy);

// 0 near, 1 walking distance, 2 far (running) for the pointer at (x, y) of the game picture.
std::int32_t pointer_reach(std::int32_t x, std::int32_t y);

// The camera's step for the arrow keys held with Alt (up, down, left, right), in world units.
struct ScrollStep {
    std::int32_t dx = 0, dy = 0;
};
ScrollStep keyboard_scroll_step(const bool held[4]);

}  // namespace vr
