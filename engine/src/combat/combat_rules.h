#pragma once
// The rules every blow stands on: what an actor strikes for, what it resists and wears, whether a
// blow lands, and how the Avatar's stats grow from fighting. Free functions over the world's roles
// they take, whose random generator, objects and feature objects are their only state.
#include <cstdint>
#include <optional>

#include "combat/combat_tables.h"
#include "world/world_roles.h"

namespace vr {

class Actor;

// Damage type and resistance bits.
namespace damage_bit {
inline constexpr std::uint16_t plain = 0x0001;
inline constexpr std::uint16_t piercing = 0x0002;         // passes the 0x80 resistance undiminished
inline constexpr std::uint16_t armour_piercing = 0x0008;  // also halves armour; keeps a body from rising
inline constexpr std::uint16_t holy = 0x0010;             // double against those resisting it
inline constexpr std::uint16_t magic = 0x0020;            // the only harm to those resisting it
inline constexpr std::uint16_t slaying = 0x0040;          // one chance in ten of 255
inline constexpr std::uint16_t unblockable = 0x0080;      // ignores armour, blocks and the hit roll
inline constexpr std::uint16_t knock_down = 0x0100;
inline constexpr std::uint16_t explosion = 0x000C;
}  // namespace damage_bit

// True when a treats b as a foe: b's alignment meets a's enemy mask. Not symmetric.
bool is_enemy(const Actor& a, const Actor& b);
// The Avatar and the party's members wear equipment; everyone else fights by its creature record.
bool wears_equipment(const WorldFeatures& world, std::uint16_t actor);
// The record of the weapon in slot 6 of the Avatar or a party member; none for monsters.
std::optional<WeaponRecord> wielded_weapon(const WorldObjects& objects, const WorldFeatures& features,
                                           std::uint16_t actor);
// The raw damage of one blow.
std::int32_t attack_value(WorldObjects& objects, WorldProcesses& processes, WorldFeatures& features,
                          std::uint16_t attacker);
std::uint16_t attack_damage_type(const WorldObjects& objects, const WorldFeatures& features,
                                 std::uint16_t actor);
std::uint16_t defence_type(const WorldObjects& objects, const WorldFeatures& features, std::uint16_t actor);
std::int32_t total_armour(const WorldObjects& objects, const WorldFeatures& features, std::uint16_t actor);
// One item's armour as the paperdoll shows it.
std::int32_t armour_value(const WorldObjects& world, std::uint16_t item);
// The damage the defender takes from a blow: 0 for a miss or a dodge. `attacker` 0 for none.
std::int32_t damage_against(WorldObjects& objects, WorldProcesses& processes, WorldFeatures& features,
                            WorldSave& save, std::int32_t damage, std::uint16_t damage_type,
                            std::uint16_t defender, std::uint16_t attacker);
// The Avatar's practice of a stat (0 STR, 1 INT, 2 DEX); left to levelling while it is switched on.
void train_stat(WorldObjects& objects, WorldProcesses& processes, WorldFeatures& features, WorldSave& save,
                std::int32_t stat, std::int32_t points);

}  // namespace vr
