#pragma once
#include <memory>

#include "world/actor.h"

namespace vr {

struct NpcRecord;

// A character placed from the game's NPC data: shape, frame, position, flags (0x2000 cleared, 0x0040
// set), quality, NPC and map numbers, origin 2, valid. The callers add what their use needs.
std::unique_ptr<Actor> actor_from_npc(const NpcRecord& npc);

// Whether an NPC record's number can be an actor's object id.
bool npc_number_usable(const NpcRecord& npc);

}  // namespace vr
