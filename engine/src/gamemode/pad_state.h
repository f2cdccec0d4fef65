#pragma once
// What the connected game controllers hold: their buttons and axes, by controller and combined.
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace vr {

struct PadState {
    static constexpr std::int32_t kButtons = 15, kAxes = 6;
    // The last controller connected, and how many are.
    std::string name;
    std::int32_t active = 0;
    bool held[kButtons] = {};
    // Each axis as the controller pushed farthest holds it, and each controller's own.
    std::int32_t axis[kAxes] = {};
    std::map<std::int32_t, std::array<std::int32_t, kAxes>> axes;
    // Connected controllers that are inert until their first button press.
    std::set<std::int32_t> waiting;
    // The game update of each button's last press.
    std::int64_t pressed_at[kButtons] = {};
};

}  // namespace vr
