#include <algorithm>
#include <cstdlib>
#include <optional>

#include "gamemode/game_mode.h"
#include "world/world.h"

namespace vr {

namespace {
// A move of the view centre farther than this (x and y together) is a jump, drawn without blending.
constexpr std::int32_t kCameraJump = 2048;
}  // namespace

void GameMode::camera_follow() {
    const auto now = static_cast<std::int32_t>(frame);
    const auto map = static_cast<std::int32_t>(world->map.map_number);
    take_map_shift(map);
    // The ids and the tracks, both in order, are walked side by side.
    auto track = actor_tracks.begin();
    for (std::uint16_t id = 1; id <= 255; ++id) {
        while (track != actor_tracks.end() && track->first < id) ++track;
        const bool found = track != actor_tracks.end() && track->first == id;
        // A character on the map, as CurrentMap::actor_of tells, its slot asked here at once: every
        // frame asks all 255 ids.
        const Item* item = world->objects.find(id);
        const std::optional<WorldPoint> at =
            item && item->grid_cell >= 0 ? world->item_position(id) : std::nullopt;
        if (!at) {
            if (found) track = actor_tracks.erase(track);
        } else if (!found) {
            track = actor_tracks.emplace_hint(track, id, ActorTrack{});
            follow_track(track->second, true, *at, now, map);
        } else {
            follow_track(track->second, false, *at, now, map);
        }
    }
    const WorldPoint c = world->view_center();
    if (map == camera_map && std::abs(c.x - camera_now.x) + std::abs(c.y - camera_now.y) <= kCameraJump) {
        camera_prev = camera_now;
        camera_now = c;
        return;
    }
    camera_prev = camera_now = c;
    camera_smoothing = CameraSmoothing{};
    camera_map = map;
}

void GameMode::take_map_shift(std::int32_t map) {
    const CrossingState& shift = world->stitch.crossing;
    if (shift.serial == map_shift_serial) return;
    map_shift_serial = shift.serial;
    // The stitched world re-based its coordinates on the new map: what the view remembers of the old
    // map moves with them, so that the picture does not jump at the seam.
    if (shift.to_map != map || shift.from_map != camera_map) return;
    const WorldPoint d{shift.dx, shift.dy, shift.dz};
    auto moved = [&d](const WorldPoint& p) { return WorldPoint{p.x + d.x, p.y + d.y, p.z + d.z}; };
    for (auto& [id, track] : actor_tracks) {
        if (track.map != shift.from_map) continue;
        track.from = moved(track.from);
        track.to = moved(track.to);
        track.map = map;
    }
    camera_prev = moved(camera_prev);
    camera_now = moved(camera_now);
    camera_map = map;
    camera_smoothing.last_x += (d.x - d.y) * 0.25;
    camera_smoothing.last_y += (d.x + d.y) * 0.125 - d.z;
}

bool GameMode::smoothed_position(std::uint16_t id, WorldPoint& at) const {
    const auto found = actor_tracks.find(id);
    if (found == actor_tracks.end()) return false;
    at = track_point(found->second, static_cast<double>(frame) + frame_alpha);
    return true;
}

void GameMode::zoom_step(std::int32_t delta) {
    const ZoomStep step = vr::zoom_step(world->zoom_step, delta, view_geometry.scale, debug_tools.enabled());
    if (!step.refused) world->zoom_step = step.level;
    toast(step.toast, step.toast_updates);
    if (step.changed && on_settings_changed) on_settings_changed();
}

}  // namespace vr

namespace vr {

void GameMode::place_camera(std::int32_t scale, double alpha, double dt) {
    frame_alpha = std::clamp(alpha, 0.0, 1.0);
    const bool smooth = world->smooth_scroll;
    const std::uint16_t followed = world->camera_position();
    double x = 0.0, y = 0.0, z = 0.0;
    bool whole = true;
    WorldPoint actor;
    if (followed != 0 && (smooth || world->controls_responsive) && smoothed_position(followed, actor)) {
        // The followed actor's blended point shakes with the quake; the view centre already does.
        x = actor.x;
        y = actor.y;
        z = actor.z + 20;
        if (world->quake_strength > 0) {
            x += world->shake_x;
            y += world->shake_y;
        }
    } else if (!smooth) {
        const WorldPoint c = world->view_center();
        x = c.x;
        y = c.y;
        z = c.z;
    } else {
        x = camera_prev.x + frame_alpha * (camera_now.x - camera_prev.x);
        y = camera_prev.y + frame_alpha * (camera_now.y - camera_prev.y);
        z = camera_prev.z + frame_alpha * (camera_now.z - camera_prev.z);
        whole = camera_prev == camera_now;
    }
    const CameraPoint point = smooth_camera(camera_smoothing, camera_screen_point(x, y, z, whole), smooth, dt);
    view_geometry = place_view(point.x, point.y, scale, effective_zoom(world->zoom_step, scale, debug_tools.enabled()));
    // The far view paints past the world's own view size, which stays that of the whole window.
    const std::int32_t shown = view_geometry.far_levels > 0 ? 1 : view_geometry.magnification;
    world->view_width = (320 * view_geometry.scale + shown - 1) / shown + 2;
    world->view_height = (200 * view_geometry.scale + shown - 1) / shown + 2;
}

ScreenPoint GameMode::screen_to_view(double x, double y) const {
    return vr::screen_to_view(view_geometry, x, y);
}

}  // namespace vr
