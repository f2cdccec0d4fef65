#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vr {

// The controller's buttons and axes, numbered as SDL's game-controller interface numbers them.
enum PadButton : std::int32_t {
    kPadA = 0, kPadB = 1, kPadX = 2, kPadY = 3, kPadBack = 4, kPadGuide = 5, kPadStart = 6,
    kPadLeftStick = 7, kPadRightStick = 8, kPadLB = 9, kPadRB = 10,
    kPadUp = 11, kPadDown = 12, kPadLeft = 13, kPadRight = 14,
};
enum PadAxis : std::int32_t { kAxisLeftX = 0, kAxisLeftY = 1, kAxisRightX = 2, kAxisRightY = 3, kAxisLT = 4, kAxisRT = 5 };

// The Avatar's direction (0 to 7, 0 up the screen's north-east, clockwise) for a left stick at
// (x, y), y positive down; -1 while the stick rests within its dead zone of 8000.
std::int32_t stick_direction(std::int32_t x, std::int32_t y);

// The pointer's step for a right stick at (x, y): none within a magnitude of 8000, then growing
// with the square of the push up to 12 pixels an update.
struct PointerStep {
    double dx = 0, dy = 0;
    bool moves = false;
};
PointerStep right_stick_step(std::int32_t x, std::int32_t y);

struct FocusRect {
    std::int32_t x = 0, y = 0, w = 0, h = 0;
};
// The next focused rectangle from `current` in a direction (0 up, 1 down, 2 left, 3 right): left and
// right step through the list, wrapping; up and down go to the row above or below (wrapping) and
// take the rectangle there whose centre lies nearest. -1 without rectangles.
std::int32_t controller_focus_next(const std::vector<FocusRect>& rects, std::int32_t current, std::int32_t direction);

// The last "back" answer, else the last farewell, else -1.
std::int32_t pick_leave_answer(const std::vector<std::string>& texts);

}  // namespace vr
