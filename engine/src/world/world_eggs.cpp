// Eggs: invisible markers that hatch when the Avatar comes near them. A plain egg runs its class's
// hatch event; a teleport egg that is a departure sends the Avatar to an egg of another map, or in
// the stitched world across the seam to it.
#include <memory>
#include <utility>

#include "gamedata/game_data.h"
#include "gamedata/log_line.h"
#include "gamedata/world_ids.h"
#include "world/world_map.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_stitch.h"
#include "world/world_upkeep.h"

namespace vr {

namespace {

// A teleport egg of this frame is where teleports arrive; any other frame sends.
constexpr std::uint16_t destination_frame = 1;
constexpr std::uint32_t event_hatch = 0x07;
// How far above or below an egg the Avatar may stand and still hatch it.
constexpr std::int32_t egg_reach_z = 48;
// The egg's ranges are counted in steps of this many world units.
constexpr std::int32_t egg_range_unit = 32;

}  // namespace

void WorldUpkeep::hatch_egg() {
    const Item* avatar = m_map.map.actor_of(avatar_id);
    if (!avatar) return;
    const std::int32_t ax = avatar->x;
    const std::int32_t ay = avatar->y;
    const std::int32_t az = avatar->z;
    const Footprint fp = m_objects.item_footprint(avatar_id);

    std::vector<std::uint16_t> taken;
    bool in_departure = false;
    std::vector<std::uint16_t> ids = std::move(fast_area_ids);
    fast_area_items(ids);
    for (std::uint16_t id : ids) {
        const Item* egg = m_objects.objects.find(id);
        if (!egg) continue;
        const std::uint8_t family = m_objects.type_flags_of(id).family();
        if (family != item_family::egg && family != item_family::teleport_egg) continue;
        const std::int32_t rx = (egg->npcnum >> 4) * egg_range_unit;
        const std::int32_t ry = (egg->npcnum & 0x0F) * egg_range_unit;
        const bool in_range = egg->x - rx <= ax && ax < egg->x + rx + fp.x && egg->y - ry <= ay &&
                              ay < egg->y + ry + fp.y && egg->z - egg_reach_z < az &&
                              az <= egg->z + egg_reach_z;
        if (!in_range) continue;
        if (family == item_family::egg) {
            if (!egg->hatched) taken.push_back(id);
            continue;
        }
        const bool departure = egg->frame != destination_frame;
        if (departure) in_departure = true;
        if (egg->hatched) continue;
        // Standing in the egg one arrived by does not send one straight back.
        if (departure && m_map.arrived_by_teleport) continue;
        taken.push_back(id);
    }
    fast_area_ids = std::move(ids);
    if (!in_departure) m_map.arrived_by_teleport = false;

    for (std::uint16_t id : taken) {
        Item* egg = m_objects.objects.find(id);
        if (!egg) continue;
        egg->hatched = 1;
        if (m_objects.type_flags_of(id).family() == item_family::egg) {
            m_objects.call_usecode_event(id, event_hatch);
            continue;
        }
        if (egg->frame == destination_frame) continue;
        // In the stitched world an egg leading across a seam becomes a walk across it, made by the
        // next stitch step.
        if (m_stitch.is_seam_teleport(*egg)) {
            m_stitch.pending_seam_teleport = {egg->mapnum, egg->quality & 0xFF};
            continue;
        }
        std::unique_ptr<Process> teleport =
            m_processes.processes ? m_processes.processes->teleport(egg->mapnum, egg->quality & 0xFF)
                                  : nullptr;
        m_processes.kernel.add_process(teleport);
    }
}

bool WorldUpkeep::teleport_to_egg(std::int32_t m, std::int32_t egg) {
    Item* avatar_item = m_objects.objects.avatar_item();
    if (!avatar_item || !avatar_item->as_actor() || m < 0) return false;
    const std::uint32_t old_map = m_map.map.map_number;
    const std::uint8_t old_mapnum = avatar_item->mapnum;
    const WorldPoint old_at{avatar_item->x, avatar_item->y, avatar_item->z};
    avatar_item->mapnum = static_cast<std::uint8_t>(m);
    if (!m_map.change_map(static_cast<std::uint32_t>(m))) {
        avatar_item->mapnum = old_mapnum;
        return false;
    }
    for (std::uint32_t id = ObjectTable::first_item_id; id < m_objects.objects.size(); ++id) {
        const Item* item = m_objects.objects.find(id);
        if (!item || item->grid_cell < 0 || item->frame != destination_frame) continue;
        if (m_objects.game_data.type_flags.lookup(item->shape).family() != item_family::teleport_egg)
            continue;
        if ((item->quality & 0xFF) != egg) continue;
        const WorldPoint to{item->x, item->y, item->z};
        m_objects.push_ethereal(avatar_id);
        m_objects.pop_ethereal();
        m_objects.move_item(avatar_id, to.x, to.y, to.z, true);
        m_map.arrived_by_teleport = true;
        return true;
    }
    log_line("teleport: no destination egg %d on map %d", egg, m);
    if (Item* avatar = m_objects.objects.avatar_item()) avatar->mapnum = old_mapnum;
    m_map.change_map(old_map);
    m_objects.move_item(avatar_id, old_at.x, old_at.y, old_at.z, true);
    return false;
}

}  // namespace vr
