#include "gamemode/pointer_steering.h"

#include <cstdlib>

namespace vr {

namespace {

// Slopes (dy / |dx| scaled by 2048) that part the five sectors of a half plane: about tan 50° and
// tan 11.7°; the picture's 2:1 floor makes the on-screen diagonals flatter than 45°.
constexpr std::int64_t kSteep = 2472, kShallow = 424;
// Beyond these distances from the middle of the picture the pointer counts as far.
constexpr std::int32_t kFarX = 130, kFarY = 81;
constexpr std::int32_t kNearX = 30, kNearY = 20;

}  // namespace

std::int32_t pointer_direction(std::int32_t dx, std::int32_t dy) {
    if (dx == 0) return dy > 0 ? 7 : 3;
    const std::int64_t s = std::int64_t{dy} * 2048 / std::abs(std::int64_t{dx});
    const std::int32_t g = s > kSteep ? 0 : s > kShallow ? 1 : s > -kShallow - 1 ? 2 : s >= -kSteep ? 3 : 4;
    const std::int32_t d = dx > 0 ? g - 1 : -g - 1;
    return ((d % 8) + 8) % 8;
}

std::int32_t pointer_reach(std::int32_t x, std::int32_t y) {
    if (std::abs(x - 160) > kFarX || std::abs(y - 100) > kFarY) return 2;
    const std::int32_t dx = x - kAvatarScreenX, dy = kAvatarScreenY - y;
    return std::abs(dx) > kNearX || std::abs(dy) >= kNearY ? 1 : 0;
}

ScrollStep keyboard_scroll_step(const bool held[4]) {
    // World x and y both run down the screen at a slant: up the screen is −x −y, right is +x −y.
    constexpr std::int32_t kStep = 32;
    const bool up = held[0], down = held[1], left = held[2], right = held[3];
    const std::int32_t m = up && !down ? -kStep : down && !up ? kStep : 0;
    ScrollStep step{m, m};
    if (left) {
        step.dx -= kStep;
        step.dy += kStep;
    }
    if (right) {
        step.dx += kStep;
        step.dy -= kStep;
    }
    return step;
}

}  // namespace vr
