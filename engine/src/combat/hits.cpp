// Hits on objects and characters, and explosions.
#include "combat/hits.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

#include "combat/combat_rules.h"
#include "gamedata/log_line.h"
#include "processes/actor_anim_process.h"
#include "processes/sprite_process.h"
#include "world/actor.h"
#include "world/process_types.h"
#include "world/world_features.h"
#include "world/world_map.h"
#include "world/world_motion.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_talk.h"

namespace vr {

namespace {

constexpr std::uint32_t got_hit_event = 0x06;
// A hit object flies away from the blow at this speed.
constexpr std::int32_t knock_speed = 16;
constexpr std::int32_t knock_gravity = 4;

constexpr std::uint16_t explosion_shape = 578;
constexpr std::int32_t explosion_first_frame = 20;
constexpr std::int32_t explosion_last_frame = 34;
constexpr std::int32_t explosion_sound_a = 31;
constexpr std::int32_t explosion_sound_b = 158;
constexpr std::int32_t sound_priority = 96;
constexpr std::int32_t sound_volume = 128;
constexpr std::int32_t blast_reach = 160;
constexpr std::int32_t blast_base_damage = 6;
constexpr std::int32_t blast_damage_spread = 6;

constexpr std::uint16_t blood_shape = 620;
constexpr std::int32_t blood_least_damage = 4;
constexpr std::int32_t blood_height = 24;
constexpr std::int32_t knock_down_least_damage = 6;
constexpr std::int32_t saved_from_death_sound = 59;

constexpr std::int32_t stand_up_action = 4;
constexpr std::int32_t stand_action = 2;
constexpr std::int32_t recoil_action = 13;
constexpr std::int32_t die_action = 14;
constexpr std::int32_t combat_stance = 15;
constexpr std::int32_t knocked_down_action = 44;
constexpr std::int32_t block_action = 59;
constexpr std::int32_t block_hit_action = 60;
constexpr std::int32_t block_sound = 20;       // 20 to 22: the block took it all
constexpr std::int32_t block_hurt_sound = 50;  // 50 or 51
constexpr std::uint16_t kick_action = 58;

// These victims lose no hit points, though they still react to the blow.
constexpr std::uint32_t spared_flags = actor_flag::invincible | actor_flag::immortal;
// Used to foretell a kill for the message feed, and cleared as a group once an actor has been
// saved from death.
constexpr std::uint32_t unkillable_flags = spared_flags | actor_flag::withstands_death;

// Objects on the map (not in a container) within the blast's reach of p, the exploding item aside.
std::vector<std::uint16_t> blast_victims(const WorldObjects& objects, const WorldMap& map,
                                         const WorldPoint& p, std::uint16_t source) {
    // Only ids are collected, because the hits that follow may destroy or move the items.
    std::vector<std::uint16_t> victims;
    const std::int32_t size = CurrentMap::chunk_size;
    // One extra chunk is scanned on each side, which also covers division rounding toward zero;
    // the exact test below drops the surplus.
    for (std::int32_t cy = (p.y - blast_reach) / size - 1; cy <= (p.y + blast_reach) / size + 1; ++cy) {
        for (std::int32_t cx = (p.x - blast_reach) / size - 1; cx <= (p.x + blast_reach) / size + 1; ++cx) {
            for (std::uint16_t id : map.map.chunk(cx, cy)) {
                const Item* item = objects.objects.find(id);
                if (!item || id == source || item->parent != 0 || (item->ext_flags & item_ext_flag::sprite))
                    continue;
                // The reach is a box with its edges included, not a sphere: an item 160 units off
                // on all three axes is still hit.
                if (std::abs(std::int64_t{item->x} - p.x) > blast_reach ||
                    std::abs(std::int64_t{item->y} - p.y) > blast_reach ||
                    std::abs(std::int64_t{item->z} - p.z) > blast_reach)
                    continue;
                victims.push_back(id);
            }
        }
    }
    return victims;
}

// The action of the actor's running animation; -1 when none runs.
std::int32_t running_action(const WorldProcesses& world, std::uint16_t actor) {
    const auto* anim =
        process_as<ActorAnimProcess>(world.kernel.find_process(actor, process_type::actor_anim));
    return anim ? anim->action : -1;
}

}  // namespace

std::uint16_t CombatHits::receive_hit(std::uint16_t target, std::uint16_t attacker, std::int32_t direction,
                                      std::int16_t damage, std::uint16_t damage_type) {
    Item* item = objects.objects.find(target);
    if (!item) return 0;
    // Callers may pass any integer; from here on the direction is 0 to 7.
    direction &= 7;
    if (item->as_actor())
        hit_actor(target, attacker, direction, damage, damage_type);
    else
        hit_object(target, attacker, direction);
    return 0;
}

// The object's own script has the first say. Without an answer from it, the tests run in order:
// explosives go off, breakables break, fixed or weightless things stay put, and the rest are
// thrown.
void CombatHits::hit_object(std::uint16_t target, std::uint16_t attacker, std::int32_t direction) {
    // The attacker's id goes in low byte first: 0x0123 becomes 23, 01, 00, 00.
    const std::array<std::uint8_t, 4> args = {static_cast<std::uint8_t>(attacker & 0xFF),
                                              static_cast<std::uint8_t>(attacker >> 8), 0, 0};
    if (objects.call_usecode_event(target, got_hit_event, args) != 0) return;
    const TypeFlagRecord& flags = objects.type_flags_of(target);
    if (flags.explosive()) {
        features.explode_item(target, true, true);
        return;
    }
    if (flags.family() == item_family::breakable) {
        objects.destroy_item_keep_contents(target, true);
        return;
    }
    if (flags.fixed() || flags.weight() == 0) return;
    // The throw runs against `direction`. For a blast that points from the victim to the centre,
    // so the object flies outward.
    const WorldPoint step = direction_step(direction);
    motion.hurl_item(target, -knock_speed * step.x, -knock_speed * step.y, knock_speed, knock_gravity);
}

// The target must be a character, as receive_hit has checked. The damage is worked out first, then
// passed through the feature hooks, reported, taken off the hit points, and finally answered with
// a reaction or death.
void CombatHits::hit_actor(std::uint16_t target, std::uint16_t attacker, std::int32_t direction,
                           std::int32_t damage, std::uint16_t damage_type) {
    Actor* victim = actor_of(objects, target);
    if (victim->actor_flags & actor_flag::dead) return;
    // Attacker 0, as in an explosion, skips this test, so blasts do hurt the party.
    if (attacker != 0 && features.in_same_party(target, attacker)) return;
    if (features.party && features.party->is_unrecruited(target)) return;

    const Actor* by = actor_of(objects, attacker);
    const std::uint16_t striker = by ? attacker : 0;
    // Must be taken before the next lines fill in damage and type: zero for both, from a
    // character, means that the attacker's own attack decides them.
    const bool weapon_blow = by && damage == 0 && damage_type == 0;
    if (damage == 0 && by) damage = attack_value(objects, processes, features, attacker);
    std::uint16_t type = std::max<std::uint16_t>(1, damage_type);
    if (damage_type == 0 && by) type = attack_damage_type(objects, features, attacker);
    // The Avatar trains on the damage before the target's defences count: 10 trains 2, and 3
    // trains nothing. Kicks are left out.
    if (attacker == avatar_id && by && by->last_anim != kick_action) train_stat(0, damage / 4);

    // The flag carries an answer out of damage_against, so it is cleared just before the call and
    // read just after.
    if (features.leveling) features.leveling->dodged = false;
    std::int32_t dealt = damage_against(objects, processes, features, save, damage, type, target, striker);
    const bool dodged = features.leveling && features.leveling->dodged;

    // The order matters: the creature rules change the damage first, turn combat gets their
    // result, and the party hook is only told the final figure.
    if (features.creatures) dealt = features.creatures->on_hit(target, attacker, dealt, type, weapon_blow);
    if (by && (target == avatar_id || features.in_same_party(avatar_id, target)) &&
        !features.in_same_party(avatar_id, attacker))
        talk.end_talk_for_fight(attacker, "attacked");
    if (features.turn_combat) dealt = features.turn_combat->on_hit(target, attacker, dealt);
    if (features.party && features.party->enabled) features.party->on_actor_hit(target, attacker, dealt);

    // The hooks above may have removed the victim, so the old pointer is not used any further.
    victim = actor_of(objects, target);
    if (!victim) return;
    const std::uint16_t hit_points = victim->hit_points;
    // Read before the reaction starts new animations, which would change last_anim.
    const bool blocking = victim->last_anim == block_action || victim->last_anim == block_hit_action;
    // Foretells the outcome for the feed before anything is applied, so it has to agree with the
    // branches below: 12 dealt against 12 points kills.
    const bool kills = dealt >= 1 && dealt >= hit_points && !(victim->actor_flags & unkillable_flags);
    MessageFeed::narrate_hit(objects, features, save, target, attacker, damage, dealt, blocking, kills,
                             dodged);
    log_line("hit: %u -> %u dir %d type %04X: %d damage (hp %u)", attacker, target, direction,
             type, dealt, hit_points);

    if (target == avatar_id && attacker != 0 && dealt >= blood_least_damage) {
        // Directions 0 to 2 play frames 0 to 12, and 3 to 7 play frames 13 to 25.
        const std::int32_t first = direction < 3 ? 0 : 13;
        std::unique_ptr<Process> blood =
            std::make_unique<SpriteProcess>(objects, blood_shape, first, first + 12, 1, 1, victim->x,
                                            victim->y, victim->z + processes.random(blood_height));
        processes.kernel.add_process(blood);
    } else if (dealt <= 0) {
        // A blow without damage touches no hit points but still provokes the victim or rings on a
        // block.
        react(target, attacker, direction, dealt);
        return;
    }

    victim = actor_of(objects, target);
    if (!victim) return;
    if (!(victim->actor_flags & spared_flags)) {
        // Works once: the victim is left with twice its strength in hit points, so strength 18
        // gives 36, and at least 1. The flag is then cleared, and the next deadly blow kills.
        if (dealt >= victim->hit_points && (victim->actor_flags & actor_flag::withstands_death)) {
            victim->hit_points =
                static_cast<std::uint16_t>(std::max(1, 2 * static_cast<std::int16_t>(victim->strength)));
            victim->actor_flags &= ~unkillable_flags;
            if (features.sound)
                features.sound->play_sfx(saved_from_death_sound, sound_priority, target, 0, sound_volume,
                                         SoundHooks::pitch_normal, 0);
            return;
        }
        if (dealt >= victim->hit_points) {
            // Levelling is told first, while the victim is not yet marked dead and its processes
            // still run.
            if (features.leveling) features.leveling->on_kill(target, attacker);
            features.kill_actor(target, type);
            return;
        }
        // The damage is below the remaining hit points here, so the unsigned result cannot wrap.
        victim->hit_points = static_cast<std::uint16_t>(victim->hit_points - dealt);
    }

    if (target == avatar_id) {
        if ((type & damage_bit::knock_down) && dealt >= knock_down_least_damage) {
            stop_actor(*victim, false);
            // Adding 4 turns the direction around: 1 becomes 5, and 6 becomes 2.
            processes.start_actor_anim(target, knocked_down_action, (direction + 4) & 7, 0);
            if (Actor* still = actor_of(objects, target)) still->actor_flags |= actor_flag::knocked_down;
            return;
        }
        const std::int32_t running = running_action(processes, target);
        // An Avatar who is standing up or dying is not interrupted; otherwise walking ends along
        // with the animation.
        if (running != stand_up_action && running != die_action) stop_actor(*victim, true);
    }
    react(target, attacker, direction, dealt);
}

// Characters outside the party turn on the hitter and may then recoil, a blocking Avatar goes back
// to blocking, and others just recoil. Actors with creature state get none of this.
void CombatHits::react(std::uint16_t target, std::uint16_t attacker, std::int32_t direction,
                       std::int32_t damage) {
    Actor* victim = actor_of(objects, target);
    if (!victim) return;
    if (features.creatures && features.creatures->has_state(target)) return;
    if (target != avatar_id && !(victim->ext_flags & item_ext_flag::party_member)) {
        // A hit from no character, such as a blast with attacker 0, is held against the Avatar.
        const std::uint16_t hitter = actor_of(objects, attacker) ? attacker : avatar_id;
        if (!(victim->actor_flags & actor_flag::in_combat)) processes.set_in_combat(target);
        victim = actor_of(objects, target);
        if (!victim) return;
        // The target follows the latest hitter, while foe keeps the first one until something else
        // clears it.
        victim->target = hitter;
        if (victim->foe == 0) victim->foe = hitter;
    } else if (target == avatar_id && victim->last_anim == block_action) {
        stop_actor(*victim, false);
        // Both animations are started at once, and the second waits for the first so that the
        // block is resumed after the jolt. If either could not start, there is no wait.
        const std::uint16_t first = processes.start_actor_anim(target, block_hit_action, -1, 0);
        const std::uint16_t second = processes.start_actor_anim(target, block_action, -1, 0);
        if (Process* p = second ? processes.kernel.get_process(second) : nullptr; p && first)
            p->wait_for(first);
        if (features.sound) {
            const std::uint32_t r = features.sound->random_pitch();
            // A full block picks sound 20 to 22, for example 22 for r = 5; a block that let damage
            // through picks 50 or 51.
            const auto sound =
                static_cast<std::int32_t>(damage <= 0 ? block_sound + r % 3 : block_hurt_sound + (r & 1));
            features.sound->play_sfx(sound, sound_priority, target, 0, sound_volume, SoundHooks::pitch_normal,
                                     0);
        }
        return;
    }
    // Without damage, or with the victim already falling, there is no recoil; the anger set above
    // stays.
    if (damage < 1 || victim->last_anim == die_action || victim->last_anim == knocked_down_action) return;
    stop_actor(*victim, false);
    const std::uint16_t recoil = processes.start_actor_anim(target, recoil_action, direction, 0);
    const Actor* now = actor_of(objects, target);
    const bool fighting = now && (now->actor_flags & actor_flag::in_combat);
    // The closing pose depends on whether the victim is in combat now, which the code above may
    // just have changed. It waits for the recoil, or the two would run together.
    const std::uint16_t stance =
        processes.start_actor_anim(target, fighting ? combat_stance : stand_action, direction, 0);
    if (Process* p = stance ? processes.kernel.get_process(stance) : nullptr; p && recoil)
        p->wait_for(recoil);
}

void CombatHits::stop_actor(Actor& actor, bool walk) {
    // The id is copied first because ending processes may change the world; the actor is then
    // looked up again to clear its flag, so that it no longer counts as animating.
    const std::uint16_t id = actor.objid;
    processes.kernel.kill_processes(id, process_type::actor_anim);
    if (walk) processes.kernel.kill_processes(id, process_type::pathfind);
    if (Actor* still = actor_of(objects, id)) still->actor_flags &= ~actor_flag::animating;
}

void CombatHits::explode_item(std::uint16_t id, bool destroy, bool blast) {
    // The position is copied before the item is destroyed, since the sprite and the blast both
    // need it.
    const std::optional<WorldPoint> at = objects.item_position(id);
    if (!at) return;
    std::unique_ptr<Process> sprite = std::make_unique<SpriteProcess>(
        objects, explosion_shape, explosion_first_frame, explosion_last_frame, 1, 1, at->x, at->y, at->z);
    processes.kernel.add_process(sprite);
    if (features.sound) {
        const std::int32_t sound_number =
            (features.sound->random_pitch() & 1) ? explosion_sound_a : explosion_sound_b;
        features.sound->play_sfx(sound_number, sound_priority, id, 0, sound_volume, SoundHooks::pitch_normal,
                                 0);
    }
    // The item leaves the world before the blast, so a chain of explosions never comes back to it.
    if (destroy) objects.destroy_item_keep_contents(id, true);
    if (!blast) return;
    blasts.push_back({*at, blast_victims(objects, map, *at, id), 0});
    // Inside a running chain the loop below takes this blast next, as a nested call would have.
    if (!blasting) run_blasts();
}

// Works through a stack. If the first of three victims explodes, its blast lands on top and is
// finished before the second victim is hit, without the calls nesting ever deeper.
void CombatHits::run_blasts() {
    blasting = true;
    while (!blasts.empty()) {
        Blast& top = blasts.back();
        if (top.next >= top.victims.size()) {
            blasts.pop_back();
            continue;
        }
        // The index moves on before the hit, so the victim is not taken twice when control returns
        // to this blast.
        const std::uint16_t victim = top.victims[top.next++];
        const WorldPoint at = top.at;  // the hit below may add a blast and move `top`
        const Item* item = objects.objects.find(victim);
        if (!item || item->grid_cell < 0) continue;  // gone or moved by an earlier hit of this blast
        const std::int32_t direction = direction_of(at.x - item->x, at.y - item->y);
        // Each victim gets its own roll of 6 to 11 points.
        const auto damage =
            static_cast<std::int16_t>(blast_base_damage + processes.random(blast_damage_spread));
        // Attacker 0 means that nobody struck the blow, so no attack value, weapon type or kill
        // training is drawn from a character.
        features.receive_hit(victim, 0, direction, damage, damage_bit::explosion);
    }
    // Cleared only when the stack is empty, so that the next explosion starts a loop of its own.
    blasting = false;
}

// The vr:: is needed, because inside the class the plain name finds this member and hides the free
// function.
void CombatHits::train_stat(std::int32_t stat, std::int32_t amount) {
    vr::train_stat(objects, processes, features, save, stat, amount);
}

}  // namespace vr
