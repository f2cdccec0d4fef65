/*
 * Tells short presses of Back and Start from long ones, and a lone LB press from a combination, by
 * keeping for each button its press and whether that press was already used up.
 */
#include "gamemode/pad_holds.h"

namespace vr {

void PadHolds::press_back(std::int64_t frame) {
    m_back_pressed_at = frame;
    m_back_hold_used = false;
}

void PadHolds::press_start(std::int64_t frame) {
    m_start_pressed_at = frame;
    m_start_hold_used = false;
}

void PadHolds::press_lb() {
    m_lb_held = true;
    m_lb_combo_used = false;
}

bool PadHolds::back_long_press(std::int64_t frame, bool held) {
    // With a press at update 100, update 129 is still short (29) and 130 is long. The used flag
    // makes a hold report once.
    if (m_back_pressed_at < 0 || !held || m_back_hold_used || frame - m_back_pressed_at <= kLongHold)
        return false;
    m_back_hold_used = true;
    return true;
}

bool PadHolds::start_long_press(std::int64_t frame, bool held) {
    if (m_start_pressed_at < 0 || !held || m_start_hold_used || frame - m_start_pressed_at <= kLongHold)
        return false;
    m_start_hold_used = true;
    return true;
}

bool PadHolds::release_back() {
    // Read before the reset below; a release without a known press counts as none.
    const bool short_press = !m_back_hold_used && m_back_pressed_at >= 0;
    m_back_pressed_at = -1;
    m_back_hold_used = false;
    return short_press;
}

bool PadHolds::release_start() {
    const bool short_press = m_start_pressed_at >= 0 && !m_start_hold_used;
    m_start_pressed_at = -1;
    m_start_hold_used = false;
    return short_press;
}

bool PadHolds::release_lb() {
    const bool alone = m_lb_held && !m_lb_combo_used;
    m_lb_held = false;
    return alone;
}

void PadHolds::release_all() {
    // A release that still arrives afterwards returns false.
    m_back_pressed_at = m_start_pressed_at = -1;
    m_back_hold_used = m_start_hold_used = false;
    m_lb_held = m_lb_combo_used = false;
}

}  // namespace vr
