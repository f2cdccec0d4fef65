// What a companion's spell does where it lands: a field of damage, raising a fallen companion,
// healing, curing, summoning an ally for a while, draining, knocking back, slowing, calming or a
// plain bolt; and the end of summoned allies whose time is up.
#include <algorithm>
#include <cstdio>
#include <limits>

#include "combat/combat_tables.h"
#include "party/actor_state.h"
#include "party/party.h"
#include "processes/sprite_start.h"
#include "usecode/kernel.h"
#include "world/actor.h"
#include "world/current_map.h"
#include "world/growth_hooks.h"
#include "world/world_features.h"
#include "world/world_motion.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_screen.h"

namespace vr {

namespace {

// A field reaches at least this far, and only actors within this height of its point.
constexpr std::int32_t field_min_reach = 64;
constexpr std::int32_t field_height = 63;
// A field shows one burst sprite for each 24 units of its area, and no fewer than four: an area of
// 60 gives 2, raised to 4, while 240 gives 10.
constexpr std::int32_t min_field_sprites = 4;
constexpr std::int32_t field_sprite_spacing = 24;
// The undead shrug off calming.
constexpr std::uint16_t undead_resistance = 0x10;
constexpr std::uint32_t poisoned = 0x400000;
constexpr std::uint16_t anim_process_type = 0xF0;
constexpr std::int32_t slowed_action = 13;
constexpr std::int32_t rise_action = 4;
// A knocked-back target flies with this speed along the ground and upwards, under this gravity.
constexpr std::int32_t knock_speed = 6;
constexpr std::int32_t knock_lift = 8;
constexpr std::int32_t knock_gravity = 4;
constexpr std::uint16_t summon_shape = 119;
constexpr std::int32_t summon_inner = 48, summon_outer = 160;
constexpr std::int32_t min_summon_seconds = 10;
constexpr std::int64_t steps_per_second = 30;
// A dead ally lingers at most this long; one whose time runs out sooner goes at once.
constexpr std::uint32_t dead_ally_linger = 90;
constexpr std::uint32_t dead_ally_soon = 60;
constexpr std::uint16_t appear_shape = 578;
constexpr std::int32_t appear_first = 66, appear_last = 80;
// Steps for the eight directions, indexed by what direction_of returns: 0 is towards smaller y, 2
// towards larger x. The two tables are read with the same index, so their entries must stay
// paired.
constexpr std::int32_t unit_dx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr std::int32_t unit_dy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
constexpr std::uint16_t dead_body_flags = item_flag::gump_open | 0x8000;

// Forces a roll into what a hit can carry: zero or less still hits for 1, and 40000 becomes 32767
// instead of wrapping to a negative number.
std::int16_t hit_damage(std::int64_t roll) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(roll, 1, std::numeric_limits<std::int16_t>::max()));
}

}  // namespace

// Rolls between the spell's two bounds; when the minimum is not below the maximum, the minimum is
// the fixed result. The span is counted in 64 bits because the difference of two extreme 32-bit
// bounds would overflow. Bounds of 5 and 8 give a span of 4.
std::int32_t Party::damage_roll(const CompanionSpell& s) {
    if (s.damage_min >= s.damage_max) return s.damage_min;
    const std::int64_t span = static_cast<std::int64_t>(s.damage_max) - s.damage_min + 1;
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(span, std::numeric_limits<std::int32_t>::max()));
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(s.damage_min) + processes.random(n),
                               std::numeric_limits<std::int32_t>::max()));
}

// Scales a value by the caster's intelligence, but only while levelling is active. With caster 0,
// or a caster no longer found, the value comes back unchanged.
std::int32_t Party::caster_scaled(std::int32_t value, std::uint16_t caster) const {
    const Actor* c = caster ? find_actor(caster) : nullptr;
    if (!c || !levelling_active()) return value;
    return stat_scaled(value, c->intelligence);
}

// Adds hit points to a living patient, up to its maximum; a missing or dead one is left alone,
// since bringing back the dead is the work of revive. The sum is made in 64 bits and held to
// 0..65535 before it goes back into the 16-bit field.
void Party::heal_actor(std::uint16_t healer, std::uint16_t patient, std::int32_t amount, const CompanionSpell& spell) {
    Item* item = objects.objects.find(patient);
    Actor* p = item ? item->as_actor() : nullptr;
    if (!p || !is_alive(*p)) return;
    // The avatar's ceiling is worked out here as twice the strength, so a strength of 25 allows
    // 50; everyone else's comes from max_hp.
    const std::int64_t maximum = patient == avatar_id ? 2 * static_cast<std::int64_t>(p->strength) : max_hp(patient);
    const std::int64_t before = p->hit_points;
    const std::int64_t after = std::clamp<std::int64_t>(std::min(before + amount, maximum), 0, 0xFFFF);
    p->hit_points = static_cast<std::uint16_t>(after);
    // Reports the change that took place, not the amount asked for: 20 points given to a patient
    // at 30 of 40 are narrated as 10.
    MessageFeed::narrate_heal(objects, features, world_save, healer, patient,
                              static_cast<std::int32_t>(after - before), spell.name);
}

// Delivers a single-target hit. The caster itself, its allies, and targets that are dead or gone
// take nothing. The roll arrives unscaled and is scaled here, so callers must not scale it first.
void Party::spell_damage(const CompanionSpell& spell, std::uint16_t caster, std::uint16_t target, std::int32_t roll,
                         std::int32_t direction) {
    const Actor* t = find_actor(target);
    if (target == caster || !t || !is_alive(*t) || are_allies(caster, target)) return;
    features.receive_hit(target, caster, direction, hit_damage(caster_scaled(roll, caster)), spell.type);
}

// Plays the spell's sprite, sound and flash at the landing point, then branches on its kind.
// Field, raise and summon do not need the target to be a live actor; a kind that matches no branch
// acts as a plain bolt when there is a target.
void Party::spell_effect(std::int32_t spell, std::uint16_t caster, std::uint16_t target, std::int32_t x, std::int32_t y,
                         std::int32_t z) {
    if (spell < 0 || static_cast<std::size_t>(spell) >= spells.size()) return;
    // A copy: an effect may reach the party's tables only through calls that never change them, but
    // the name must outlive everything the effect sets off.
    const CompanionSpell s = spells[static_cast<std::size_t>(spell)];
    // The label stays set while the effect runs and is cleared on the last line, so a return added
    // in between would leave this spell's name on later messages.
    features.messages.attack_label = s.name;
    if (s.effect_shape != 0)
        start_sprite(objects, processes, static_cast<std::uint16_t>(s.effect_shape), s.effect_first, s.effect_last, 1, 1, x, y, z);
    play_sound_at(s.sound, target);
    if (s.flash) features.flash = true;
    const Actor* c = caster ? find_actor(caster) : nullptr;
    // Direction from the landing point towards the caster, handed on with each hit; 0 when there
    // is no caster.
    const std::int32_t d = c ? direction_of(c->x - x, c->y - y) : 0;
    const auto live_actor = [this](std::uint16_t id) -> Actor* {
        Item* item = objects.objects.find(id);
        return item ? item->as_actor() : nullptr;
    };
    Actor* t = live_actor(target);

    if (s.kind == "field") {
        std::vector<std::uint16_t> found;
        // The ids are collected before any hit lands, and each is looked up again in the loop,
        // because an earlier hit may have removed or killed a later victim.
        objects.area_search(x, y, std::max(field_min_reach, s.area), false, found);
        for (const std::uint16_t id : found) {
            const Actor* victim = find_actor(id);
            if (!victim || std::abs(victim->z - z) > field_height) continue;
            if (id == caster || are_allies(caster, id) || !is_alive(*victim)) continue;
            // The roll is made inside the loop, so each victim takes its own damage.
            features.receive_hit(id, caster, d, hit_damage(caster_scaled(damage_roll(s), caster)), s.type);
        }
        if (s.effect_shape != 0) {
            const std::int32_t half = s.area / 2;
            const std::int32_t count = std::max(min_field_sprites, s.area / field_sprite_spacing);
            for (std::int32_t i = 0; i < count; ++i) {
                const std::int32_t sx = x - half + processes.random(2 * half + 1);
                const std::int32_t sy = y - half + processes.random(2 * half + 1);
                start_sprite(objects, processes, static_cast<std::uint16_t>(s.effect_shape), s.effect_first, s.effect_last, 1, 1, sx,
                             sy, z);
            }
        }
    } else if (s.kind == "raise") {
        // A target that is not a party member has a negative index and is skipped; a raised one
        // returns with 50 percent of its maximum hit points.
        if (const std::int32_t index = member_index(target); index >= 0) revive(index, 50);
    } else if (s.kind == "heal") {
        if (t && is_alive(*t)) heal_actor(caster, target, damage_roll(s), s);
    } else if (s.kind == "cure") {
        if (t) {
            // The poison flag is cleared on a dead target too; only the healing needs a living
            // one.
            t->actor_flags &= ~poisoned;
            if (is_alive(*t)) heal_actor(caster, target, damage_roll(s), s);
        }
    } else if (s.kind == "summon") {
        summon(s, caster, target);
    } else if (t) {
        // Rolled once and kept, because a drain heals from the same roll that did the damage.
        const std::int32_t r = damage_roll(s);
        if (s.kind != "calm") spell_damage(s, caster, target, r, d);
        t = live_actor(target);  // looked up again: the hit may have ended it
        const bool foe_alive = t && is_alive(*t) && !are_allies(caster, target);
        if (s.kind == "drain") {
            // The caster gains half the unscaled roll, rounded down but at least 1: a roll of 9
            // heals 4, a roll of 1 heals 1.
            if (c) heal_actor(caster, caster, std::max(1, r / 2), s);
        } else if (s.kind == "knock" && foe_alive) {
            // Here the direction runs from caster to target, the reverse of d, so the target flies
            // away from the caster. Direction 2 gives a ground speed of 6 along x and 0 along y.
            const std::int32_t b = c ? direction_of(t->x - c->x, t->y - c->y) : 0;
            motion.hurl_item(target, knock_speed * unit_dx[b], knock_speed * unit_dy[b], knock_lift,
                             knock_gravity);
        } else if (s.kind == "slow" && foe_alive) {
            // The running animation is ended and its flag cleared before the slowed action starts,
            // so the two do not drive the target together.
            processes.kernel.kill_processes(target, anim_process_type);
            t->actor_flags &= ~actor_flag::animating;
            processes.start_actor_anim(target, slowed_action, t->direction, 0);
        } else if (s.kind == "calm" && foe_alive) {
            const CreatureRecord* record = creature_record(static_cast<std::uint16_t>(t->shape));
            const bool undead = record && (record->resistance & undead_resistance);
            // The chance in percent grows with intelligence: 20 gives 70, and 35 or more gives at
            // least 100. Without a caster it is 40.
            const std::int32_t chance = c ? 2 * static_cast<std::int32_t>(c->intelligence) + 30 : 40;
            if (!undead && processes.random(100) < chance) {
                // Calming has to end the fight from both sides: the target drops its own target,
                // and each member record and the party's shared foe forget it, or they would still
                // name it as an enemy.
                processes.clear_in_combat(target);
                t->target = 0;
                for (PartyMember& m : records)
                    if (m.target == target) m.target = 0;
                if (party_foe == target) party_foe = 0;
            }
        }
    }
    features.messages.attack_label.clear();
}

// Makes the ally first, because the search for a free spot near the caster needs its id. If the
// avatar, the caster or a spot is missing, the new monster is destroyed again and nothing is
// recorded.
void Party::summon(const CompanionSpell& s, std::uint16_t caster, std::uint16_t target) {
    const std::uint16_t monster = objects.create_monster(summon_shape, 0);
    const Actor* avatar = find_actor(avatar_id);
    const Actor* c = caster ? find_actor(caster) : nullptr;
    Item* made = monster ? objects.objects.find(monster) : nullptr;
    Actor* m = made ? made->as_actor() : nullptr;
    std::optional<SpotPoint> spot;
    if (avatar && m && c) spot = formation_spot(c->x, c->y, c->z, monster, summon_inner, summon_outer, false);
    if (!spot) {
        if (made) objects.destroy_item(monster);
        return;
    }
    // Taking both of the avatar's alignments puts the ally on the party's side.
    m->alignment = avatar->alignment;
    m->enemy_alignment = avatar->enemy_alignment;
    m->flags |= item_flag::glob_part;
    objects.move_item(monster, spot->x, spot->y, spot->z, false);
    // For a summon, damage_max is the stay in seconds, with a floor of 10: a value of 5 still
    // gives 10.
    std::int64_t seconds = std::max(min_summon_seconds, s.damage_max);
    if (levelling_active()) {
        features.leveling->scale_summon(monster, caster);
        seconds = stat_scaled(static_cast<std::int32_t>(seconds), c->intelligence);
    }
    // Seconds from the data file could overflow once turned into steps.
    const std::int64_t expires = now() + std::max<std::int64_t>(seconds, 0) * steps_per_second;
    // The end is stored as an absolute step, which summon_expiry compares with now(): 20 seconds
    // begun at step 1000 end at 1600.
    summoned.push_back(SummonedAlly{
        monster, static_cast<std::uint32_t>(std::min<std::int64_t>(expires, std::numeric_limits<std::int32_t>::max()))});
    processes.start_actor_anim(monster, rise_action, c->direction, 0);
    const Actor* t = find_actor(target);
    if (t && !are_allies(caster, target)) {
        // The target is set before combat starts and again afterwards through a fresh lookup, so
        // it holds whatever set_in_combat does to the ally.
        m->target = target;
        processes.set_in_combat(monster);
        if (Item* again = objects.objects.find(monster); again && again->as_actor())
            again->as_actor()->target = target;
    }
}

// Brings a dead member back at a percentage of maximum hit points, and returns false without
// changing anything if the index is out of range, the actor is missing or the member is alive.
bool Party::revive(std::int32_t index, std::int32_t percent) {
    if (index < 0 || static_cast<std::size_t>(index) >= records.size()) return false;
    Actor* a = member_actor_of(index);
    if (!a || is_alive(*a)) return false;
    const std::uint16_t id = a->objid;
    // Everything still running on the body is ended first; the rise animation is started further
    // down, since this call would end it too.
    processes.kernel.kill_processes(id, Kernel::any_type);
    screen.close_item_gump(id);
    a->flags &= static_cast<std::uint16_t>(~dead_body_flags);
    a->actor_flags &= ~(actor_flag::dead | actor_flag::in_combat | actor_flag::animating);
    const std::int64_t hp = static_cast<std::int64_t>(percent) * max_hp(id) / 100;
    // At least 1 point, so a small percentage cannot leave the member with none: 50 percent of 45
    // gives 22.
    a->hit_points = static_cast<std::uint16_t>(std::clamp<std::int64_t>(hp, 1, 0xFFFF));
    processes.start_actor_anim(id, rise_action, a->direction, 0);
    PartyMember& m = records[static_cast<std::size_t>(index)];
    // The starting assumption, kept unless one of the two cases below makes the member a follower
    // again.
    m.state = member_state::in_world;
    if (find_joined(index)) {
        // Still in the join order (a loaded or rebuilt world can hold a dead member there): follow again.
        m.state = member_state::following;
        sync_members();
    } else if (joined.size() < max_joined && m.state_before_death != member_state::in_world &&
               m.state_before_death != member_state::old_home) {
        // Reached only when there is room and the member was not simply living in the world before
        // death; it rejoins at the end of the order.
        joined.push_back(static_cast<std::uint32_t>(index));
        m.state = member_state::following;
        sync_members();
    }
    // The place of revival becomes the new home.
    m.home_x = a->x;
    m.home_y = a->y;
    m.home_z = a->z;
    m.home_map = a->mapnum;
    if (m.state == member_state::in_world && !m.joined_before) recheck_homes = true;
    bark(index, "revived", true);
    return true;
}

// Goes through the summoned allies, shortens the stay of the dead, gives idle ones a target and
// removes those whose time is up. The index moves on only past an entry that is kept, because an
// erase brings the next one into the same slot.
void Party::summon_expiry() {
    const std::uint32_t tick = now();
    for (std::size_t i = 0; i < summoned.size();) {
        SummonedAlly& s = summoned[i];
        Item* item = objects.objects.find(s.actor);
        Actor* ally = item ? item->as_actor() : nullptr;
        // The actor is already gone, so only the entry is dropped, with no sprite.
        if (!item) {
            summoned.erase(summoned.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        bool up = tick >= s.expires_at;
        // Time still remains in this branch, so the unsigned subtraction below cannot wrap. An
        // ally dying with 60 steps left goes now; with 500 left it is cut to 90, and the minimum
        // keeps later passes from pushing that end back.
        if (!up && ally && !is_alive(*ally)) {
            // Only the moment of death decides between going at once and lingering; a lingering
            // body whose time runs low is not taken early.
            if (!s.fallen && s.expires_at - tick <= dead_ally_soon)
                up = true;
            else
                s.expires_at = std::min(tick + dead_ally_linger, s.expires_at);
            s.fallen = true;
        } else if (!up && ally && !(ally->actor_flags & actor_flag::in_combat)) {
            // An ally out of combat takes the target of the first member in join order who has
            // one.
            for (const std::uint32_t j : joined) {
                if (j >= records.size() || records[j].target == 0) continue;
                ally->target = records[j].target;
                processes.set_in_combat(s.actor);
                break;
            }
        }
        if (!up) {
            ++i;
            continue;
        }
        // The sprite needs the item's position, so it starts before the item is destroyed. The
        // entry is erased last because s refers into the list.
        start_sprite(objects, processes, appear_shape, appear_first, appear_last, 1, 1, item->x, item->y, item->z);
        objects.destroy_item_keep_contents(s.actor, true);
        summoned.erase(summoned.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

}  // namespace vr
