#pragma once
// The built-in combat data: monster kinds, weapons and armour.
#include <cstdint>
#include <optional>
#include <vector>

#include "world/combat_hooks.h"

namespace vr {

// A weapon's part in a blow.
struct WeaponRecord {
    std::uint16_t shape = 0;
    std::uint8_t base_damage = 0;
    std::uint8_t damage_range = 0;  // a blow adds 0 to this
    std::int8_t attack_bonus = 0;   // added to the wielder's DEX when attacking
    std::int8_t defence_bonus = 0;  // added to the wielder's DEX when defending
    std::int8_t armour_bonus = 0;   // added to the wielder's armour
    std::uint16_t damage_type = 0;
    std::uint8_t loot_chance = 0;  // percent, in a body's weapon loot
    std::uint8_t overlay = 0;      // the weapon overlay while the Avatar strikes; 4 or more none
};

// One worn piece of armour.
struct ArmourRecord {
    std::uint16_t shape = 0;
    std::uint16_t frame = 0;
    std::uint8_t armour = 0;
    std::uint16_t defence_type = 0;
    std::uint8_t kick_bonus = 0;  // added to a kick when worn on the feet
};

// The record of a monster shape: the built-in kinds first, then those added from the creature data;
// null when neither has one. It stays valid until records are added.
const CreatureRecord* creature_record(std::uint16_t shape);
// The records the creature data adds, for the whole run.
std::vector<CreatureRecord>& added_creature_records();
std::optional<WeaponRecord> weapon_record(std::uint16_t shape);
// Only the listed frames have armour; any even frame below 25 of shape 823 shares one record.
std::optional<ArmourRecord> armour_entry(std::uint16_t shape, std::uint16_t frame);

}  // namespace vr
