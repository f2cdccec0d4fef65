#pragma once
// The focused answer of a conversation's answer menu: moved by the arrow keys, the D-pad and the
// left stick, chosen by Enter or A, and the guess of the answer that leaves (B).
#include <cstdint>

namespace vr {

class GameMode;

class AnswerFocus {
public:
    explicit AnswerFocus(GameMode& game) : m_game(game) {}
    AnswerFocus(const AnswerFocus&) = delete;
    AnswerFocus& operator=(const AnswerFocus&) = delete;

    // The focused answer of the answer menu (-1 for none), the answer last chosen through it, the
    // menu last seen, and whether the keys drive the focus.
    std::int32_t focused = -1;
    std::int32_t last_answer = -1;
    std::uint32_t seen_ask_serial = 0;
    bool keyboard = false;
    // The direction the left stick holds in an answer menu (-2 wait for the centre, -1 none, 0 up,
    // 1 down, 2 left, 3 right), the D-pad's (-1 none), and when each repeats (game milliseconds).
    static constexpr std::int32_t kStickWaitCentre = -2;
    std::int32_t stick_dir = -1, dpad_dir = -1;
    std::int64_t stick_repeat_at = 0, dpad_repeat_at = 0;

    // A new menu resets the focus: the first answer while a controller is active, else none.
    void refresh();
    // Moves the focus (0 up, 1 down, 2 left, 3 right); the pointer counts as used by the pad.
    void move(std::int32_t direction);
    // Gives the focused answer.
    void choose();
    // The answer that leaves the conversation or the topic ("bye", "back"); -1 for none.
    std::int32_t leave_answer_index() const;
    // The answer whose box holds the game-screen point.
    bool answer_at(std::int32_t x, std::int32_t y, std::int32_t& index) const;
    // The left stick and a held D-pad direction step the focus (once an update).
    void stick_tick(std::int32_t x, std::int32_t y);
    // A pad button while answers are shown; true when it was meant for them.
    bool pad_button(std::int32_t button);
    // The sticks let go of their directions.
    void release_directions() { stick_dir = dpad_dir = -1; }

private:
    GameMode& m_game;
};

}  // namespace vr
