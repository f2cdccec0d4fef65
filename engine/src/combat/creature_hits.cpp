// Creatures' blows, lashes and arcs, and what a hit on a creature comes to: its tags, weakening,
// damage rules and speech; bait thrown into water.
#include <algorithm>
#include <cstdlib>
#include <limits>

#include "combat/combat_rules.h"
#include "combat/combat_tables.h"
#include "combat/creatures.h"
#include "world/actor.h"
#include "world/current_map.h"
#include "world/equipment.h"
#include "world/message_feed.h"
#include "world/process_hooks.h"
#include "world/sound_hooks.h"
#include "world/world_features.h"
#include "world/world_map.h"
#include "world/world_objects.h"
#include "world/world_processes.h"

namespace vr {

namespace {

constexpr std::int32_t weapon_slot = 6;
constexpr std::int32_t arc_height_window = 64;
// Has to cover the widest radius is_shielded accepts, about 135 units (the square root of 18432).
constexpr std::int32_t shield_search = 160;
constexpr std::int64_t say_pause = 60;
constexpr std::int64_t bait_reach_squared = 900LL * 900LL;
constexpr std::uint16_t magic_bit = 0x20;
constexpr std::uint16_t grant_peace_type = 0xA8;
constexpr std::uint16_t lava_type = 0x80;
constexpr std::uint16_t water_a = 347, water_b = 438, lava = 409;
constexpr std::int32_t compassion = 1;
constexpr std::int32_t calm_points = 3;
// A damage type can carry several bits, and each one found adds its tag: 0xA8 gives fire, magic
// and pierce.
constexpr struct {
    std::uint16_t bit;
    const char* tag;
} damage_tags[] = {{0x02, "blade"},  {0x04, "blunt"}, {0x08, "fire"},
                   {0x10, "undead"}, {0x20, "magic"}, {0x80, "pierce"}};

bool is_bait(std::uint16_t shape) {
    return shape == 537 || shape == 538 || shape == 624;
}

// The remainder of a negative number is negative in C++, so 8 is added and the remainder taken
// again: -1 gives 7. The result lies in 0 to 7.
std::int32_t facing(const Item& from, const Item& to) {
    return ((direction_of(to.x - from.x, to.y - from.y) % 8) + 8) % 8;
}

// A hit that gets this far does at least 1, even when an arc's share was rounded down to 0, and
// big values stop at 32767 instead of wrapping to negative.
std::int16_t hit_damage(std::int64_t damage) {
    return static_cast<std::int16_t>(
        std::clamp<std::int64_t>(damage, 1, std::numeric_limits<std::int16_t>::max()));
}

bool alive(const Actor* a) {
    return a && !(a->actor_flags & actor_flag::dead);
}

}  // namespace

// One attack of a creature: turn to the target, pick blow or lash, deliver it, then let the arc
// jump to party members near the target. Nothing happens unless both are alive and the attacker
// has a kind.
void Creatures::strike(std::uint16_t attacker_id, std::uint16_t target_id) {
    Actor* attacker = actor(attacker_id);
    const Actor* target = actor(target_id);
    if (!alive(attacker) || !alive(target)) return;
    const CreatureKind* kind = kind_of(attacker_id);
    if (!kind) return;
    attacker->direction = static_cast<std::uint8_t>(facing(*attacker, *target));
    attacker->target = target_id;
    log_event("strike " + std::to_string(target_id));
    const std::int64_t damage =
        std::max<std::int64_t>(1, attack_value(objects, processes, features, attacker_id));
    Blow blow;
    blow.kind = kind;
    blow.attacker = attacker_id;
    blow.direction = facing(*target, *attacker);
    // The lash replaces the usual blow whenever the target is within its reach; a lash_reach of 0
    // means there is none. The arcs reuse this Blow, so after a lash they carry its name and
    // damage type too.
    blow.lash = kind->lash_reach > 0 && box_distance(attacker_id, target_id) <= kind->lash_reach;
    blow.name = blow.lash ? kind->lash_name : kind->attack_name;
    blow.damage_type = blow.lash ? kind->lash_damage_type : kind->damage_type;
    // The target's place now: the blow may move or kill it.
    const std::int32_t tx = target->x, ty = target->y, tz = target->z;
    deliver(blow, target_id, damage);
    if (kind->attack_sound >= 0 && features.sound)
        features.sound->play_sfx(kind->attack_sound, 96, attacker_id, 0, 128, 0x10000, 0);
    if (kind->arc_range > 0) {
        // Looked up again because the blow has been carried out since the first lookup.
        const Actor* self = actor(attacker_id);
        std::vector<std::uint16_t> candidates{avatar_id};
        if (features.party) {
            for (std::uint16_t m : features.party->members) candidates.push_back(m);
            for (std::uint16_t m : features.party->summoned_allies()) candidates.push_back(m);
        }
        for (std::uint16_t c : candidates) {
            const Actor* ally = actor(c);
            if (c == target_id || !alive(ally) || !self || ally->mapnum != self->mapnum ||
                ally->grid_cell < 0)
                continue;
            if (c != avatar_id && !features.in_same_party(avatar_id, c)) continue;
            // Distance is flat and counted from the target's saved place; height has its own
            // limit. With a range of 200, an ally at dx 120 and dy 160 is just reached, since
            // 14400 + 25600 equals 40000.
            const std::int64_t reach = metal_worn(c) > 0 ? kind->arc_metal_range : kind->arc_range;
            const std::int64_t dx = std::int64_t{ally->x} - tx, dy = std::int64_t{ally->y} - ty;
            if (dx * dx + dy * dy > reach * reach || std::abs(ally->z - tz) > arc_height_window) continue;
            log_event("arc " + std::to_string(c));
            // Whole-number division cuts the share down: 50 percent of 7 is 3, and 10 percent of 7
            // is 0, which hit_damage raises to 1.
            deliver(blow, c, std::int64_t{kind->arc_pct} * damage / 100);
        }
    }
    features.messages.attack_label.clear();
}

// Carries out one hit for strike, be it the main blow or an arc. The strike sprite comes before
// the shield test, so a shielded target still gets it. A lash has no sprite and ignores shielding.
void Creatures::deliver(const Blow& blow, std::uint16_t target_id, std::int64_t damage) {
    const Actor* target = actor(target_id);
    if (!alive(target)) return;
    const CreatureDrawSpec& sprite = blow.kind->draw_strike;
    if (sprite.set && !blow.lash && processes.processes) {
        std::unique_ptr<Process> p = processes.processes->sprite(
            static_cast<std::uint16_t>(sprite.shape), sprite.first, sprite.last, 1,
            std::max(1, sprite.ticks / 2), target->x, target->y, target->z + 8);
        if (p) processes.kernel.add_process(p);
    }
    if (blow.kind->fire_protect && !blow.lash && is_shielded(target_id)) {
        push(feed_channel::combat, feed_kind::block,
             display_name_of(target_id) + " is shielded from the " + blow.name + ".", target_id);
        log_event("shielded " + std::to_string(target_id));
        return;
    }
    // The label names the attack while receive_hit runs. It is cleared straight after, because
    // hit_tags would take a label left standing for the name of the spell behind a later
    // non-weapon hit.
    features.messages.attack_label = blow.name;
    features.receive_hit(target_id, blow.attacker, blow.direction, hit_damage(damage), blow.damage_type);
    features.messages.attack_label.clear();
}

// Protection comes from objects lying near the target, measured on the flat without regard to
// height; objects with a parent don't count. Each shape has its own limit: shape 703 protects at
// 90 units (8100) but not at 91 (8281).
bool Creatures::is_shielded(std::uint16_t target_id) const {
    const Item* target = objects.objects.find(target_id);
    if (!target) return false;
    auto near = objects.search_lists.lend();
    objects.area_search(target->x, target->y, shield_search, false, *near);
    for (std::uint16_t n : *near) {
        const Item* item = objects.objects.find(n);
        if (!item || item->parent != 0) continue;
        const std::int64_t dx = std::int64_t{item->x} - target->x, dy = std::int64_t{item->y} - target->y;
        const std::int64_t d2 = dx * dx + dy * dy;
        if ((item->shape == 703 && d2 < 8193) || (item->shape == 569 && d2 < 18433) ||
            (item->shape == 400 && item->frame >= 10 && item->frame <= 19 && d2 <= 4608))
            return true;
    }
    return false;
}

// Describes a hit in the words that creature rules are written with: the target's state, weapon or
// spell, the damage type bits, then what is known of the weapon or spell. on_hit just asks whether
// a word is present, so order and repeats don't matter.
std::vector<std::string> Creatures::hit_tags(std::uint16_t target, std::uint16_t attacker_id,
                                             std::uint16_t damage_type, bool weapon) const {
    std::vector<std::string> tags;
    if (const auto it = states.find(target); it != states.end()) {
        const CreatureState& s = it->second;
        const CreatureKind* kind = kind_at(s.kind);
        // A kind that surfaces counts as hidden in every mode but up, so also while rising or
        // sinking; a trapped one doesn't.
        if (kind && kind->surfaces() && s.mode != CreatureMode::up && !s.trapped) tags.emplace_back("hidden");
        if (s.weakened_ticks > 0 || s.weakened_rounds > 0) tags.emplace_back("weakened");
    }
    tags.emplace_back(weapon ? "weapon" : "spell");
    for (const auto& [bit, tag] : damage_tags)
        if (damage_type & bit) tags.emplace_back(tag);
    const Actor* attacker = actor(attacker_id);
    if (attacker && weapon) {
        // For those who wear equipment the weapon in hand decides, by the magic_weapons list or
        // its own damage type, and an empty hand gives no tag. Others have just the hit's damage
        // type to go by.
        if (wears_equipment(features, attacker_id)) {
            const Item* w = objects.objects.find(equipped_item(objects, attacker_id, weapon_slot));
            if (w) {
                const auto record = weapon_record(w->shape);
                if (magic_weapons.count(w->shape) || (record && (record->damage_type & magic_bit)))
                    tags.emplace_back("magic_weapon");
            }
        } else if (damage_type & magic_bit) {
            tags.emplace_back("magic_weapon");
        }
    }
    if (!weapon) {
        // The label is taken as the spell's name, which may yield several ids; each id is added
        // along with its extra tags from spell_tags.
        const std::string& spell = features.messages.attack_label;
        if (!spell.empty() && features.party) {
            for (const std::string& id : features.party->spell_ids_named(spell)) {
                tags.push_back(id);
                if (const auto extra = spell_tags.find(id); extra != spell_tags.end())
                    tags.insert(tags.end(), extra->second.begin(), extra->second.end());
            }
        }
        if (damage_type == grant_peace_type && spell.empty()) tags.emplace_back("grant_peace");
        const Item* by = objects.objects.find(attacker_id);
        if ((by && by->shape == lava) || (damage_type == lava_type && !attacker)) tags.emplace_back("lava");
    }
    return tags;
}

// Takes the damage of a hit and returns what is left after the target's rules. Mana drain comes
// first and depends on the hitter, so it also works on targets that are no creatures; the steps
// after it need a target with a kind.
std::int32_t Creatures::on_hit(std::uint16_t target_id, std::uint16_t attacker_id, std::int32_t damage,
                               std::uint16_t damage_type, bool weapon) {
    if (states.empty()) return damage;
    if (const CreatureKind* by = kind_of(attacker_id); by && by->mana_drain > 0 && damage > 0) {
        Actor* target = actor(target_id);
        if (target && target->mana > 0) {
            // Capped by what the target has, so the unsigned mana can't wrap below zero: a drain
            // of 5 from 3 takes 3.
            const std::int32_t n = std::min<std::int32_t>(by->mana_drain, target->mana);
            target->mana = static_cast<std::uint16_t>(target->mana - n);
            push(feed_channel::combat, feed_kind::special,
                 "The " + by->name + " drains " + std::to_string(n) + " mana from " +
                     display_name_of(target_id) + ".",
                 target_id);
            log_event("drain " + std::to_string(n));
        }
    }
    const auto it = states.find(target_id);
    const CreatureKind* kind = it == states.end() ? nullptr : kind_at(it->second.kind);
    if (!kind) return damage;
    CreatureState& state = it->second;
    // A hit with attacker id 0 leaves a calmed creature calm.
    if (attacker_id != 0 && state.calmed) {
        state.calmed = false;
        log_event("calm ends");
    }
    std::vector<std::string> tags = hit_tags(target_id, attacker_id, damage_type, weapon);
    auto has = [&tags](const std::string& tag) {
        return std::find(tags.begin(), tags.end(), tag) != tags.end();
    };
    // Comes before the rules and adds the tag by hand, so the very hit that weakens a creature
    // already meets rules that ask for weakened.
    if (!kind->weakened_spell.empty() && has(kind->weakened_spell)) {
        state.weakened_ticks = kind->weakened_ticks;
        if (fight_running()) state.weakened_rounds = kind->weakened_rounds;
        push(feed_channel::combat, feed_kind::special,
             kind->weakened_say.empty() ? "The " + kind->name + " is weakened." : kind->weakened_say,
             target_id);
        log_event("weakened");
        tags.emplace_back("weakened");
    }
    // The first rule whose words are all present decides and ends the search, so narrow rules
    // belong ahead of broad ones. An empty list of words fits any hit. A pct of 100 stops the
    // search with the damage unchanged and nothing said.
    for (const CreatureRule& rule : kind->rules) {
        if (!std::all_of(rule.when.begin(), rule.when.end(), has)) continue;
        if (rule.pct != 100) {
            if (damage > 0 || rule.pct == 0) say(state, rule.say);
            // 50 percent of 7 gives 3 and 150 percent gives 10; small damage can fall to 0.
            const std::int64_t scaled = std::int64_t{rule.pct} * damage / 100;
            damage = static_cast<std::int32_t>(std::clamp<std::int64_t>(
                scaled, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
        }
        log_event("rule " + (rule.when.empty() ? std::string("-") : rule.when.front()) + " " +
                  std::to_string(rule.pct));
        break;
    }
    return damage;
}

// A repeat of the last line within 60 units of game time is dropped: said at 100, it is silent at
// 159 and heard again at 160. A different line goes out at once. A last_say_time of 0 stands for
// nothing said yet.
void Creatures::say(CreatureState& state, const std::string& text) {
    if (text.empty()) return;
    const std::int64_t now = processes.game_time();
    if (state.last_say_time != 0 && now < state.last_say_time + say_pause && text == state.last_said) return;
    state.last_say_time = now;
    state.last_said = text;
    push(feed_channel::combat, feed_kind::miss, text, state.actor);
    log_event("say " + text);
}

// Bait that hits either water shape draws the living creatures on this map whose kind has
// bait_frames and that are within 900 units, measured flat. Their states take the bait's place and
// time and lose the withdrawn mark.
void Creatures::on_bait(std::uint16_t target_id, std::uint16_t hitter_id) {
    const Item* target = objects.objects.find(target_id);
    const Item* hitter = objects.objects.find(hitter_id);
    if (!enabled || !target || !hitter) return;
    if ((target->shape != water_a && target->shape != water_b) || !is_bait(hitter->shape)) return;
    const std::optional<WorldPoint> at = objects.item_position(hitter_id);
    if (!at) return;
    for (auto& [id, state] : states) {
        const CreatureKind* kind = kind_at(state.kind);
        const Actor* a = actor(id);
        if (!kind || !alive(a)) continue;
        if (kind->bait_frames > 0 && a->mapnum == map.map.map_number) {
            const std::int64_t dx = std::int64_t{a->x} - at->x, dy = std::int64_t{a->y} - at->y;
            if (dx * dx + dy * dy <= bait_reach_squared) {
                state.bait_ticks = kind->bait_frames;
                state.bait_x = at->x;
                state.bait_y = at->y;
                state.withdrawn = false;
                log_event("bait " + std::to_string(id));
                push(feed_channel::messages, feed_kind::notice, "Something stirs in the water.", id);
                // Only a creature that goes for the bait is calmed by it, not every one in the world.
                if (features.virtues && features.virtues->enabled && kind->kind == "water" && !state.calmed) {
                    // Set before the award, so more bait earns nothing while the calm lasts;
                    // on_hit ends it. The award's key joins kind id and place, such as calm/eel/2,
                    // so creatures of one kind in different places have different keys.
                    state.calmed = true;
                    log_event("calm " + std::to_string(id));
                    push(feed_channel::messages, feed_kind::notice, "The " + kind->name + " grows calm.", id);
                    features.virtues->award(compassion, calm_points,
                                            "calm/" + kind->id + "/" + std::to_string(state.place), "");
                }
            }
        }
    }
}

// The vr:: is needed: inside the class the plain name would find the member display_name instead.
std::string Creatures::display_name_of(std::uint16_t id) const {
    return vr::display_name(objects, features, world_save, id, false);
}

}  // namespace vr
