#pragma once
// Where the pointer lies from the Avatar, as the Avatar's mover reads it: a direction and a reach;
// and the pad's hold on the pointer, with the target it aims at.
#include <cstdint>
#include <vector>

namespace vr {

class GameMode;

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

// What the pointer steers each update: the Avatar's mover and the keyboard's scrolling, and for a
// pad the pointer's use and the aiming target.
class PointerSteering {
public:
    explicit PointerSteering(GameMode& game) : m_game(game) {}
    PointerSteering(const PointerSteering&) = delete;
    PointerSteering& operator=(const PointerSteering&) = delete;

    // The pointer's direction, reach and item for the Avatar's mover, and the player's clock.
    void update_world();
    // Moves the camera while arrow keys are held with Alt.
    void scroll_by_keys();
    // Whether a controller steers the pointer now (it moved it lately, a modal window or a drag is up).
    bool in_use() const;
    // Picks the aiming target among the candidates around the Avatar; a target chosen with the
    // D-pad stays a while.
    void aim();
    // The D-pad's choice: the next candidate clockwise (1) or back (-1), or the first when the
    // target is none of them.
    void step_target(std::int32_t step);
    // Moves the pointer onto the aiming target.
    void point_at_target();

    // Arrow keys held with Alt: up, down, left, right (keyboard scrolling).
    bool scroll_keys[4] = {};
    // Updates since the right stick (or A) last moved the pointer below which the pad steers it.
    static constexpr std::int32_t in_use_within = 150;
    // Updates since the right stick (or A) last moved the pointer; it counts as in use below
    // `in_use_within`.
    std::int32_t idle = 100000;
    bool on_target = false;
    // A is held as the left mouse button.
    bool a_as_left_button = false;
    // The aiming target and the candidates around the Avatar in angle order.
    std::uint16_t target = 0;
    std::vector<std::uint16_t> targets;
    std::int64_t target_chosen_at = -1000;

private:
    GameMode& m_game;
};

}  // namespace vr
