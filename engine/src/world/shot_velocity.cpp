#include <algorithm>
#include <cstdlib>
#include <limits>

#include "world/collision.h"

namespace vr {

namespace {

std::int32_t clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// a x b, held at the int64 bounds instead of wrapping.
std::int64_t times(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (!__builtin_mul_overflow(a, b, &out)) return out;
    return (a < 0) != (b < 0) ? std::numeric_limits<std::int64_t>::min()
                              : std::numeric_limits<std::int64_t>::max();
}

// The rise that gravity takes back over a flight: gravity x steps x (steps - 1) / 2.
std::int64_t gravity_drop(std::int64_t gravity, std::int64_t steps) {
    // Held well inside the int64 range, so that adding a 33-bit height to it cannot wrap.
    constexpr std::int64_t bound = std::int64_t{1} << 62;
    return std::clamp(times(times(gravity, steps), steps - 1) / 2, -bound, bound);
}

}  // namespace

ShotVelocity shot_velocity(std::int32_t from_x, std::int32_t from_y, std::int32_t from_z, std::int32_t to_x,
                           std::int32_t to_y, std::int32_t to_z, std::int32_t speed, std::int32_t gravity) {
    // Products of speeds, gravity and step counts reach past 32 bits for long throws: all in 64 bits,
    // and the one product that can pass even those (gravity x steps squared) is held at the bounds.
    const std::int64_t ddx = std::int64_t{to_x} - from_x;
    const std::int64_t ddy = std::int64_t{to_y} - from_y;
    const std::int64_t ddz = std::int64_t{to_z} - from_z;
    const std::int64_t s = speed < 2 ? 1 : speed;
    const std::int64_t g = gravity;
    const std::int64_t d = std::llabs(ddx) + std::llabs(ddy) + s / 2;
    std::int64_t steps = d / s;
    ShotVelocity v;
    if (d < s) {
        v.dz = clamp32(ddz < 1 ? -(s / 4) : s / 4);
        return v;
    }
    std::int64_t dz = (ddz + gravity_drop(g, steps)) / steps;
    if (dz > s / 4) {
        std::int64_t n = 0;
        if (g != 0 && steps < s / (g * 4))
            n = s / (g * 4);
        else
            n = speed < 4 ? steps : std::max(steps, ddz / (s / 4));
        steps = n < 2 ? 1 : n;
        dz = (ddz + gravity_drop(g, steps)) / steps;
    }
    v.dx = clamp32((ddx + steps / 2) / steps);
    v.dy = clamp32((ddy + steps / 2) / steps);
    v.dz = clamp32(dz);
    v.steps = clamp32(steps);
    return v;
}

}  // namespace vr
