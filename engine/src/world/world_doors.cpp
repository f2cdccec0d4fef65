// Doors: which shapes are doors, and clearing actors out of doors that closed on them.
#include <array>
#include <string>

#include "gamedata/game_data.h"
#include "gamedata/log_line.h"
#include "world/actor.h"
#include "world/world_map.h"
#include "world/world_objects.h"
#include "world/world_settings.h"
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

namespace {

using DoorWatch = WorldUpkeep::DoorWatch;
using SeenDoor = WorldUpkeep::SeenDoor;

SeenDoor seen_door(const Item& door) {
    return {door.objid, door.shape, door.frame, door.flags, door.ext_flags, door.quality, door.x, door.y, door.z};
}

bool same_door(const SeenDoor& a, const SeenDoor& b) {
    return a.id == b.id && a.shape == b.shape && a.frame == b.frame && a.flags == b.flags &&
           a.ext_flags == b.ext_flags && a.quality == b.quality && a.x == b.x && a.y == b.y && a.z == b.z;
}

// The sum of the list changes of the window's chunks.
std::uint64_t list_changes_in(const CurrentMap& map, const ChunkWindow& w) {
    std::uint64_t sum = 0;
    for (std::int32_t cy = w.cy0; cy <= w.cy1; ++cy)
        for (std::int32_t cx = w.cx0; cx <= w.cx1; ++cx) sum += map.list_changes(cx, cy);
    return sum;
}

}  // namespace

// A character found free of every item in its place stays free of the doors until it moves or
// changes its shape or flags (its box does not hang on its frame), a door round it changes, or an
// item comes into or leaves the chunks its check looked at: a door can close on it only then. Its check is skipped while none of that happened, which
// spares the scan of every standing character at every step.
void WorldUpkeep::close_doors_on_actors() {
    if (door_watches.empty()) door_watches.resize(ObjectTable::last_actor_id + 1);
    const CurrentMap& map = m_map.map;
    const bool noclip = m_collision.settings().noclip;
    for (std::uint16_t id = 1; id <= ObjectTable::last_actor_id; ++id) {
        const Item* item = m_objects.objects.find(id);
        const Actor* actor = item ? item->as_actor() : nullptr;
        if (!actor || actor->grid_cell < 0 || !(actor->flags & item_flag::fast_area) ||
            (actor->actor_flags & actor_flag::dead))
            continue;
        DoorWatch& watch = door_watches[id];
        if (watch.valid && watch.x == actor->x && watch.y == actor->y && watch.z == actor->z &&
            watch.shape == actor->shape && watch.flags == actor->flags &&
            watch.ext_flags == actor->ext_flags && watch.noclip == noclip && watch.shape_epoch == map.shape_epoch() &&
            watch.list_changes == list_changes_in(map, {watch.cx0, watch.cx1, watch.cy0, watch.cy1})) {
            bool doors_as_seen = true;
            for (std::uint8_t k = 0; k < watch.door_count && doors_as_seen; ++k) {
                const Item* door = m_objects.objects.find(watch.doors[k].id);
                doors_as_seen = door && same_door(seen_door(*door), watch.doors[k]);
            }
            if (doors_as_seen) continue;
        }
        watch.valid = false;
        const ItemBox box = m_collision.item_box(id);
        const std::uint16_t flags = m_collision.shape_flags(id);
        const SurfaceInfo scan =
            m_collision.surface_scan(box.x, box.y, box.z, box.dx, box.dy, box.dz, flags, id);
        if (scan.free) {
            watch_for_doors(watch, *actor, box, noclip);
            continue;
        }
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

void WorldUpkeep::watch_for_doors(DoorWatch& watch, const Actor& actor, const ItemBox& box, bool noclip) const {
    // The chunks the scan looked at, and their doors that a scan looks at: a door whose shape no
    // scan looks at can come to be one only by a change of shape in place, which the shapes' epoch
    // counts.
    const CurrentMap& map = m_map.map;
    const ChunkWindow w = chunk_window(box.x - box.dx, box.x, box.y - box.dy, box.y);
    watch.door_count = 0;
    for (std::int32_t cy = w.cy0; cy <= w.cy1; ++cy)
        for (std::int32_t cx = w.cx0; cx <= w.cx1; ++cx)
            for (std::uint16_t id : map.scan_candidates(cx, cy)) {
                const Item* item = m_objects.objects.find(id);
                if (!item || !is_door(item->shape)) continue;
                // A character that is a door, or more doors than are kept: checked at every step.
                if (id <= ObjectTable::last_actor_id || watch.door_count == DoorWatch::most_doors) return;
                watch.doors[watch.door_count++] = seen_door(*item);
            }
    watch.x = actor.x;
    watch.y = actor.y;
    watch.z = actor.z;
    watch.shape = actor.shape;
    watch.flags = actor.flags;
    watch.ext_flags = actor.ext_flags;
    watch.noclip = noclip;
    watch.shape_epoch = map.shape_epoch();
    watch.cx0 = w.cx0;
    watch.cx1 = w.cx1;
    watch.cy0 = w.cy0;
    watch.cy1 = w.cy1;
    watch.list_changes = list_changes_in(map, w);
    watch.valid = true;
}

}  // namespace vr
