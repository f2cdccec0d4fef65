// Putting the Avatar back on firm ground when it falls out of the world: every step remembers the
// last spot where it stood firmly, and an Avatar that stays out of the world near that spot for 15
// steps is put back on ground found around it.
#include <cstdlib>

#include "gamedata/fix_switches.h"
#include "gamedata/log_line.h"
#include "gamedata/world_ids.h"
#include "world/actor.h"
#include "world/process_types.h"
#include "world/world_map.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_talk.h"
#include "world/world_upkeep.h"

namespace vr {

namespace {

// A move longer than this between two steps is a jump (a teleport), not a fall.
constexpr std::int32_t jump_distance = 129;
// The rescue only reaches back to a safe spot this close in x and y.
constexpr std::int32_t rescue_reach = 1024;
// Steps out of the world before the rescue comes (on the next one).
constexpr std::int32_t rescue_delay = 14;
// The last animation of a character that is climbing or hanging on a ledge: not firm ground.
constexpr std::uint16_t hanging_anim = 45;
// A support height below this is no support at all (the scan's "none" is -1000).
constexpr std::int32_t no_support_below = -100;
// The ground search: rings every 16 units out to 128, heights every 8 up and down to 256.
constexpr std::int32_t ring_step = 16;
constexpr std::int32_t ring_reach = 128;
constexpr std::int32_t height_step = 8;
constexpr std::int32_t height_reach = 256;
constexpr std::int32_t max_z = 255;

// Whether the item, put at the point, fits, stands on an item's top exactly and would not land
// badly there: firm ground.
bool stands_firmly(const WorldObjects& world, const Collision& collision, std::uint16_t id, std::int32_t x,
                   std::int32_t y, std::int32_t z) {
    const Footprint fp = world.item_footprint(id);
    const SurfaceInfo scan = collision.surface_scan(x, y, z, fp.x, fp.y, fp.z, collision.shape_flags(id), id);
    if (!scan.free || !scan.supported || scan.support == 0) return false;
    const Item* support = world.objects.find(scan.support);
    if (!support || support->z + world.item_footprint(scan.support).z != z) return false;
    return !collision.is_unsafe_drop(id, x, y, z);
}

}  // namespace

bool WorldUpkeep::fell_out_of_world(std::uint16_t id) const {
    const Item* item = m_objects.objects.find(id);
    if (!item || (item->flags & item_flag::ethereal)) return false;
    if (item->grid_cell >= 0 && item->z >= 1) return false;
    return over_nothing(id);
}

bool WorldUpkeep::over_nothing(std::uint16_t id) const {
    const Item* item = m_objects.objects.find(id);
    if (!item || item->parent != 0) return false;
    if (item->grid_cell < 0 && (item->x > CurrentMap::max_grid_coordinate || item->y > CurrentMap::max_grid_coordinate))
        return true;
    const Footprint fp = m_objects.item_footprint(id);
    const SurfaceInfo scan = m_collision.surface_scan(item->x, item->y, item->z, fp.x, fp.y, fp.z,
                                                      m_collision.shape_flags(id), id);
    return scan.support == 0 && scan.top < no_support_below;
}

std::optional<WorldPoint> WorldUpkeep::find_ground_near(std::uint16_t id, std::int32_t px, std::int32_t py,
                                                        std::int32_t pz) const {
    if (!m_objects.objects.find(id)) return std::nullopt;
    const Footprint fp = m_objects.item_footprint(id);
    auto stands_at = [&](std::int32_t x, std::int32_t y, std::int32_t h) {
        return stands_firmly(m_objects, m_collision, id, x, y, h);
    };
    auto ground_at = [&](std::int32_t x, std::int32_t y) -> std::optional<WorldPoint> {
        if (y > CurrentMap::max_grid_coordinate || x > CurrentMap::max_grid_coordinate || x < fp.x ||
            y < fp.y)
            return std::nullopt;
        if (pz <= max_z && stands_at(x, y, pz)) return WorldPoint{x, y, pz};
        for (std::int32_t k = height_step; k <= height_reach; k += height_step)
            for (const std::int32_t h : {pz + k, pz - k})
                if (h >= 0 && h <= max_z && stands_at(x, y, h)) return WorldPoint{x, y, h};
        return std::nullopt;
    };

    for (std::int32_t r = 0; r <= ring_reach; r += ring_step)
        for (std::int32_t dy = -r; dy <= r; dy += ring_step)
            for (std::int32_t dx = -r; dx <= r; dx += ring_step) {
                if (std::abs(dx) != r && std::abs(dy) != r) continue;
                if (const auto spot = ground_at(px + dx, py + dy)) return spot;
            }
    return std::nullopt;
}

void WorldUpkeep::void_rescue() {
    VoidRescueState& s = rescue;
    Item* item = m_objects.objects.avatar_item();
    Actor* avatar = item ? item->as_actor() : nullptr;
    if (!avatar || !fix_switches().bug_fixes || (avatar->actor_flags & actor_flag::dead) ||
        m_talk.avatar_stasis || m_processes.kernel.pause_count != 0) {
        s.void_ticks = 0;
        return;
    }

    // Follow the Avatar from step to step; a jump forgets the safe spot, which belongs to where it
    // was before.
    const std::int32_t x = avatar->x, y = avatar->y, z = avatar->z;
    const bool same_map = m_map.map.map_number == s.last_map;
    const bool jumped_y = std::abs(y - s.last_y) >= jump_distance;
    if (!same_map || std::abs(x - s.last_x) >= jump_distance || jumped_y) {
        s.rescue_valid = false;
        s.void_ticks = 0;
    }
    s.last_x = x;
    s.last_y = y;
    s.last_z = z;
    s.last_map = m_map.map.map_number;

    if (m_processes.kernel.find_process(avatar_id, process_type::gravity)) {
        s.void_ticks = 0;  // falling: wait for where it lands
        return;
    }

    const bool on_map = avatar->grid_cell >= 0 && avatar->parent == 0;
    const bool out = fell_out_of_world(avatar_id);
    if (on_map && !out) {
        s.void_ticks = 0;
        // Still on the safe spot: whatever the footing says, the spot stays as it is, so the costly
        // look at it is spared while the Avatar stands.
        if (s.rescue_valid && s.rescue_map == static_cast<std::int32_t>(m_map.map.map_number) &&
            s.rescue_x == x && s.rescue_y == y && s.rescue_z == z)
            return;
        if (avatar->last_anim == hanging_anim || !stands_firmly(m_objects, m_collision, avatar_id, x, y, z))
            return;
        s.rescue_valid = true;
        s.rescue_map = static_cast<std::int32_t>(m_map.map.map_number);
        s.rescue_x = x;
        s.rescue_y = y;
        s.rescue_z = z;
        return;
    }

    const bool near_safe_spot =
        s.rescue_valid && s.rescue_map == static_cast<std::int32_t>(m_map.map.map_number) &&
        std::abs(x - s.rescue_x) <= rescue_reach && std::abs(y - s.rescue_y) <= rescue_reach;
    if (!out || !near_safe_spot) {
        s.void_ticks = 0;
        return;
    }
    if (s.void_ticks++ < rescue_delay) return;
    s.void_ticks = 0;
    const std::optional<WorldPoint> spot = find_ground_near(avatar_id, s.rescue_x, s.rescue_y, s.rescue_z);
    if (!spot) {
        log_line("void rescue: the Avatar is in the void at %d,%d,%d (map %u), no ground found", x, y, z,
                 m_map.map.map_number);
        return;
    }
    log_line("void rescue: the Avatar fell out of the world at %d,%d,%d (map %u); back to %d,%d,%d", x, y, z,
             m_map.map.map_number, spot->x, spot->y, spot->z);
    m_processes.kernel.kill_processes(avatar_id, process_type::actor_anim);
    m_processes.kernel.kill_processes(avatar_id, process_type::gravity);
    avatar->actor_flags &= ~actor_flag::animating;
    m_objects.move_item(avatar_id, spot->x, spot->y, spot->z, true);
    s.last_x = s.rescue_x = spot->x;
    s.last_y = s.rescue_y = spot->y;
    s.last_z = s.rescue_z = spot->z;
    ++s.rescues;
}

}  // namespace vr
