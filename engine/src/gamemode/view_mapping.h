#pragma once
#include <cstdint>
#include <string>

#include "world/current_map.h"

namespace vr {

// The zoom setting and the geometry of the game view: how a zoom level turns into whole output
// pixels per game pixel (or, past them, halvings of the far view), how world points land on the
// 320 × 200 game screen and back, and how the camera and the actors are blended between world steps
// so that the picture moves smoothly at any frame rate. Pure arithmetic, so the game mode and its
// tests share one rule.

// Output scale is held to 1..4.
std::int32_t clamp_scale(std::int32_t scale);
// Levels that keep a whole magnification: scale − 1.
std::int32_t int_zoom_levels(std::int32_t scale);
// The deepest level: three past the whole ones with the debug tools on; otherwise as far as the
// view stays at least half the window (0, 1, 1, 2 for the scales 1 to 4).
std::int32_t max_zoom_level(std::int32_t scale, bool debug_on);

struct ZoomLevel {
    std::int32_t level = 0;          // the setting held to the maximum
    std::int32_t magnification = 1;  // output pixels per game pixel
    std::int32_t far_levels = 0;     // halvings past the whole magnifications (the far view)
};
ZoomLevel effective_zoom(std::int32_t setting, std::int32_t scale, bool debug_on);

// The share of the window's picture the view shows, as num / den.
struct ZoomFraction {
    std::int32_t num = 1, den = 1;
};
ZoomFraction zoom_fraction(std::int32_t level, std::int32_t scale);
// "Zoom 75%", or with one decimal below 10% ("Zoom 6.2%").
std::string zoom_text(ZoomFraction fraction);

// What one zoom request does. A refusal leaves the level alone; a step at the limit still shows
// the text but changes (and saves) nothing.
struct ZoomStep {
    bool refused = false;
    bool changed = false;
    std::int32_t level = 0;
    std::string toast;
    std::int32_t toast_updates = 0;
};
ZoomStep zoom_step(std::int32_t setting, std::int32_t delta, std::int32_t scale, bool debug_on);
// The step of the menu's zoom row for a direction: it cycles through the whole magnifications,
// going back to the first past the last and to the last before the first.
std::int32_t zoom_row_step(std::int32_t direction, std::int32_t setting, std::int32_t scale, bool debug_on);

// The view of one colour frame.
struct ViewGeometry {
    bool valid = false;
    std::int32_t scale = 1, magnification = 1, far_levels = 0;
    double zoom_factor = 1.0;
    std::int32_t width = 320, height = 200;  // the view surface in game pixels, with a margin of 2
    std::int32_t origin_x = 0, origin_y = 0;
    double subpixel_x = 0.0, subpixel_y = 0.0;
    double camera_x = 0.0, camera_y = 0.0;
};
// Places the view at a camera point (isometric screen pixels). The picture moves in whole output
// pixels, so the fraction kept is rounded to them.
ViewGeometry place_view(double camera_x, double camera_y, std::int32_t scale, const ZoomLevel& zoom);

struct ScreenPoint {
    std::int32_t x = 0, y = 0;
    bool operator==(const ScreenPoint&) const = default;
};
// A world point on the game screen under the view.
ScreenPoint world_to_screen(const ViewGeometry& view, const WorldPoint& p);
// A game-screen point to a pixel of the view surface (the game screen itself without a view).
ScreenPoint screen_to_view(const ViewGeometry& view, double sx, double sy);

// The camera's target in isometric screen pixels: whole targets use the integer rule, so that a
// still camera sits on the same pixel as the painter's own arithmetic.
struct CameraPoint {
    double x = 0.0, y = 0.0;
};
CameraPoint camera_screen_point(double x, double y, double z, bool whole);

// Smoothing of camera jumps: a jump of moderate size is held where the picture was and slides away;
// a large one snaps; a small one keeps the slide going.
struct CameraSmoothing {
    double offset_x = 0.0, offset_y = 0.0;
    double last_x = 0.0, last_y = 0.0;
    bool last_valid = false;
};
// The camera point of this frame for a target point, after `dt` seconds (negative counts as 0).
CameraPoint smooth_camera(CameraSmoothing& smoothing, CameraPoint target, bool smooth, double dt);

// One actor's movement between world steps, blended over the time its last moves took.
struct ActorTrack {
    WorldPoint from, to;
    std::int32_t start = 0, duration = 1, last_change = 0, map = 0;
};
// The blended point at `time` (world steps, with the frame's fraction).
WorldPoint track_point(const ActorTrack& track, double time);
// Takes the actor's position at step `now`: a jump of more than 96 units on an axis is not blended,
// and a move blends over the steps since the previous one (1 to 6).
void follow_track(ActorTrack& track, bool fresh, const WorldPoint& position, std::int32_t now,
                  std::int32_t map);

}  // namespace vr
