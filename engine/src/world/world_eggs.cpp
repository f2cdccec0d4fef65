// Eggs: invisible markers that hatch when the Avatar comes near them. A plain egg runs its class's
// hatch event; a teleport egg that is a departure sends the Avatar to an egg of another map, or in
// the stitched world across the seam to it.
#include <memory>
#include <utility>

#include "gamedata/game_data.h"
#include "gamedata/world_ids.h"
#include "world/world.h"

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

void World::hatch_egg() {
    const Item* avatar = map.actor_of(avatar_id);
    if (!avatar) return;
    const std::int32_t ax = avatar->x;
    const std::int32_t ay = avatar->y;
    const std::int32_t az = avatar->z;
    const Footprint fp = item_footprint(avatar_id);

    std::vector<std::uint16_t> taken;
    bool in_departure = false;
    std::vector<std::uint16_t> ids = std::move(fast_area_ids);
    fast_area_items(ids);
    for (std::uint16_t id : ids) {
        const Item* egg = objects.find(id);
        if (!egg) continue;
        const std::uint8_t family = type_flags_of(id).family();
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
        if (departure && arrived_by_teleport) continue;
        taken.push_back(id);
    }
    fast_area_ids = std::move(ids);
    if (!in_departure) arrived_by_teleport = false;

    for (std::uint16_t id : taken) {
        Item* egg = objects.find(id);
        if (!egg) continue;
        egg->hatched = 1;
        if (type_flags_of(id).family() == item_family::egg) {
            call_usecode_event(id, event_hatch);
            continue;
        }
        if (egg->frame == destination_frame) continue;
        // In the stitched world an egg leading across a seam becomes a walk across it, made by the
        // next stitch step.
        if (stitch.is_seam_teleport(*egg)) {
            stitch.pending_seam_teleport = {egg->mapnum, egg->quality & 0xFF};
            continue;
        }
        std::unique_ptr<Process> teleport =
            processes ? processes->teleport(egg->mapnum, egg->quality & 0xFF) : nullptr;
        kernel.add_process(teleport);
    }
}

}  // namespace vr
