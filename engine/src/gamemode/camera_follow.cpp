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
    for (std::uint16_t id = 1; id <= 255; ++id) {
        const auto found = actor_tracks.find(id);
        const std::optional<WorldPoint> at =
            world->map.actor_of(id) ? world->item_position(id) : std::nullopt;
        if (!at) {
            if (found != actor_tracks.end()) actor_tracks.erase(found);
        } else if (found == actor_tracks.end()) {
            follow_track(actor_tracks[id], true, *at, now, map);
        } else {
            follow_track(found->second, false, *at, now, map);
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

bool GameMode::smoothed_position(std::uint16_t id, WorldPoint& at) const {
    const auto found = actor_tracks.find(id);
    if (found == actor_tracks.end()) return false;
    at = track_point(found->second, static_cast<double>(frame) + frame_alpha);
    return true;
}

void GameMode::zoom_step(std::int32_t delta) {
    const ZoomStep step = vr::zoom_step(world->zoom_step, delta, view_geometry.scale, debug_tools.enabled());
    if (!step.refused) world->zoom_step = step.level;
    not_built("the toast \"" + step.toast + "\"");
    if (step.changed && on_settings_changed) on_settings_changed();
}

}  // namespace vr
