// What the levelled stats do in play: heavy weapons want strength, dexterity quickens blows, dodges,
// lengthens a turn's walk and disarms chest traps, strength quickens some of the Avatar's moves and
// never counts below 15 for throws and jumps, and intelligence strengthens a chest trap's hit.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "gamedata/game_copy.h"
#include "gamedata/log_line.h"
#include "growth/leveling.h"
#include "party/party.h"
#include "world/actor.h"
#include "world/equipment.h"
#include "world/message_feed.h"
#include "world/world_features.h"
#include "world/world_objects.h"
#include "world/world_processes.h"

namespace vr {

namespace {

constexpr std::uint16_t chest_trap_class = 0x583;
constexpr std::uint16_t chest_trap_entry = 0x233D;
constexpr std::int32_t weapon_slot = 6;
constexpr std::int32_t least_strength = 15;
constexpr std::uint16_t trap_shape = 756;
constexpr std::uint16_t trap_quality_limit = 256;
constexpr std::int32_t trap_search_range = 192;
constexpr std::int32_t trap_search_height = 96;

// One row of the weapon table: the shape it matches, the strength it needs and the noun put into
// the warning text.
struct HeavyWeapon {
    std::uint32_t shape;
    std::int32_t need;
    const char* word;
};
constexpr HeavyWeapon heavy_weapons[] = {{419, 14, "axe"}, {540, 15, "hammer"}, {542, 13, "sabre"}};

// Gives a pointer into the constant table, so it stays valid; null means the shape has no strength
// need.
const HeavyWeapon* heavy_weapon(std::uint32_t shape) {
    for (const HeavyWeapon& w : heavy_weapons)
        if (w.shape == shape) return &w;
    return nullptr;
}

// Reads the stored 16 bits as signed, so a field of 0xFFFF counts as -1 and not as 65535.
std::int32_t stat(std::uint16_t field) {
    return static_cast<std::int16_t>(field);
}

bool alive(const Actor* a) {
    return a && !(a->actor_flags & actor_flag::dead);
}

}  // namespace

// Returns the opener's id for the one script entry matched here, and 0 for any other entry, a
// stack too short to hold the id, or an id that is not an actor.
std::uint16_t Leveling::chest_trap_item(std::uint16_t entry_class, std::uint16_t entry_offset,
                                        std::span<const std::uint8_t> stack) const {
    if (entry_class != chest_trap_class || entry_offset != chest_trap_entry || stack.size() <= 5) return 0;
    if (!GameCopy::class_unchanged(chest_trap_class)) return 0;
    // The trap's script keeps the opener's id in its first local, right under the stack's end.
    const std::size_t at = stack.size() - 6;
    // The id is stored low byte first. The size check above keeps the subtraction from wrapping:
    // with 6 bytes, the smallest size let through, the id is in bytes 0 and 1.
    const auto id = static_cast<std::uint16_t>(stack[at] | (stack[at + 1] << 8));
    const Item* item = objects.objects.find(id);
    return item && item->as_actor() ? id : 0;
}

// Raises 8 to 15 and leaves 16 as it is. It depends on the option alone, not on active() as the
// combat effects below do, and is the same for every id.
std::int32_t Leveling::effective_strength(std::uint16_t, std::int32_t strength) const {
    return enabled && strength < 16 ? least_strength : strength;
}

std::int32_t Leveling::heavy_weapon_need(std::uint32_t shape) {
    const HeavyWeapon* w = heavy_weapon(shape);
    return w ? w->need : 0;
}

// Does not test active() itself; the callers in this file do. Anyone outside the party gets 0, so
// monsters are never slowed or weakened by their weapon.
std::int32_t Leveling::heavy_weapon_shortfall(std::uint16_t id) const {
    const Actor* a = actor(id);
    if (!a) return 0;
    const Party* party = party_of(features);
    if (id != avatar_id && !(party && party->member_index(id) >= 0)) return 0;
    const Item* weapon = objects.objects.find(equipped_item(objects, id, weapon_slot));
    if (!weapon) return 0;
    return std::max(0, heavy_weapon_need(weapon->shape) - stat(a->strength));
}

std::int32_t Leveling::heavy_weapon_attack(std::uint16_t id, std::int32_t attack) const {
    if (!active()) return attack;
    const std::int32_t shortfall = heavy_weapon_shortfall(id);
    if (shortfall <= 0) return attack;
    // Each missing point costs 10 percent, up to 40: an attack of 10 with a shortfall of 3 becomes
    // 7. The product is taken in 64 bits so that a large attack cannot overflow.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(attack) * (100 - std::min(10 * shortfall, 40)) / 100);
}

std::int32_t Leveling::heavy_weapon_delay(std::uint16_t id) const {
    if (!active()) return 0;
    // Two per missing point, reaching the limit of 10 at a shortfall of 5.
    return std::min(2 * heavy_weapon_shortfall(id), 10);
}

// Takes the item from the caller instead of looking in the weapon slot, so it tests party
// membership and strength itself.
void Leveling::warn_heavy_weapon(std::uint16_t actor_id, std::uint16_t item_id) {
    if (!active()) return;
    const Actor* a = actor(actor_id);
    const Item* item = objects.objects.find(item_id);
    const Party* party = party_of(features);
    if (!a || !item || (actor_id != avatar_id && !(party && party->member_index(actor_id) >= 0))) return;
    const HeavyWeapon* w = heavy_weapon(item->shape);
    if (!w || stat(a->strength) >= w->need) return;
    char line[160];
    std::snprintf(line, sizeof line, "The %s is heavy for %s (STR %d needed): weaker and slower blows.",
                  w->word, display_name(objects, features, world_save, actor_id, true).c_str(), w->need);
    features.messages.push(0, 3, line, actor_id);
    float_note(actor_id, "Too heavy");
}

// 100 is normal speed. Dexterity and weapon weight count only for attacks, while the strength
// bonus below is tested for any action.
std::int32_t Leveling::attack_speed_percent(std::uint16_t id, std::uint32_t action, bool attack) const {
    const Actor* a = actor(id);
    if (!active() || !a) return 100;
    std::int32_t percent = 100;
    if (attack) {
        const std::int32_t dex = stat(a->dexterity);
        // Starts at 2 percent with dexterity 26 and stops at 30 percent with 40. The weight
        // penalty is taken off afterwards, so dexterity 40 with a shortfall of 2 gives 130 - 12 =
        // 118.
        if (dex >= 26) percent += std::min(2 * dex - 50, 30);
        percent -= std::min(6 * heavy_weapon_shortfall(id), 30);
    }
    const std::int32_t str = stat(a->strength);
    // Strength 20 adds 25 percent, and the limit of 50 is reached at 30.
    if (id == avatar_id && action >= 19 && action <= 22 && str > 10) percent += std::min((5 * str - 50) / 2, 50);
    return percent;
}

std::int32_t Leveling::dodge_chance(std::int32_t dex) {
    if (dex <= 0) return 0;
    if (dex <= 30) return dex;
    // The steeper line meets the first at 30, where both give 30; 31 gives 45, and from 42 on the
    // result stays at 200.
    return std::min(15 * dex - 420, 200);
}

bool Leveling::roll_critical(std::uint16_t defender) {
    const Actor* a = actor(defender);
    if (!active() || !a) return false;
    if (processes.random(1000) >= dodge_chance(stat(a->dexterity))) return false;
    float_note(defender, "Dodged");
    return true;
}

std::int32_t Leveling::turn_move_bonus(std::uint16_t id) const {
    const Actor* a = actor(id);
    if (!active() || !a) return 0;
    // Dexterity below 10 counts as 10, so the bonus is never negative; 20 gives 40.
    const std::int32_t d = std::max(stat(a->dexterity), 10);
    return d < 30 ? 4 * d - 40 : 80;
}

void Leveling::spot_traps() {
    const Actor* av = actor(avatar_id);
    if (!alive(av)) return;
    // The set holds bare item ids for one map only, so it is emptied when the Avatar's map
    // changes, and chests can then be tried again.
    if (av->mapnum != searched_map) {
        searched_map = av->mapnum;
        searched_chests.clear();
    }
    auto near = objects.search_lists.lend();
    objects.area_search(av->x, av->y, trap_search_range, false, *near);
    for (const std::uint16_t id : *near) {
        const Item* chest = objects.objects.find(id);
        if (!chest || chest->as_actor() || chest->contents.empty() || searched_chests.contains(id)) continue;
        if (std::abs(static_cast<std::int64_t>(chest->z) - av->z) > trap_search_height) continue;
        std::uint16_t trap = 0;
        for (const std::uint16_t inside : chest->contents) {
            const Item* item = objects.objects.find(inside);
            if (item && item->shape == trap_shape && item->quality < trap_quality_limit) {
                // Only the id is kept here; the trap is destroyed after the loop, so the contents
                // are not changed while they are being walked.
                trap = inside;
                break;
            }
        }
        if (!trap) continue;
        // Marked before the roll, so a chest gets one try until the map changes, even when the
        // chance is 0. Chests without a trap are not marked and are looked at again.
        searched_chests.insert(id);
        const std::int32_t dex = stat(av->dexterity);
        // Dexterity 11 gives 10 percent, 15 gives 50, and 20 or more gives 100.
        const std::int32_t chance = dex >= 11 ? std::min(10 * dex, 200) - 100 : 0;
        if (processes.random(100) >= chance) continue;
        objects.destroy_item_keep_contents(trap, true);
        float_note(avatar_id, "Trap!");
        features.messages.push(0, 3,
                               display_name(objects, features, world_save, avatar_id, false) +
                                   " spots a trap on a chest and disarms it.",
                               avatar_id);
        log_line("leveling: trap in chest %u disarmed (DEX %d)", id, dex);
    }
}

}  // namespace vr
