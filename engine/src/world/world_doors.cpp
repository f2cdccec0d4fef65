// Doors: which shapes are doors, and clearing actors out of doors that closed on them.
#include <array>
#include <string>

#include "gamedata/game_data.h"
#include "gamedata/log_line.h"
#include "world/actor.h"
#include "world/world_objects.h"
#include "world/world_upkeep.h"

namespace vr {

namespace {

// A door with this quality bit is held open for movers; it never closes on anyone.
constexpr std::uint16_t door_held_open = 0x100;
// The way out is sought at these distances, in the 16 directions below (a step of 2 is the whole
// distance, 1 half of it), clockwise from -y.
constexpr std::int32_t push_step = 8;
constexpr std::int32_t push_reach = 128;
constexpr std::array<std::array<std::int32_t, 2>, 16> push_directions = {{{0, -2},
                                                                          {1, -2},
                                                                          {2, -2},
                                                                          {2, -1},
                                                                          {2, 0},
                                                                          {2, 1},
                                                                          {2, 2},
                                                                          {1, 2},
                                                                          {0, 2},
                                                                          {-1, 2},
                                                                          {-2, 2},
                                                                          {-2, 1},
                                                                          {-2, 0},
                                                                          {-2, -1},
                                                                          {-2, -2},
                                                                          {-1, -2}}};

}  // namespace

bool WorldUpkeep::is_door(std::uint32_t shape) const {
    if (shape >= door_cache_size) return false;
    if (door_cache.empty()) door_cache.assign(door_cache_size, -1);
    std::int8_t& known = door_cache[shape];
    if (known < 0)
        known = m_objects.game_data.usecode.class_name(shape).find("DOOR") != std::string::npos ? 1 : 0;
    return known == 1;
}

void WorldUpkeep::close_doors_on_actors() {
    for (std::uint16_t id = 1; id <= ObjectTable::last_actor_id; ++id) {
        const Item* item = m_objects.objects.find(id);
        const Actor* actor = item ? item->as_actor() : nullptr;
        if (!actor || actor->grid_cell < 0 || !(actor->flags & item_flag::fast_area) ||
            (actor->actor_flags & actor_flag::dead))
            continue;
        const ItemBox box = m_collision.item_box(id);
        const std::uint16_t flags = m_collision.shape_flags(id);
        const SurfaceInfo scan =
            m_collision.surface_scan(box.x, box.y, box.z, box.dx, box.dy, box.dz, flags, id);
        if (scan.free) continue;
        const Item* door = m_objects.objects.find(scan.blocker);
        if (!door || !is_door(door->shape) || (door->quality & door_held_open)) continue;

        auto way_out = [&]() -> std::optional<WorldPoint> {
            for (std::int32_t d = push_step; d <= push_reach; d += push_step)
                for (const auto& [dx, dy] : push_directions) {
                    const WorldPoint to{box.x + dx * d / 2, box.y + dy * d / 2, box.z};
                    const SurfaceInfo there =
                        m_collision.surface_scan(to.x, to.y, to.z, box.dx, box.dy, box.dz, flags, id);
                    if (there.free && there.supported) return to;
                }
            return std::nullopt;
        };
        // No way out: the actor stays in the door and the next step tries again.
        const std::optional<WorldPoint> to = way_out();
        if (!to) continue;
        log_line("door %u closed on actor %u: moved from %d,%d to %d,%d", scan.blocker, id,
                 box.x, box.y, to->x, to->y);
        m_objects.move_item(id, to->x, to->y, to->z, true);
    }
}

}  // namespace vr
