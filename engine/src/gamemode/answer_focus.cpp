// The focused answer of a conversation's answer menu: moved by the arrow keys, the D-pad and the
// left stick, chosen by Enter or A, and the guess of the answer that leaves (B).
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "gamemode/controller_rules.h"
#include "gamemode/game_mode.h"
#include "world/world.h"

namespace vr {

namespace {

// Pad navigation leaves the pointer to the answers: it counts as used just now.
constexpr std::int32_t kPointerInUse = 150;
// The stick steps the focus past this push; below the lower mark it lets go of its direction.
constexpr std::int32_t kStickStep = 16000, kStickHold = 12000;
constexpr std::int64_t kFirstRepeatMs = 300, kRepeatMs = 150;

std::vector<FocusRect> answer_rects(const AskMenu& menu) {
    std::vector<FocusRect> rects;
    for (const AskEntry& box : menu.boxes) rects.push_back({box.x, box.y, box.width, box.height});
    return rects;
}

}  // namespace

void GameMode::refresh_answer_focus() {
    if (!world->talk.ask_menu) {
        answer_focus = -1;
        keyboard_answers = false;
        return;
    }
    const AskMenu& menu = *world->talk.ask_menu;
    if (menu.serial == seen_ask_serial) return;
    seen_ask_serial = menu.serial;
    answer_focus = controllers_active > 0 && !menu.answers.empty() ? 0 : -1;
    keyboard_answers = false;
    stick_answer_dir = kStickWaitCentre;
    dpad_answer_dir = -1;
}

void GameMode::move_answer_focus(std::int32_t direction) {
    if (!world->talk.ask_menu) return;
    answer_focus = controller_focus_next(answer_rects(*world->talk.ask_menu), answer_focus, direction);
    pointer_idle = kPointerInUse;
}

void GameMode::choose_focused_answer() {
    if (!world->talk.ask_menu) return;
    const std::int32_t n = static_cast<std::int32_t>(world->talk.ask_menu->answers.size());
    if (answer_focus < 0 || answer_focus >= n) return;
    last_answer = answer_focus;
    answer_focus = -1;
    world->talk.answer_ask(static_cast<std::uint32_t>(last_answer));
}

std::int32_t GameMode::leave_answer_index() const {
    if (!world->talk.ask_menu) return -1;
    std::vector<std::string> texts;
    for (std::uint16_t id : world->talk.ask_menu->answers) texts.push_back(world->usecode.get_string(id));
    return pick_leave_answer(texts);
}

bool GameMode::answer_at(std::int32_t x, std::int32_t y, std::int32_t& index) const {
    if (!world->talk.ask_menu) return false;
    const AskMenu& menu = *world->talk.ask_menu;
    for (std::size_t i = 0; i < menu.boxes.size() && i < menu.answers.size(); ++i) {
        const AskEntry& b = menu.boxes[i];
        const std::int32_t left = answer_origin_x + b.x, top = answer_origin_y + b.y;
        if (x >= left && x < left + b.width && y >= top && y < top + b.height) {
            index = static_cast<std::int32_t>(i);
            return true;
        }
    }
    return false;
}

void GameMode::answer_stick_tick(std::int32_t x, std::int32_t y) {
    const std::int64_t now = frame * 1000 / 30;
    const std::int32_t larger = std::max(std::abs(x), std::abs(y));
    if (larger <= kStickStep) {
        // Back in the middle: the next push steps at once.
        stick_answer_dir = -1;
    } else if (stick_answer_dir != kStickWaitCentre) {
        const std::int32_t dir = std::abs(y) >= std::abs(x) ? (y < 0 ? 0 : 1) : (x < 0 ? 2 : 3);
        if (dir != stick_answer_dir) {
            stick_answer_dir = dir;
            move_answer_focus(dir);
            stick_repeat_at = now + kFirstRepeatMs;
        }
    }
    // A direction held along its axis repeats.
    if (stick_answer_dir >= 0 && now >= stick_repeat_at) {
        const std::int32_t along = stick_answer_dir <= 1 ? std::abs(y) : std::abs(x);
        if (along > kStickHold) {
            move_answer_focus(stick_answer_dir);
            stick_repeat_at = now + kRepeatMs;
        }
    }
    if (dpad_answer_dir >= 0) {
        static constexpr std::int32_t buttons[4] = {kPadUp, kPadDown, kPadLeft, kPadRight};
        if (!button_held[buttons[dpad_answer_dir]]) {
            dpad_answer_dir = -1;
        } else if (now >= dpad_repeat_at) {
            move_answer_focus(dpad_answer_dir);
            dpad_repeat_at = now + kRepeatMs;
        }
    }
}

bool GameMode::pad_answer_button(std::int32_t b) {
    const AskMenu& menu = *world->talk.ask_menu;
    refresh_answer_focus();
    const std::int32_t count = static_cast<std::int32_t>(menu.answers.size());
    if (answer_focus < 0 || answer_focus >= count) answer_focus = 0;
    if (b >= kPadUp && b <= kPadRight) {
        dpad_answer_dir = b - kPadUp;
        move_answer_focus(dpad_answer_dir);
        dpad_repeat_at = frame * 1000 / 30 + kFirstRepeatMs;
        return true;
    }
    if (b == kPadB) {
        // The farewell guess; a fresh menu is not left by a press meant for what came before it.
        const std::int32_t leave = leave_answer_index();
        if (leave < 0) return false;
        if (menu.ticks >= 15) {
            answer_focus = leave;
            choose_focused_answer();
        }
        return true;
    }
    if (b == kPadA) {
        std::int32_t under = -1;
        if (pointer_idle < kPointerInUse && !pointer_on_target && answer_at(pointer_x, pointer_y, under))
            answer_focus = under;
        if (menu.ticks > 3) choose_focused_answer();
        return true;
    }
    return false;
}

}  // namespace vr
