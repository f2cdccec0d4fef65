#include "gamemode/game_camera.h"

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

void GameCamera::follow() {
    const auto now = static_cast<std::int32_t>(m_game.frame);
    const auto map = static_cast<std::int32_t>(m_game.world->map.map_number);
    take_map_shift(map);
    // The ids and the tracks, both in order, are walked side by side.
    auto track = tracks.begin();
    for (std::uint16_t id = 1; id <= 255; ++id) {
        while (track != tracks.end() && track->first < id) ++track;
        const bool found = track != tracks.end() && track->first == id;
        // A character on the map, as CurrentMap::actor_of tells, its slot asked here at once: every
        // frame asks all 255 ids.
        const Item* item = m_game.world->objects.find(id);
        const std::optional<WorldPoint> at =
            item && item->grid_cell >= 0 ? m_game.world->item_position(id) : std::nullopt;
        if (!at) {
            if (found) track = tracks.erase(track);
        } else if (!found) {
            track = tracks.emplace_hint(track, id, ActorTrack{});
            follow_track(track->second, true, *at, now, map);
        } else {
            follow_track(track->second, false, *at, now, map);
        }
    }
    const WorldPoint c = m_game.world->view_center();
    if (map == centre_map && std::abs(c.x - centre_now.x) + std::abs(c.y - centre_now.y) <= kCameraJump) {
        centre_prev = centre_now;
        centre_now = c;
        return;
    }
    centre_prev = centre_now = c;
    smoothing = CameraSmoothing{};
    centre_map = map;
}

void GameCamera::take_map_shift(std::int32_t map) {
    const CrossingState& shift = m_game.world->stitch.crossing;
    if (shift.serial == m_shift_serial) return;
    m_shift_serial = shift.serial;
    // The stitched world re-based its coordinates on the new map: what the view remembers of the old
    // map moves with them, so that the picture does not jump at the seam.
    if (shift.to_map != map || shift.from_map != centre_map) return;
    const WorldPoint d{shift.dx, shift.dy, shift.dz};
    auto moved = [&d](const WorldPoint& p) { return WorldPoint{p.x + d.x, p.y + d.y, p.z + d.z}; };
    for (auto& [id, track] : tracks) {
        if (track.map != shift.from_map) continue;
        track.from = moved(track.from);
        track.to = moved(track.to);
        track.map = map;
    }
    centre_prev = moved(centre_prev);
    centre_now = moved(centre_now);
    centre_map = map;
    smoothing.last_x += (d.x - d.y) * 0.25;
    smoothing.last_y += (d.x + d.y) * 0.125 - d.z;
}

bool GameCamera::smoothed_position(std::uint16_t id, WorldPoint& at) const {
    const auto found = tracks.find(id);
    if (found == tracks.end()) return false;
    at = track_point(found->second, static_cast<double>(m_game.frame) + frame_alpha);
    return true;
}

void GameCamera::place(std::int32_t scale, double alpha, double dt) {
    frame_alpha = std::clamp(alpha, 0.0, 1.0);
    const bool smooth = m_game.world->smooth_scroll;
    const std::uint16_t followed = m_game.world->camera_position();
    double x = 0.0, y = 0.0, z = 0.0;
    bool whole = true;
    WorldPoint actor;
    if (followed != 0 && (smooth || m_game.world->controls_responsive) &&
        smoothed_position(followed, actor)) {
        // The followed actor's blended point shakes with the quake; the view centre already does.
        x = actor.x;
        y = actor.y;
        z = actor.z + 20;
        if (m_game.world->quake_strength > 0) {
            x += m_game.world->shake_x;
            y += m_game.world->shake_y;
        }
    } else if (!smooth) {
        const WorldPoint c = m_game.world->view_center();
        x = c.x;
        y = c.y;
        z = c.z;
    } else {
        x = centre_prev.x + frame_alpha * (centre_now.x - centre_prev.x);
        y = centre_prev.y + frame_alpha * (centre_now.y - centre_prev.y);
        z = centre_prev.z + frame_alpha * (centre_now.z - centre_prev.z);
        whole = centre_prev == centre_now;
    }
    const CameraPoint point = smooth_camera(smoothing, camera_screen_point(x, y, z, whole), smooth, dt);
    m_game.view_geometry =
        place_view(point.x, point.y, scale,
                   effective_zoom(m_game.world->zoom_step, scale, m_game.debug_tools.enabled()));
    // The far view paints past the world's own view size, which stays that of the whole window.
    const std::int32_t shown = m_game.view_geometry.far_levels > 0 ? 1 : m_game.view_geometry.magnification;
    m_game.world->view_width = (320 * m_game.view_geometry.scale + shown - 1) / shown + 2;
    m_game.world->view_height = (200 * m_game.view_geometry.scale + shown - 1) / shown + 2;
}

}  // namespace vr
