/*
 * Turns a zoom setting and a camera point into view geometry, and maps points through it both
 * ways. effective_zoom splits the setting into a magnification and far halvings, place_view builds
 * a ViewGeometry from them, and the two point mappings read their factors and offsets from that.
 * No state is kept here: what must last between frames lives in the CameraSmoothing and ActorTrack
 * the caller passes back in, so the same objects have to be handed over each time.
 */
#include "gamemode/view_mapping.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vr {

std::int32_t clamp_scale(std::int32_t scale) { return std::clamp(scale, 1, 4); }

std::int32_t int_zoom_levels(std::int32_t scale) { return clamp_scale(scale) - 1; }

std::int32_t max_zoom_level(std::int32_t scale, bool debug_on) {
    scale = clamp_scale(scale);
    // Past half the window the picture turns to mush, so only the debug tools go further.
    return debug_on ? int_zoom_levels(scale) + 3 : scale / 2;
}

ZoomLevel effective_zoom(std::int32_t setting, std::int32_t scale, bool debug_on) {
    scale = clamp_scale(scale);
    const std::int32_t whole = int_zoom_levels(scale);
    // At scale 4 with the debug tools on, setting 5 gives level 5, magnification 4 - 3 = 1 and 2
    // far levels.
    ZoomLevel z;
    z.level = std::clamp(setting, 0, max_zoom_level(scale, debug_on));
    z.magnification = scale - std::min(z.level, whole);
    z.far_levels = std::max(0, z.level - whole);
    return z;
}

ZoomFraction zoom_fraction(std::int32_t level, std::int32_t scale) {
    scale = clamp_scale(scale);
    const std::int32_t whole = int_zoom_levels(scale);
    level = std::max(level, 0);
    // At scale 4, level 1 is 3/4; past the whole levels each step doubles the denominator, so
    // level 5 is 1/16.
    if (level <= whole) return {scale - level, scale};
    return {1, scale << (level - whole)};
}

std::string zoom_text(ZoomFraction f) {
    char text[32];
    // Integer division drops the fraction: 2/3 reads as 66%, while 1/32 gives 3 here and prints as
    // 3.1%.
    const std::int32_t percent = f.num * 100 / f.den;
    if (percent < 10)
        std::snprintf(text, sizeof text, "Zoom %.1f%%", f.num * 100.0 / f.den);
    else
        std::snprintf(text, sizeof text, "Zoom %d%%", percent);
    return text;
}

ZoomStep zoom_step(std::int32_t setting, std::int32_t delta, std::int32_t scale, bool debug_on) {
    ZoomStep step;
    const std::int32_t top = max_zoom_level(scale, debug_on);
    if (top == 0) {
        step.refused = true;
        step.level = setting;
        step.toast = "Zoom needs a window at least twice the game size";
        step.toast_updates = 60;
        return step;
    }
    // Clamped before stepping, so a setting above the present limit moves from the limit: 5
    // stored, a top of 2 and a delta of -1 give 1.
    const std::int32_t current = std::clamp(setting, 0, top);
    step.level = std::clamp(current + delta, 0, top);
    step.changed = step.level != current;
    step.toast = zoom_text(zoom_fraction(step.level, scale));
    step.toast_updates = 45;
    return step;
}

std::int32_t zoom_row_step(std::int32_t direction, std::int32_t setting, std::int32_t scale, bool debug_on) {
    // The last level the row visits: at scale 4 it is 3 with the debug tools and 2 without.
    // Stepping on from 2 then returns -2, and stepping back from 0 returns 2.
    const std::int32_t g = std::min(int_zoom_levels(scale), max_zoom_level(scale, debug_on));
    if (direction >= 1 && g >= 1 && setting >= g) return -g;
    if (direction < 0 && g >= 1 && std::min(g, setting) == 0) return g;
    return direction >= 1 ? 1 : -1;
}

ViewGeometry place_view(double camera_x, double camera_y, std::int32_t scale, const ZoomLevel& zoom) {
    ViewGeometry v;
    v.valid = true;
    v.scale = clamp_scale(scale);
    v.magnification = std::max(zoom.magnification, 1);
    v.far_levels = std::max(zoom.far_levels, 0);
    v.camera_x = camera_x;
    v.camera_y = camera_y;
    v.origin_x = static_cast<std::int32_t>(std::floor(camera_x));
    v.origin_y = static_cast<std::int32_t>(std::floor(camera_y));
    // The far view leaves the subpixels at 0 and grows the surface instead: scale 4 with one far
    // level is 2560 by 1600 at factor 0.5.
    if (v.far_levels > 0) {
        v.zoom_factor = 1.0 / static_cast<double>(1 << v.far_levels);
        v.width = 320 * v.scale << v.far_levels;
        v.height = 200 * v.scale << v.far_levels;
        return v;
    }
    const double m = v.magnification;
    v.zoom_factor = m;
    // With m = 4 a fraction of 0.3 becomes 0.25, but 0.9 rounds up to a full 1.0, so don't assume
    // a value below 1.
    v.subpixel_x = std::round((camera_x - v.origin_x) * m) / m;
    v.subpixel_y = std::round((camera_y - v.origin_y) * m) / m;
    v.width = (320 * v.scale + v.magnification - 1) / v.magnification + 2;
    v.height = (200 * v.scale + v.magnification - 1) / v.magnification + 2;
    return v;
}

ScreenPoint world_to_screen(const ViewGeometry& v, const WorldPoint& p) {
    // At scale 4 and magnification 2, k is 0.5: a point 100 game pixels right of the camera lands
    // at 160 + 50 = 210.
    const double k = v.zoom_factor / v.scale;
    const double x = p.x / 4 - p.y / 4 - (v.origin_x + v.subpixel_x);
    const double y = p.x / 8 + p.y / 8 - p.z - (v.origin_y + v.subpixel_y);
    return {static_cast<std::int32_t>(std::floor(x * k + 160)),
            static_cast<std::int32_t>(std::floor(y * k + 100))};
}

ScreenPoint screen_to_view(const ViewGeometry& v, double sx, double sy) {
    if (!v.valid)
        return {static_cast<std::int32_t>(std::floor(sx)), static_cast<std::int32_t>(std::floor(sy))};
    // The inverse of k in world_to_screen, with the surface's centre in place of the screen's.
    const double c = v.scale / v.zoom_factor;
    return {static_cast<std::int32_t>(std::floor((sx - 160) * c + v.width / 2 + v.subpixel_x)),
            static_cast<std::int32_t>(std::floor((sy - 100) * c + v.height / 2 + v.subpixel_y))};
}

CameraPoint camera_screen_point(double x, double y, double z, bool whole) {
    if (whole) {
        const auto ix = static_cast<std::int64_t>(x), iy = static_cast<std::int64_t>(y),
                   iz = static_cast<std::int64_t>(z);
        return {static_cast<double>((ix - iy) / 4), static_cast<double>((ix + iy) / 8 - iz)};
    }
    return {(x - y) * 0.25, (x + y) * 0.125 - z};
}

CameraPoint smooth_camera(CameraSmoothing& s, CameraPoint target, bool smooth, double dt) {
    if (smooth && s.last_valid) {
        // How far the picture would jump from the last frame if the present offset were kept.
        const double qx = s.last_x - (target.x + s.offset_x), qy = s.last_y - (target.y + s.offset_y);
        const double distance = std::abs(qx) + std::abs(qy);
        if (distance >= 600.0) {
            s.offset_x = s.offset_y = 0.0;
        } else if (distance > 12.0) {
            // Holds the picture where it was: a target going from 100 to 130 sets -30, and the
            // decay below leaves about -11 after 0.09 seconds.
            s.offset_x = s.last_x - target.x;
            s.offset_y = s.last_y - target.y;
        }
    } else {
        s.offset_x = s.offset_y = 0.0;
    }
    const double decay = std::exp(-std::max(dt, 0.0) / 0.09);
    for (double* c : {&s.offset_x, &s.offset_y}) {
        *c *= decay;
        if (std::abs(*c) < 0.25) *c = 0.0;
    }
    const CameraPoint point{target.x + s.offset_x, target.y + s.offset_y};
    s.last_x = point.x;
    s.last_y = point.y;
    s.last_valid = true;
    return point;
}

WorldPoint track_point(const ActorTrack& t, double time) {
    const double g = std::clamp((time - t.start) / std::max(t.duration, 1), 0.0, 1.0);
    auto blend = [g](std::int32_t a, std::int32_t b) {
        return a + static_cast<std::int32_t>(std::lround((b - a) * g));
    };
    return {blend(t.from.x, t.to.x), blend(t.from.y, t.to.y), blend(t.from.z, t.to.z)};
}

void follow_track(ActorTrack& t, bool fresh, const WorldPoint& p, std::int32_t now, std::int32_t map) {
    if (fresh || t.map != map) {
        t = ActorTrack{p, p, now, 1, now, map};
        return;
    }
    // Leaves last_change alone while the actor stands still, so the next duration counts from the
    // last real move.
    if (t.to == p) return;
    // Taken before the ends are overwritten, so a move that interrupts a blend goes on from the
    // point shown.
    const WorldPoint present = track_point(t, now);
    const bool jump = std::abs(present.x - p.x) > 96 || std::abs(present.y - p.y) > 96 ||
                      std::abs(present.z - p.z) > 96;
    t.from = jump ? p : present;
    // Must read last_change before it is overwritten. A gap of 3 steps blends over 3, a gap of 10
    // over 6.
    t.duration = std::clamp(now - t.last_change, 1, 6);
    t.last_change = t.start = now;
    t.to = p;
}

}  // namespace vr
