#pragma once
// The mouse in the game: presses on windows and on the world, double clicks and single clicks.
#include <cstdint>

namespace vr {

class GameMode;
class Gump;
enum class PointerContext : std::uint8_t;

// A mouse button's last press, in game milliseconds (the game mode's `frame` × 1000 / 30).
struct ButtonPress {
    bool down = false;
    bool handled = true;  // used up: no single click follows
    bool is_double = false;
    std::int64_t down_time = 0, previous_down_time = 0, up_time = 0;
    std::int32_t down_x = 0, down_y = 0;
    Gump* gump = nullptr;  // the window pressed, while it is open
    std::uint16_t item = 0;
    std::int32_t local_x = 0, local_y = 0;
};

class PointerActions {
public:
    explicit PointerActions(GameMode& game) : m_game(game) {}
    PointerActions(const PointerActions&) = delete;
    PointerActions& operator=(const PointerActions&) = delete;

    // A mouse button (0 left, 1 middle, 2 right) pressed or released at the pointer.
    void button_down(int index);
    void button_up(int index);
    void pointer_move();
    // Delivers a press that no second press followed as a single click (left: look at the item).
    void deliver_single_clicks();
    // The middle click: the pathfinder walks the Avatar to the spot under the pointer.
    void walk_to_pointer();

    ButtonPress buttons[3];
    // The world item of the last left press.
    std::uint16_t selected_object = 0;

private:
    // Whether a target cursor is up: the World's notify process waits for a pick.
    bool target_pick_open() const;
    // A press while the target cursor is up: the left button picks the item or character under the
    // pointer (in a window or on the ground), the right one cancels the pick.
    void answer_target_pick(int index);
    // Runs every binding of the context that the press of button `index` (a double click when `pairs`)
    // matches; true when one took the press.
    bool run_gestures(PointerContext context, ButtonPress& press, int index, bool pairs);
    void look_at(std::uint16_t id);

    GameMode& m_game;
};

}  // namespace vr
