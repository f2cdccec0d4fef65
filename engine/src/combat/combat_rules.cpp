/*
 * Works out a blow from the attacker's raw damage to what the defender loses, and trains the
 * Avatar's dexterity on the way. Equipment wearers draw their numbers from the items in their
 * slots, other actors from the creature record of their shape. Damage passes through resistances,
 * armour and the hit roll in a fixed order, and several steps can end it early. The rolls come
 * from the world's shared random generator, so adding or reordering a draw changes the results
 * that follow.
 */
#include "combat/combat_rules.h"

#include <algorithm>
#include <array>

#include "gamedata/log_line.h"
#include "world/actor.h"
#include "world/equipment.h"
#include "world/world_features.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_save.h"

namespace vr {

namespace {

constexpr std::int32_t feet_slot = 5;
constexpr std::int32_t weapon_slot = 6;
constexpr std::uint16_t kick_action = 58;
constexpr std::uint16_t block_action = 59;
constexpr std::uint16_t block_hold_action = 60;
constexpr std::int32_t slaying_damage = 255;

// The last value that can still rise, so practice takes a stat to 25 at most.
constexpr std::int32_t highest_trained_stat = 24;
// Above this a rise needs no roll, which also keeps the bound of that roll at 2 or more.
constexpr std::int32_t sure_rise_practice = 649;
constexpr std::int32_t rise_sound = 54;
constexpr std::int32_t rise_priority = 96;
constexpr std::int32_t rise_volume = 128;

// Stats are signed 16-bit values.
std::int32_t stat(std::uint16_t value) {
    // A stored 0xFFFF has to count as -1, not 65535, in the sums and comparisons below.
    return static_cast<std::int16_t>(value);
}

// Both ends can come up: 10 to 28 is 10 + random(19). An empty or reversed range gives low without
// a draw.
std::int32_t draw_in(WorldProcesses& world, std::int32_t low, std::int32_t high) {
    return high > low ? low + world.random(high - low + 1) : low;
}

// The armour records of what the actor wears in slots 1 to 5.
template <typename Fn>
void for_each_worn_armour(const WorldObjects& objects, std::uint16_t actor, Fn fn) {
    for (std::int32_t slot = 1; slot <= feet_slot; ++slot) {
        const Item* worn = objects.objects.find(equipped_item(objects, actor, slot));
        if (!worn) continue;
        if (const std::optional<ArmourRecord> a = armour_entry(worn->shape, worn->frame)) fn(*a);
    }
}

bool knocked_down(const Actor& actor) {
    return actor.actor_flags & actor_flag::knocked_down;
}

bool blocking(const Actor& actor) {
    return actor.last_anim == block_action || actor.last_anim == block_hold_action;
}

}  // namespace

bool is_enemy(const Actor& a, const Actor& b) {
    return (b.alignment & a.enemy_alignment) != 0;
}

bool wears_equipment(const WorldFeatures& world, std::uint16_t actor) {
    return actor == avatar_id || (world.party && world.party->in_party(actor));
}

std::optional<WeaponRecord> wielded_weapon(const WorldObjects& objects, const WorldFeatures& features,
                                           std::uint16_t actor) {
    if (!actor_of(objects, actor) || !wears_equipment(features, actor)) return std::nullopt;
    const Item* weapon = objects.objects.find(equipped_item(objects, actor, weapon_slot));
    // An item in the slot without a weapon record counts as no weapon, so its holder strikes
    // bare-handed.
    return weapon ? weapon_record(weapon->shape) : std::nullopt;
}

std::int32_t attack_value(WorldObjects& objects, WorldProcesses& processes, WorldFeatures& features,
                          std::uint16_t attacker) {
    const Actor* a = actor_of(objects, attacker);
    if (!a) return 0;
    const std::int32_t strength = stat(a->strength);
    if (!wears_equipment(features, attacker)) {
        const CreatureRecord* record = creature_record(a->shape);
        // With levelling active, the levelled stats come first, then the creature record, then
        // strength alone, where 12 gives 12 / 5 + 1 = 3. Without levelling, strength adds nothing
        // to a creature's blow.
        if (features.leveling && features.leveling->active()) {
            if (const auto level = features.leveling->monster_stats(attacker))
                return draw_in(processes, level->damage_min, level->damage_max) + strength / 5;
            if (record) return draw_in(processes, record->damage_min, record->damage_max) + strength / 5;
            return std::max(0, strength) / 5 + 1;
        }
        return record ? draw_in(processes, record->damage_min, record->damage_max) : 1;
    }
    // Tested before the weapon so that a kick does not use the wielded weapon's damage. Strength
    // 20 with boots of bonus 3 gives 3 to 13.
    if (a->last_anim == kick_action) {
        std::int32_t kick = 0;
        // A kick counts the boots the Avatar wears, whoever kicks.
        if (const Item* boots = objects.objects.find(equipped_item(objects, avatar_id, feet_slot)))
            if (const auto armour = armour_entry(boots->shape, boots->frame)) kick = armour->kick_bonus;
        if (strength >= 2) kick += processes.random(strength / 2 + 1);
        return kick;
    }
    // Base 5, range 12 and strength 20 give 5 + (0 to 12) + 4, so 9 to 21, before levelling may
    // change it.
    if (const std::optional<WeaponRecord> weapon = wielded_weapon(objects, features, attacker)) {
        std::int32_t damage = weapon->base_damage;
        if (weapon->damage_range > 0) damage += processes.random(weapon->damage_range + 1);
        damage += strength / 5;
        if (features.leveling) damage = features.leveling->heavy_weapon_attack(attacker, damage);
        return damage;
    }
    // Bare hands do at least 1; strength 20 gives 1 to 11.
    return strength < 2 ? 1 : processes.random(strength / 2 + 1) + 1;
}

std::uint16_t attack_damage_type(const WorldObjects& objects, const WorldFeatures& features,
                                 std::uint16_t actor) {
    const Actor* a = actor_of(objects, actor);
    if (!a) return damage_bit::plain;
    if (!wears_equipment(features, actor)) {
        const CreatureRecord* record = creature_record(a->shape);
        return record ? record->damage_type : damage_bit::plain;
    }
    const std::optional<WeaponRecord> weapon = wielded_weapon(objects, features, actor);
    return weapon ? weapon->damage_type : damage_bit::plain;
}

std::uint16_t defence_type(const WorldObjects& objects, const WorldFeatures& features, std::uint16_t actor) {
    const Actor* a = actor_of(objects, actor);
    if (!a) return 0;
    if (!wears_equipment(features, actor)) {
        const CreatureRecord* record = creature_record(a->shape);
        return record ? record->resistance : 0;
    }
    std::uint16_t type = 0;
    // Types are bit sets and so are merged with or; two pieces resisting the same type are no
    // better than one.
    for_each_worn_armour(objects, actor, [&](const ArmourRecord& r) { type |= r.defence_type; });
    return type;
}

std::int32_t total_armour(const WorldObjects& objects, const WorldFeatures& features, std::uint16_t actor) {
    const Actor* a = actor_of(objects, actor);
    if (!a) return 0;
    if (!wears_equipment(features, actor)) {
        const CreatureRecord* record = creature_record(a->shape);
        return record ? record->armour : 0;
    }
    std::int32_t armour = 0;
    for_each_worn_armour(objects, actor, [&](const ArmourRecord& r) { armour += r.armour; });
    // A wielded weapon can protect as well, and its bonus counts like armour points.
    if (const std::optional<WeaponRecord> weapon = wielded_weapon(objects, features, actor))
        armour += weapon->armour_bonus;
    return armour;
}

std::int32_t armour_value(const WorldObjects& world, std::uint16_t item) {
    const Item* it = world.objects.find(item);
    if (!it) return 0;
    // The armour table is asked first; a weapon shows its armour bonus, and an unknown item 0.
    if (const auto armour = armour_entry(it->shape, it->frame)) return armour->armour;
    if (const auto weapon = weapon_record(it->shape)) return weapon->armour_bonus;
    return 0;
}

std::int32_t damage_against(WorldObjects& objects, WorldProcesses& processes, WorldFeatures& features,
                            WorldSave& save, std::int32_t damage, std::uint16_t damage_type,
                            std::uint16_t defender, std::uint16_t attacker) {
    const Actor* v = actor_of(objects, defender);
    if (!v) return 0;
    const std::uint16_t resistance = defence_type(objects, features, defender);
    const std::uint16_t kept_anyway = damage_bit::holy | damage_bit::magic | damage_bit::unblockable;
    // Resisted bits are removed, except the three that later steps still need: type 0x0006 against
    // resistance 0x0002 leaves 0x0004. With no bit left the blow does nothing.
    const auto effective = static_cast<std::uint16_t>(damage_type & (~resistance | kept_anyway));
    // Needed besides the mask, since a holy or unblockable bit would otherwise carry a blow
    // without magic through.
    if ((resistance & damage_bit::magic) && !(damage_type & damage_bit::magic)) damage = 0;
    if (effective == 0 || damage == 0) return 0;

    bool slaying = false;
    // A slaying blow skips the block and armour below, but is still doubled or halved, and can
    // still miss.
    if ((effective & damage_bit::slaying) && processes.random(10) == 0) {
        damage = slaying_damage;
        slaying = true;
    }
    if ((effective & damage_bit::holy) && (resistance & damage_bit::holy)) damage *= 2;
    const std::uint16_t passes_guard =
        damage_bit::unblockable | damage_bit::armour_piercing | damage_bit::piercing;
    if ((resistance & damage_bit::unblockable) && !(effective & passes_guard)) damage /= 2;
    // Leaves before the block, armour, hit roll, practice and dodge.
    if (effective & damage_bit::unblockable) return damage;

    const bool down = knocked_down(*v);
    if (!slaying) {
        if (!down && blocking(*v)) damage -= stat(v->strength) / 5;
        // Each armour point takes 3 percent. Damage 20 against armour 12 loses 36 percent and
        // leaves 64 * 20 / 100 = 12; armour piercing makes that 18 percent and leaves 16. The cap
        // follows the halvings, so armour 40 halved once still stops 60 percent.
        std::int32_t armour = total_armour(objects, features, defender) * 3;
        if (effective & damage_bit::armour_piercing) armour /= 2;
        if (down) armour /= 2;
        armour = std::min(armour, 100);
        damage = (100 - armour) * damage / 100;
        // A block can push the damage below zero, which must not reach the caller as healing.
        if (damage < 1) damage = 0;
    }
    const Actor* a = actor_of(objects, attacker);
    // Without an attacker there is no skill to roll against, so the damage lands as it is.
    if (!a || damage == 0) return damage;

    const std::optional<WeaponRecord> attack_weapon = wielded_weapon(objects, features, attacker);
    const std::optional<WeaponRecord> defence_weapon = wielded_weapon(objects, features, defender);
    const std::int32_t attack_skill = stat(a->dexterity) + (attack_weapon ? attack_weapon->attack_bonus : 0);
    // The lower bounds here and for defence keep both roll limits positive even with negative
    // stats.
    const std::int32_t attack = std::max(0, attack_skill);
    const std::int32_t defence =
        std::max(1, stat(v->dexterity) + (defence_weapon ? defence_weapon->defence_bonus : 0));
    if (!down) {
        // A tie misses. Attack 15 rolls 0 to 17 and defence 12 rolls 0 to 11; a knocked-down
        // defender is hit without a roll.
        const std::int32_t attack_roll = processes.random(attack + 3);
        if (attack_roll <= processes.random(defence)) return 0;
    }
    // Comes after the hit roll and before the dodge, so a miss teaches nothing but a dodged blow
    // does. Skill 20 against defence 12 earns 16 points, an equal or better defender 2.
    if (attacker == avatar_id)
        train_stat(objects, processes, features, save, 2,
                   attack_skill > defence ? (attack - defence) * 2 : 2);
    if (!down && features.leveling && features.leveling->active() &&
        features.leveling->roll_critical(defender)) {
        features.leveling->dodged = true;
        return 0;
    }
    return damage;
}

void train_stat(WorldObjects& objects, WorldProcesses& processes, WorldFeatures& features, WorldSave& save,
                std::int32_t which, std::int32_t points) {
    static constexpr std::array<const char*, 3> names = {"STR", "INT", "DEX"};
    if (which < 0 || which > 2) return;
    if (features.leveling && features.leveling->enabled) return;
    Item* item = objects.objects.avatar_item();
    Actor* avatar = item ? item->as_actor() : nullptr;
    if (!avatar) return;
    // A reference, so that the rise below is written to the actor itself.
    std::uint16_t& value = which == 0   ? avatar->strength
                           : which == 1 ? avatar->intelligence
                                        : avatar->dexterity;
    if (stat(value) > highest_trained_stat) return;
    std::int32_t& practice = save.practice[static_cast<std::size_t>(which)];
    practice += points;
    // The points count before the roll, and the chance grows with them: a practice of 641 rises
    // one time in ten.
    if (practice <= sure_rise_practice && processes.random(651 - practice) != 0) return;
    value = static_cast<std::uint16_t>(value + 1);
    // Surplus practice is lost, and one call raises the stat by one at most.
    practice = 0;
    if (features.sound)
        features.sound->play_sfx(rise_sound, rise_priority, 0, 0, rise_volume, SoundHooks::pitch_normal, 0);
    log_line("avatar %s rises to %d", names[static_cast<std::size_t>(which)], stat(value));
}

}  // namespace vr
