#include "shell/platform_config.h"

#include <algorithm>
#include <cmath>

namespace vr {
namespace {

std::int32_t side(double v) {
    if (!(v >= 1)) return 1;
    return v >= kMaxWindowSide ? kMaxWindowSide : static_cast<std::int32_t>(v);
}

}  // namespace

WindowSize initial_window_size(const PlatformConfig& config) {
    if (config.window_width > 0 && config.window_height > 0)
        return {side(config.window_width), side(config.window_height)};
    // Single precision as the window has always been sized; the product is formed in float so that
    // a nonsense scale cannot overflow an integer.
    const float aspect = config.aspect_correction ? 1.2f : 1.0f;
    const float width = static_cast<float>(config.game_width) * static_cast<float>(config.scale);
    const float height = static_cast<float>(config.game_height) * static_cast<float>(config.scale) * aspect;
    return {side(width), side(height)};
}

WindowSize fit_window_size(WindowSize wanted, WindowSize room) {
    if (room.width < 1 || room.height < 1 || (wanted.width <= room.width && wanted.height <= room.height))
        return wanted;
    // The side that overflows more decides the factor; the other follows it, rounded down.
    const double factor = std::min(static_cast<double>(room.width) / wanted.width,
                                   static_cast<double>(room.height) / wanted.height);
    return {std::clamp(static_cast<std::int32_t>(wanted.width * factor), 1, room.width),
            std::clamp(static_cast<std::int32_t>(wanted.height * factor), 1, room.height)};
}

}  // namespace vr
