// The arithmetic of the controller: stick sectors, pointer speed, focus moves and the "bye" guess.
#include "gamemode/controller_rules.h"

#include "world/farewell_answer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vr {

namespace {

// Together with the span below it makes 8000 + 24767 = 32767, the full throw of a signed 16-bit
// axis.
constexpr std::int32_t kDeadZone = 8000;
// The stick's range past the dead zone, which the pointer's speed curve spans.
constexpr double kStickSpan = 24767.0;
// A full push along one axis gives 10 + 2 = 12 pixels; just past the dead zone the step is about
// 2.
constexpr double kPointerTopSpeed = 10.0, kPointerBaseSpeed = 2.0;

}  // namespace

// Works on the slope in 1024ths instead of angles. A vertical push is answered first, as it would
// divide by zero.
std::int32_t stick_direction(std::int32_t x, std::int32_t y) {
    const double r = std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y);
    if (r <= kDeadZone) return -1;
    if (x == 0) return y < 0 ? 7 : 3;
    // The sign is turned because y grows downwards, so a positive slope points up. For (20000,
    // -20000) s is 1024, g is 1 and the result is 0; for (-20000, -20000) g is again 1 but the
    // mirrored formula gives 6.
    const std::int64_t s = -static_cast<std::int64_t>(y) * 1024 / std::abs(x);
    const std::int32_t g = s > 2472 ? 0 : s > 424 ? 1 : s > -425 ? 2 : s >= -2472 ? 3 : 4;
    // C++ keeps the sign of a remainder, so 8 is added before the second one: g = 0 on the right
    // gives -1, then 7.
    return x > 0 ? ((g - 1) % 8 + 8) % 8 : ((-g - 1) % 8 + 8) % 8;
}

PointerStep right_stick_step(std::int32_t x, std::int32_t y) {
    const double e = std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y);
    if (e <= kDeadZone) return {};
    // Squaring the push makes small movements fine: half the span gives 10 * 0.25 + 2 = 4.5
    // pixels. Dividing x and y by the magnitude then shares that speed between the axes.
    const double push = (e - kDeadZone) / kStickSpan;
    const double speed = kPointerTopSpeed * push * push + kPointerBaseSpeed;
    return {speed * x / e, speed * y / e, true};
}

std::int32_t controller_focus_next(const std::vector<FocusRect>& rects, std::int32_t current, std::int32_t direction) {
    const std::int32_t n = static_cast<std::int32_t>(rects.size());
    if (n == 0) return -1;
    // An index left over from a longer list, or none at all, starts again at the first rectangle.
    if (current < 0 || current >= n) return 0;
    if (direction == 2) return (current + n - 1) % n;
    if (direction == 3) return (current + 1) % n;
    // Rectangles form a row only when their y is exactly equal; the sorted distinct values are the
    // rows from top to bottom.
    std::vector<std::int32_t> rows;
    for (const FocusRect& r : rects) rows.push_back(r.y);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.size() < 2) return current;
    const FocusRect& c = rects[static_cast<std::size_t>(current)];
    const std::int32_t row = static_cast<std::int32_t>(std::find(rows.begin(), rows.end(), c.y) - rows.begin());
    const std::int32_t count = static_cast<std::int32_t>(rows.size());
    const std::int32_t want = rows[static_cast<std::size_t>(direction == 0 ? (row + count - 1) % count : (row + 1) % count)];
    std::int32_t best = current, best_gap = 0, best_overlap = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const FocusRect& r = rects[static_cast<std::size_t>(i)];
        if (r.y != want) continue;
        // Compares doubled centres, so odd widths need no rounding: x 10, w 5 against x 20, w 4
        // gives 19, which is 9.5 pixels.
        const std::int32_t gap = std::abs(2 * c.x + c.w - 2 * r.x - r.w);
        const std::int32_t overlap = std::min(c.x + c.w, r.x + r.w) - std::max(c.x, r.x);
        // The wanted row never holds the current rectangle, so best equal to current means that
        // nothing is chosen yet. Equal gaps go to the larger overlap, then to the earlier
        // rectangle.
        if (best == current || gap < best_gap || (gap == best_gap && overlap > best_overlap)) {
            best = i;
            best_gap = gap;
            best_overlap = overlap;
        }
    }
    return best;
}

// The loop runs to the end so that the last of each kind wins. For farewell, topic change,
// farewell it returns 1.
std::int32_t pick_leave_answer(const std::vector<std::string>& texts) {
    std::int32_t back = -1, farewell = -1;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const AnswerKind kind = answer_kind(texts[i]);
        if (kind == AnswerKind::topic_change) back = static_cast<std::int32_t>(i);
        if (kind == AnswerKind::farewell) farewell = static_cast<std::int32_t>(i);
    }
    return back >= 0 ? back : farewell;
}

}  // namespace vr
