/*
 * Checks the placement arithmetic for texts drawn over the 320 x 200 screen, along with the
 * pointer's frame, the nearest palette colour and line drawing. The functions are called with
 * plain numbers and need no game or world. Most tests are tables whose rows name the rule they
 * cover.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gamemode/overlay_layout.h"

namespace vr {
namespace {

// The text is centred on the anchor with its foot there: 160 - 40 / 2 = 140 and 100 - 20 = 80. It
// is then held to the screen, so 315 - 20 = 295 becomes 320 - 40 = 280. When it is larger than the
// screen the left or top edge wins, giving 0.
TEST(OverlayLayout, TextsAboveItemsStayOnTheScreen) {
    const struct {
        const char* what;
        std::int32_t ax, ay, w, h, x, y;
    } cases[] = {
        {"centred above the anchor", 160, 100, 40, 20, 140, 80},
        {"near the top it is pushed down", 160, 10, 40, 20, 140, 0},
        {"near the left edge", 5, 100, 40, 20, 0, 80},
        {"near the right edge", 315, 100, 40, 20, 280, 80},
        {"below the screen it is pulled up", 160, 260, 40, 20, 140, 180},
        {"a page taller than the screen starts at the top", 160, 100, 40, 230, 140, 0},
        {"a page wider than the screen starts at the left", 160, 100, 400, 20, 0, 80},
    };
    for (const auto& c : cases) EXPECT_EQ(place_above(c.ax, c.ay, c.w, c.h), (OverlayPoint{c.x, c.y})) << c.what;
}

// A lifted text leaves one free pixel row: from y 84 it goes to 80 - 10 - 1 = 69, meets the second
// box there and goes on to 69 - 10 - 1 = 58. With the top at 60 that last step is not taken, and
// it stays at 69.
TEST(OverlayLayout, ATextMeetingOnesDrawnBeforeIsLiftedClearOfThem) {
    const OverlayBox taken[] = {{100, 80, 40, 10}, {110, 69, 40, 10}, {200, 80, 40, 10}};
    const struct {
        const char* what;
        OverlayPoint at;
        std::int32_t top;
        OverlayPoint out;
    } cases[] = {
        {"meeting none it stays", {150, 90}, 0, {150, 90}},
        {"touching edges do not meet", {140, 80}, 0, {140, 80}},
        {"over the first it goes above it, then above the second it meets there", {105, 84}, 0, {105, 58}},
        {"over one alone it goes just above that one", {210, 85}, 0, {210, 69}},
        {"with no room under the top it stays where it met the last", {105, 84}, 60, {105, 69}},
    };
    for (const auto& c : cases) EXPECT_EQ(lift_clear(c.at, 30, 10, taken, 3, c.top), c.out) << c.what;
}

// The text stands 12 pixels from the pointer on both axes. At x 280 it would end at 280 + 12 + 50
// = 342, past 320, so it flips to 280 - 12 - 50 = 218; at y 185 it flips to 185 - 12 - 8 = 165. If
// neither side fits, x falls back to 3 and y to 2.
TEST(OverlayLayout, TheTextBesideThePointerFindsRoom) {
    const struct {
        const char* what;
        std::int32_t w, h, px, py, x, y;
    } cases[] = {
        {"below right", 50, 8, 100, 100, 112, 112},
        {"near the right edge it goes left of the pointer", 50, 8, 280, 100, 218, 112},
        {"no room on either side", 300, 8, 100, 100, 3, 112},
        {"near the bottom it goes above", 50, 8, 100, 185, 112, 165},
        {"no room above or below", 50, 190, 100, 100, 112, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hover_text_origin(c.w, c.h, c.px, c.py), (OverlayPoint{c.x, c.y})) << c.what;
}

TEST(OverlayLayout, AWindowsHoverNameStandsOutsideTheWindow) {
    // A window at (40, 10) of 150 x 100; the name is 60 x 8.
    const struct {
        const char* what;
        std::int32_t px, wy, wh, x, y;
    } cases[] = {
        {"below the window, centred on the pointer", 100, 10, 100, 70, 113},
        {"kept inside the screen on the left", 20, 10, 100, 4, 113},
        {"kept inside the screen on the right", 310, 10, 100, 256, 113},
        {"above a window that reaches the foot of the screen", 100, 100, 95, 70, 89},
        {"beside the pointer when the window fills the screen's height", 100, 2, 196, 112, 112},
    };
    // The name keeps 3 pixels from the window: 10 + 100 + 3 = 113 below it, or 100 - 3 - 8 = 89
    // above it. Sideways it stays within 4 and 320 - 60 - 4 = 256.
    for (const auto& c : cases)
        EXPECT_EQ(window_hover_origin(60, 8, c.px, 40, c.wy, 150, c.wh, 100), (OverlayPoint{c.x, c.y})) << c.what;
}

TEST(OverlayLayout, ThePointersFrameFollowsWhatIsGoingOn) {
    // Each row changes one common situation, direction 2 at speed 1. The arrow frame is 8 times
    // the speed plus the direction turned on by one, so 8 + 3 here, and direction 7 at speed 2
    // gives 16 + 0. Rows that set several flags show which one wins: a modal or a target request
    // over a refusal, and a refusal over fighting.
    auto with = [](auto change) {
        CursorSituation s;
        s.direction = 2;
        s.speed = 1;
        change(s);
        return cursor_frame(s);
    };
    const struct {
        const char* what;
        std::int32_t frame, expected;
    } cases[] = {
        {"walking arrow", with([](CursorSituation&) {}), 8 + 3},
        {"refused drag", with([](CursorSituation& s) { s.drag_refused = s.refusal = true; }), 40},
        {"drop refused", with([](CursorSituation& s) { s.dragging_item = true; }), 40},
        {"drop thrown", with([](CursorSituation& s) { s.dragging_item = true, s.drop_verdict = 2; }), 34},
        {"drop accepted", with([](CursorSituation& s) { s.dragging_item = true, s.drop_verdict = 3; }), 11},
        {"a script waits for a target", with([](CursorSituation& s) { s.target_request = s.refusal = true; }), 34},
        {"refusal", with([](CursorSituation& s) { s.refusal = s.fighting = true; }), 40},
        {"fighting", with([](CursorSituation& s) { s.fighting = true; }), 25 + 3},
        {"modal, no cursor", with([](CursorSituation& s) { s.modal_open = s.refusal = true, s.modal_cursor = -2; }), -2},
        {"modal, default", with([](CursorSituation& s) { s.modal_open = true; }), 36},
        {"modal, its own", with([](CursorSituation& s) { s.modal_open = true, s.modal_cursor = 17; }), 17},
        {"direction 7 wraps to 0", with([](CursorSituation& s) { s.direction = 7, s.speed = 2; }), 16},
    };
    for (const auto& c : cases) EXPECT_EQ(c.frame, c.expected) << c.what;
}

TEST(OverlayLayout, NearestColoursSkipTheFirstSixteenAndTakeTheLowestOnTies) {
    PaletteColours p{};
    for (Rgb& c : p) c = {255, 255, 255};
    p[3] = {200, 0, 0};   // nearest of all, but reserved
    p[40] = {190, 0, 0};  // ties with 41
    p[41] = {210, 0, 0};
    EXPECT_EQ(nearest_palette_index(p, {200, 0, 0}), 40);
    // The white entries are all equally near, so the lowest one outside the reserved range wins.
    EXPECT_EQ(nearest_palette_index(p, {255, 255, 250}), 16);
}

TEST(OverlayLayout, LinesIncludeBothEnds) {
    std::vector<OverlayPoint> points;
    line_points({2, 3}, {2, 3}, points);
    EXPECT_EQ(points, (std::vector<OverlayPoint>{{2, 3}}));
    // The vector still holds the point from the first call, so the result also shows that old
    // points are dropped. Halfway steps stay on the row nearer the start: y -0.5 gives 0 and -1.5
    // gives -1.
    line_points({0, 0}, {4, -2}, points);
    EXPECT_EQ(points, (std::vector<OverlayPoint>{{0, 0}, {1, 0}, {2, -1}, {3, -1}, {4, -2}}));
}

}  // namespace
}  // namespace vr
