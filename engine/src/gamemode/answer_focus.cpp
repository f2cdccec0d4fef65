/*
 * Keeps the highlighted answer of the open ask menu and drives it from a gamepad. Stick and d-pad
 * steps go through `move`, which picks the neighbour from the answer boxes, while A and B end in
 * `choose`, which hands the index to the talk state. `refresh` must see a menu before its input
 * counts, since it drops the focus and held directions left from the one before.
 */
#include "gamemode/answer_focus.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "gamemode/controller_rules.h"
#include "gamemode/game_mode.h"
#include "world/world.h"

namespace vr {

namespace {

// The stick steps the focus past this push; below the lower mark it lets go of its direction.
constexpr std::int32_t kStickStep = 16000, kStickHold = 12000;
// At 30 frames a second a held direction repeats after 9 frames, then every 5.
constexpr std::int64_t kFirstRepeatMs = 300, kRepeatMs = 150;

std::vector<FocusRect> answer_rects(const AskMenu& menu) {
    std::vector<FocusRect> rects;
    for (const AskEntry& box : menu.boxes) rects.push_back({box.x, box.y, box.width, box.height});
    return rects;
}

}  // namespace

void AnswerFocus::refresh() {
    if (!m_game.world->talk.ask_menu) {
        focused = -1;
        keyboard = false;
        return;
    }
    const AskMenu& menu = *m_game.world->talk.ask_menu;
    // The same serial means the same menu, so a focus the player has moved survives repeated
    // calls.
    if (menu.serial == seen_ask_serial) return;
    seen_ask_serial = menu.serial;
    focused = m_game.pad.active > 0 && !menu.answers.empty() ? 0 : -1;
    keyboard = false;
    // A stick still pushed from before the menu opened moves nothing until it has come back to the
    // middle.
    stick_dir = kStickWaitCentre;
    dpad_dir = -1;
}

void AnswerFocus::move(std::int32_t direction) {
    if (!m_game.world->talk.ask_menu) return;
    focused = controller_focus_next(answer_rects(*m_game.world->talk.ask_menu), focused, direction);
    // Pad navigation leaves the pointer to the answers: it counts as used just now.
    m_game.pointer.idle = PointerSteering::in_use_within;
}

void AnswerFocus::choose() {
    if (!m_game.world->talk.ask_menu) return;
    const std::int32_t n = static_cast<std::int32_t>(m_game.world->talk.ask_menu->answers.size());
    if (focused < 0 || focused >= n) return;
    // The index is kept in `last_answer` and the focus cleared before the talk state is told, so
    // nothing stays highlighted during that call.
    last_answer = focused;
    focused = -1;
    m_game.world->talk.answer_ask(static_cast<std::uint32_t>(last_answer));
}

std::int32_t AnswerFocus::leave_answer_index() const {
    if (!m_game.world->talk.ask_menu) return -1;
    std::vector<std::string> texts;
    for (std::uint16_t id : m_game.world->talk.ask_menu->answers)
        texts.push_back(m_game.world->usecode.get_string(id));
    return pick_leave_answer(texts);
}

// Boxes are relative to the overlay's answer origin and exclude their right and bottom edges: left
// 10 and width 20 hold x 10 to 29. `index` is untouched on a miss.
bool AnswerFocus::answer_at(std::int32_t x, std::int32_t y, std::int32_t& index) const {
    if (!m_game.world->talk.ask_menu) return false;
    const AskMenu& menu = *m_game.world->talk.ask_menu;
    for (std::size_t i = 0; i < menu.boxes.size() && i < menu.answers.size(); ++i) {
        const AskEntry& b = menu.boxes[i];
        const std::int32_t left = m_game.overlays.answer_origin_x + b.x,
                           top = m_game.overlays.answer_origin_y + b.y;
        if (x >= left && x < left + b.width && y >= top && y < top + b.height) {
            index = static_cast<std::int32_t>(i);
            return true;
        }
    }
    return false;
}

void AnswerFocus::stick_tick(std::int32_t x, std::int32_t y) {
    const std::int64_t now = m_game.frame * 1000 / 30;
    const std::int32_t larger = std::max(std::abs(x), std::abs(y));
    if (larger <= kStickStep) {
        // Back in the middle: the next push steps at once.
        stick_dir = -1;
    } else if (stick_dir != kStickWaitCentre) {
        // Directions are 0 up, 1 down, 2 left, 3 right, and a tie goes to the vertical: x =
        // -20000, y = 20000 gives 1.
        const std::int32_t dir = std::abs(y) >= std::abs(x) ? (y < 0 ? 0 : 1) : (x < 0 ? 2 : 3);
        if (dir != stick_dir) {
            stick_dir = dir;
            move(dir);
            stick_repeat_at = now + kFirstRepeatMs;
        }
    }
    // A direction held along its axis repeats.
    if (stick_dir >= 0 && now >= stick_repeat_at) {
        const std::int32_t along = stick_dir <= 1 ? std::abs(y) : std::abs(x);
        if (along > kStickHold) {
            move(stick_dir);
            stick_repeat_at = now + kRepeatMs;
        }
    }
    // `pad_button` made the first step; this repeats it until the button is released.
    if (dpad_dir >= 0) {
        static constexpr std::int32_t buttons[4] = {kPadUp, kPadDown, kPadLeft, kPadRight};
        if (!m_game.pad.held[buttons[dpad_dir]]) {
            dpad_dir = -1;
        } else if (now >= dpad_repeat_at) {
            move(dpad_dir);
            dpad_repeat_at = now + kRepeatMs;
        }
    }
}

// Needs an open menu. Returns whether the press was used up.
bool AnswerFocus::pad_button(std::int32_t b) {
    const AskMenu& menu = *m_game.world->talk.ask_menu;
    refresh();
    const std::int32_t count = static_cast<std::int32_t>(menu.answers.size());
    if (focused < 0 || focused >= count) focused = 0;
    if (b >= kPadUp && b <= kPadRight) {
        dpad_dir = b - kPadUp;
        move(dpad_dir);
        dpad_repeat_at = m_game.frame * 1000 / 30 + kFirstRepeatMs;
        return true;
    }
    if (b == kPadB) {
        // The farewell guess; a fresh menu is not left by a press meant for what came before it.
        const std::int32_t leave = leave_answer_index();
        if (leave < 0) return false;
        // An early B is still swallowed, but leaves the menu open.
        if (menu.ticks >= 15) {
            focused = leave;
            choose();
        }
        return true;
    }
    if (b == kPadA) {
        std::int32_t under = -1;
        // A recently used pointer over an answer overrides the highlight. `move` sets `idle` to
        // the limit itself, so this test fails right after a pad step and A takes the highlighted
        // answer.
        if (m_game.pointer.idle < PointerSteering::in_use_within && !m_game.pointer.on_target &&
            answer_at(m_game.pointer_x, m_game.pointer_y, under))
            focused = under;
        if (menu.ticks > 3) choose();
        return true;
    }
    return false;
}

}  // namespace vr
