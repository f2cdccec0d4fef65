#pragma once
// Plain records the World keeps for other subsystems: it creates them with their start values,
// keeps them and destroys them; their users give them meaning.
#include <array>
#include <cstdint>
#include <string>

#include "gamedata/palette_transform.h"

namespace vr {

// The game mode's pointer state: one record per mouse button (left, middle, right) with the press
// times of the double-click test, and the pointer's last point in game pixels.
struct InteractionState {
    struct Button {
        std::uint64_t press_time = 0;       // ms of the latest press
        std::uint64_t last_press_time = 0;  // ms of the press before it
        std::uint16_t down_x = 0;
        std::uint16_t down_y = 0;
        std::uint8_t state = 1;  // the one byte set at the start
        std::uint8_t down = 0;
    };
    std::array<Button, 3> buttons{};
    std::int32_t pointer_x = 160;
    std::int32_t pointer_y = 100;
};

// Where a jump or fall will land, drawn by the HUD while its countdown runs.
struct LandingMarker {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::int32_t value = 0;
    std::int32_t countdown = 0;
};

// A lightning bolt of companion magic, drawn from the sky to its target (or to its point, 28 above,
// once the target is gone). Its shape follows from the seed and the countdown alone.
struct LightningBolt {
    std::uint16_t target = 0;
    std::int32_t x = 0, y = 0, z = 0;
    std::int32_t seed = 0;  // below 1048576
    std::int32_t countdown = 0;
};

// The palette transforms of fades and looks, and the bookkeeping of the running fade.
struct FadeState {
    PaletteTransform current;  // written by the fade process, read by the frame composition
    PaletteTransform base;     // the map's look
    std::int32_t look_index = 0;
    std::uint16_t fade_pid = 0;
    std::int32_t fade_strength = 0;
};

// The last seam crossing of the stitched world and its timings.
struct CrossingState {
    std::uint32_t serial = 0;
    std::int32_t from_map = -1;
    std::int32_t to_map = -1;
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::int32_t dz = 0;
    std::uint32_t count = 0;
    double last_ms = 0;
    double longest_ms = 0;
};

// The void rescue's memory of the last safe spot.
struct VoidRescueState {
    bool rescue_valid = false;
    std::int32_t rescue_map = -1;
    std::int32_t rescue_x = 0;
    std::int32_t rescue_y = 0;
    std::int32_t rescue_z = 0;
    std::int32_t last_x = 0;
    std::int32_t last_y = 0;
    std::int32_t last_z = 0;
    std::uint32_t last_map = 0;
    std::int32_t void_ticks = 0;
    std::uint32_t rescues = 0;
};

// One line of the start-up list the program entry fills (what was loaded, what was switched off).
struct StartupEntry {
    std::string name;
    std::string detail;
};

// The map and egg of a seam teleport waiting to run; -1 when none.
struct PendingSeamTeleport {
    std::int32_t map = -1;
    std::int32_t egg = -1;
};

// Where the Avatar last stood inside a map of the stitched world; map -1 when never.
struct InsidePosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::int32_t map = -1;
};

}  // namespace vr
