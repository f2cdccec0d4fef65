#pragma once
// The player's steering as the game mode records it each frame, for the Avatar mover.
#include <cstdint>

namespace vr {

// The arrow the game view draws at a ledge the Avatar is about to take.
struct LedgeMarker {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::int32_t direction = 0;
    std::int32_t frames = 0;  // world steps left to draw it
};

// Input held and pressed this frame, with press times in game-mode milliseconds. The game mode
// fills it; the mover reads it and marks presses as used (and clears one-shot inputs) as it acts.
struct SteeringState {
    std::uint32_t now_ms = 0;

    bool left_down = false;
    bool left_used = true;
    std::uint32_t left_pressed_ms = 0;
    std::uint32_t left_prev_pressed_ms = 0;
    bool right_down = false;
    bool right_used = true;
    std::uint32_t right_pressed_ms = 0;
    std::uint32_t right_prev_pressed_ms = 0;
    bool right_steering = false;  // walking toward the pointer with the right button

    std::int32_t pointer_dir = 0;    // 0..7 from the Avatar to the pointer
    std::int32_t pointer_reach = 0;  // 0 near, 1, 2 far
    std::uint16_t pointer_object = 0;
    std::int32_t pointer_x = 0;
    std::int32_t pointer_y = 0;
    std::int32_t pointer_z = 0;

    bool key_up = false;
    bool key_down = false;
    bool key_left = false;
    bool key_right = false;
    bool key_jump = false;
    std::uint32_t jump_pressed_ms = 0;  // never 0 once set
    bool run_held = false;
    bool careful_held = false;

    bool stick_active = false;
    std::int32_t stick_dir = 0;
    std::int32_t stick_reach = 1;  // 2 when pushed far
    bool pad_jump = false;         // one-shot
    bool block_held = false;
    std::uint32_t attack_pressed_ms = 0;  // never 0 once set
    std::uint16_t pad_target = 0;

    bool jump_held = false;  // Space, the pad's jump button or both mouse buttons

    std::uint32_t no_catch_until_ms = 0;
    LedgeMarker ledge_marker;
    std::uint32_t last_attack_step = 0;
};

}  // namespace vr
