#pragma once
#include <cstdint>
#include <string>

#include "world/item.h"

namespace vr {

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

// Bits of `Actor::actor_flags`.
namespace actor_flag {
inline constexpr std::uint32_t invincible = 0x0001;
inline constexpr std::uint32_t animating = 0x0008;
inline constexpr std::uint32_t in_combat = 0x0800;
inline constexpr std::uint32_t dead = 0x1000;
inline constexpr std::uint32_t air_walk = 0x10000;
inline constexpr std::uint32_t immortal = 0x40000;
inline constexpr std::uint32_t withstands_death = 0x80000;
inline constexpr std::uint32_t feign_death = 0x100000;
inline constexpr std::uint32_t knocked_down = 0x200000;
}  // namespace actor_flag

}  // namespace vr
