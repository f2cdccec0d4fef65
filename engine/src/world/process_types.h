/*
 * Gives process kinds the 16-bit type numbers they are matched by, as inline constants that every
 * including source file shares.
 */
#pragma once
#include <cstdint>

namespace vr::process_type {

// Process type numbers that the kernel's queries and the scripts match.
inline constexpr std::uint16_t actor_anim = 0xF0;
inline constexpr std::uint16_t avatar_mover = 1;
// The same value as avatar_mover, so a match on type 1 alone cannot tell the two apart.
inline constexpr std::uint16_t teleport = 1;
inline constexpr std::uint16_t combat = 0xF2;
inline constexpr std::uint16_t notify = 0x200;
inline constexpr std::uint16_t gravity = 0x203;
inline constexpr std::uint16_t pathfind = 0x204;
inline constexpr std::uint16_t loiter = 0x205;
inline constexpr std::uint16_t heal = 0x222;
inline constexpr std::uint16_t destroy_item = 0x232;
inline constexpr std::uint16_t clear_feign = 0x243;
inline constexpr std::uint16_t scheduler = 0x245;

}  // namespace vr::process_type
