#pragma once
#include <cstdint>

// The numbers every part of the engine agrees on about the world's objects: who the Avatar is, the
// bits of a character's flags and the item families of the shape properties. The character helpers
// that need the world itself sit beside `Actor` in world/actor.h.
namespace vr {

// The Avatar is always object 1, the first character id.
inline constexpr std::uint16_t avatar_id = 1;

// Bits of `Actor::actor_flags`.
namespace actor_flag {
inline constexpr std::uint32_t invincible = 0x0001;
inline constexpr std::uint32_t animating = 0x0008;
inline constexpr std::uint32_t in_combat = 0x0800;
inline constexpr std::uint32_t dead = 0x1000;
// The weapon is put away for a while though combat mode stays on.
inline constexpr std::uint32_t combat_held = 0x8000;
inline constexpr std::uint32_t air_walk = 0x10000;
inline constexpr std::uint32_t immortal = 0x40000;
inline constexpr std::uint32_t withstands_death = 0x80000;
inline constexpr std::uint32_t feign_death = 0x100000;
inline constexpr std::uint32_t knocked_down = 0x200000;
}  // namespace actor_flag

// The family numbers of a shape's property record (`TypeFlagRecord::family`).
namespace item_family {
inline constexpr std::uint8_t plain = 0;
inline constexpr std::uint8_t quality = 1;   // the quality counts something: charges, a key's number
inline constexpr std::uint8_t quantity = 2;  // stacks: coins, arrows
inline constexpr std::uint8_t glob_egg = 3;  // unpacks a stored group of items when the map loads
inline constexpr std::uint8_t egg = 4;       // runs its script when something comes near
inline constexpr std::uint8_t breakable = 5;
inline constexpr std::uint8_t container = 6;
inline constexpr std::uint8_t monster_egg = 7;
inline constexpr std::uint8_t teleport_egg = 8;
inline constexpr std::uint8_t reagent = 9;  // stacks, its frame telling the kind
}  // namespace item_family

}  // namespace vr
