#pragma once
#include <cstdint>
#include <string>

#include "gamedata/world_ids.h"
#include "world/item.h"

namespace vr {

class ObjectTable;
class WorldObjects;

// A character or monster: an Item numbered from the character ids (1 to 255).
class Actor : public Item {
public:
    Actor* as_actor() override { return this; }
    const Actor* as_actor() const override { return this; }

    std::uint16_t strength = 0;
    std::uint16_t dexterity = 0;
    std::uint16_t intelligence = 0;
    std::uint16_t hit_points = 0;
    std::uint16_t mana = 0;
    std::uint8_t direction = 0;  // 0..7
    std::uint16_t last_anim = 0;
    std::uint16_t dir_at_load = 0;
    std::uint8_t alignment = 0;
    std::uint8_t enemy_alignment = 0;
    std::uint8_t npc_byte = 0;
    std::uint32_t actor_flags = 0;
    std::uint16_t target = 0;
    std::uint16_t foe = 0;  // the one it remembers fighting; kept when its target changes
    std::uint16_t activity = 0;
    std::string name;
};

// The character an id names, or null: an id that names no object, or an object that is not a
// character, finds none.
Actor* actor_of(WorldObjects& world, std::uint16_t id);
const Actor* actor_of(const WorldObjects& world, std::uint16_t id);
const Actor* actor_of(const ObjectTable& objects, std::uint16_t id);

}  // namespace vr
