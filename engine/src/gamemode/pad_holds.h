#pragma once
// The pad's buttons whose hold counts: Back and Start held long do something else than a short
// press, and LB held turns the other buttons into its combinations.
#include <cstdint>

namespace vr {

class PadHolds {
public:
    // A long press of Back or Start: held more than this many updates.
    static constexpr std::int64_t kLongHold = 29;

    // The button went down at game update `frame`.
    void press_back(std::int64_t frame);
    void press_start(std::int64_t frame);
    void press_lb();
    // True once a press, when the button is still `held` past a long press at `frame`; the press is
    // then used up and its release does nothing.
    bool back_long_press(std::int64_t frame, bool held);
    bool start_long_press(std::int64_t frame, bool held);
    // LB is held: its combination marks the hold used, so that its release opens nothing.
    bool lb_held() const { return m_lb_held; }
    void use_lb_combo() { m_lb_combo_used = true; }
    // The button let go: true for a press that no long hold or combination used up. The hold ends.
    bool release_back();
    bool release_start();
    bool release_lb();
    // Every hold ends unused (a controller went away).
    void release_all();

private:
    std::int64_t m_back_pressed_at = -1, m_start_pressed_at = -1;
    bool m_back_hold_used = false, m_start_hold_used = false;
    bool m_lb_held = false, m_lb_combo_used = false;
};

}  // namespace vr
