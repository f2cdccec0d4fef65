#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gamedata/palette.h"

namespace vr {

// Where the texts and marks drawn over the game view go, and which cursor frame shows: plain
// arithmetic on the 320 × 200 game screen, shared by the frame and its tests.

// The palette index (16 to 255) nearest to a colour by squared distance, the lowest on ties. The
// first sixteen are left out: the game keeps them for its own effects.
std::uint8_t nearest_palette_index(const PaletteColours& palette, Rgb colour);

// The colours the overlays draw with, looked up in the palette once.
struct OverlayColours {
    std::uint8_t parchment = 0, dark_red = 0, dark_brown = 0, light_yellow = 0, shadow_brown = 0;
    std::uint8_t red = 0, yellow = 0, green = 0;
};
OverlayColours overlay_colours(const PaletteColours& palette);

struct OverlayPoint {
    std::int32_t x = 0, y = 0;
    bool operator==(const OverlayPoint&) const = default;
};

// The top-left corner of a w × h box centred above an anchor point (a bark, the answer menu): kept
// inside the screen, and at its top-left edge when it is larger than the screen.
OverlayPoint place_above(std::int32_t anchor_x, std::int32_t anchor_y, std::int32_t w, std::int32_t h);

// A box already drawn this frame, which a later text keeps clear of.
struct OverlayBox {
    std::int32_t x = 0, y = 0, w = 0, h = 0;
};
// A w × h box at `at`, lifted above each taken box it meets (one pixel clear) until it meets none,
// so that texts over characters standing close together stand one over the other. It stops at the
// top row given: a box that finds no room below it is left where it met the last one.
OverlayPoint lift_clear(OverlayPoint at, std::int32_t w, std::int32_t h, const OverlayBox* taken, std::size_t count,
                        std::int32_t top = 0);

// Where the text beside the pointer starts: below right of the pointer, else above or left of it
// when the screen ends, else pressed against the top or left edge.
OverlayPoint hover_text_origin(std::int32_t text_w, std::int32_t text_h, std::int32_t px, std::int32_t py);

// Where the name of what the pointer rests on in a window starts: in a strip of its own just below
// the window (x, y, w, h), else just above it, so that it never lies on the window's rows; beside
// the pointer as `hover_text_origin` places it when the screen has room for neither.
OverlayPoint window_hover_origin(std::int32_t text_w, std::int32_t text_h, std::int32_t px, std::int32_t x,
                                 std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t py);

// What the pointer is doing, for the choice of its frame.
struct CursorSituation {
    bool drag_refused = false;      // a drag the source refused, held until release
    bool dragging_item = false;
    std::int32_t drop_verdict = 0;  // while dragging: 0 refused, 2 thrown, others accepted
    bool target_request = false;    // a script waits for the player to pick a target
    bool modal_open = false;
    std::int32_t modal_cursor = -1;  // the top modal window's frame: -1 default, -2 none
    bool refusal = false;            // the world's refusal counter runs
    bool fighting = false;           // the Avatar is in combat mode
    std::int32_t direction = 0;      // the pointer's direction around the Avatar, 0 to 7
    std::int32_t speed = 0;          // its distance class, 0 to 2
};
// The cursor frame to draw; -2 for no cursor (and no text beside it).
std::int32_t cursor_frame(const CursorSituation& s);
inline constexpr std::int32_t kCursorRefused = 40;
inline constexpr std::int32_t kCursorTarget = 34;
inline constexpr std::int32_t kCursorPointer = 36;
inline constexpr std::int32_t kCursorNone = -2;

// The points of a straight line from a to b, both ends included, in integer steps.
void line_points(OverlayPoint a, OverlayPoint b, std::vector<OverlayPoint>& out);

}  // namespace vr
