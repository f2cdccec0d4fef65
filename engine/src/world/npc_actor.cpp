/*
 * Turns an NPC record into a free-standing actor and checks record numbers against the actor id
 * range; the record's number is not copied, so giving the object its id is left to the caller.
 */
#include "world/npc_actor.h"

#include "gamedata/game_data.h"
#include "world/object_table.h"

namespace vr {

std::unique_ptr<Actor> actor_from_npc(const NpcRecord& npc) {
    auto actor = std::make_unique<Actor>();
    actor->shape = npc.shape;
    actor->frame = npc.frame;
    actor->x = npc.x;
    actor->y = npc.y;
    actor->z = npc.z;
    // Recorded flags of 0x2001 come out as 0x0041.
    actor->flags = static_cast<std::uint16_t>((npc.flags & ~item_flag::fast_area) | item_flag::kept);
    actor->quality = npc.quality;
    actor->npcnum = npc.npc_num;
    actor->mapnum = npc.map_num;
    actor->origin = item_origin::npc_data;
    actor->valid = 1;
    return actor;
}

bool npc_number_usable(const NpcRecord& npc) {
    // Both ends count: 1 and 255 pass, 0 and 256 fail.
    return npc.number >= ObjectTable::first_actor_id && npc.number <= ObjectTable::last_actor_id;
}

}  // namespace vr
