/*
 * Carries the grant-peace spell through its steps, one for each run of its process. Two casting
 * animations lead to the player's pick, the pick is resolved, and a last animation closes the
 * spell. Between steps the process sleeps on the animation or pick it has started, and the picked
 * id comes back in `result`. An undead pick turns into hits on the undead around the Avatar, with
 * a throw, a grave marker effect and Spirituality points; any other character is struck only on a
 * lucky roll. Ids are resolved again after a hit, because a hit can remove objects.
 */
#include "combat/grant_peace.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "combat/combat_tables.h"
#include "gamedata/log_line.h"
#include "gamedata/screen_looks.h"
#include "processes/sprite_start.h"
#include "world/actor.h"
#include "world/current_map.h"
#include "world/world_features.h"
#include "world/world_motion.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_screen.h"

namespace vr {

namespace {

// The Avatar's casting animations: the two before the pick and the one after it.
constexpr std::int32_t anim_raise = 27;
// Played second despite its number: the order of the cast is 27, 29, 28.
constexpr std::int32_t anim_gesture = 29;
constexpr std::int32_t anim_release = 28;
// The hit the spell deals.
constexpr std::uint16_t peace_damage_type = 0xA8;
// Bits of the actor flags that spare a living target: dead, immortal and bit 0x1.
constexpr std::uint32_t spared_flags = 0x41001;
// Undead are searched for within this range; the marker is found within it too (squared, exclusive).
constexpr std::int32_t search_range = 2048;
// This is 2048 * 2048 + 1, so under the strict comparison a marker exactly 2048 units away still
// counts.
constexpr std::int64_t marker_reach_sq = 4194305;
// Undead within 768 units of the Avatar are laid to rest.
constexpr std::int64_t victim_reach_sq = 589824;
// The grave marker that a laid ghost lights, the ghost shape, and the sprite shown over it.
constexpr std::uint16_t marker_shape = 289;
constexpr std::uint16_t ghost_shape = 411;
constexpr std::uint16_t rest_sprite_shape = 480;
// Spirituality earned by laying the dead to rest: one point per victim under keys "peace/1".."peace/20".
constexpr int peace_keys = 20;
constexpr std::array<std::int32_t, 3> flash_sounds = {91, 94, 96};
constexpr std::int32_t flash_sound_priority = 96;
constexpr std::int32_t flash_sound_volume = 128;
constexpr std::int32_t flash_duration = 10;
// The gravity of the throw that carries a struck undead away from the Avatar.
constexpr std::int32_t throw_gravity = 4;
// Height is ignored. The sum is 64-bit because a gap of 50000 units already squares to 2500000000,
// beyond a signed 32-bit value.
std::int64_t distance_sq(const Item& a, const Item& b) {
    const std::int64_t dx = std::int64_t{b.x} - a.x;
    const std::int64_t dy = std::int64_t{b.y} - a.y;
    return dx * dx + dy * dy;
}

std::int32_t direction_between(const Item& from, const Item& to) {
    return direction_of(to.x - from.x, to.y - from.y) & 7;
}

// A shape without a creature record counts as not undead.
bool is_undead(const Item& item) {
    const auto record = creature_record(item.shape);
    return record && record->undead();
}

// Null for a missing object, for one that is no character and for a dead one, so callers need a
// single test.
Actor* living_actor(WorldObjects& world, std::uint16_t id) {
    Item* item = world.objects.find(id);
    Actor* actor = item ? item->as_actor() : nullptr;
    return actor && !(actor->actor_flags & actor_flag::dead) ? actor : nullptr;
}

}  // namespace

GrantPeaceProcess::GrantPeaceProcess(WorldObjects& objects, WorldMotion& motion, WorldProcesses& processes,
                                     WorldFeatures& features, WorldScreen& screen)
    : objects(objects), motion(motion), processes(processes), features(features), screen(screen) {
    item = avatar_id;
    type = process_type;
    // The player is held while the process lives, so each path through run must end in a wait that
    // will wake, in terminate, or in a later step that does.
    blocks_player = true;
}

void GrantPeaceProcess::run() {
    // The step advances before the work is done, so a process woken from its wait goes on with the
    // next case.
    const std::uint32_t current = step++;
    switch (current) {
        case 0:
            animate_and_wait(anim_raise);
            return;
        case 1:
            animate_and_wait(anim_gesture);
            return;
        case 2: {
            const std::uint16_t pick = processes.notify();
            // Without a pick nothing would ever wake the spell, and the player would stay held.
            if (pick == 0) {
                result = 0;
                terminate();
                return;
            }
            wait_for(pick);
            return;
        }
        case 3:
            // The finished pick has left the chosen object's id in `result`. The flash and sound
            // follow only when a hit was dealt, but the release animation plays either way.
            if (resolve(static_cast<std::uint16_t>(result))) {
                const PaletteTransform flash = screen_look::flash();
                screen.start_fade(screen.fade.base, flash_duration, -1, &flash);
                const std::int32_t sound = flash_sounds[static_cast<std::size_t>(processes.random(3))];
                if (features.sound)
                    features.sound->play_sfx(sound, flash_sound_priority, 0, 0, flash_sound_volume,
                                             SoundHooks::pitch_normal, 0);
            }
            animate_and_wait(anim_release);
            return;
        default:
            result = 0;
            terminate();
    }
}

void GrantPeaceProcess::animate_and_wait(std::int32_t animation) {
    const std::uint16_t anim = processes.start_actor_anim(avatar_id, animation, -1, 0);
    if (anim != 0) wait_for(anim);
}

bool GrantPeaceProcess::resolve(std::uint16_t target_id) {
    // The range is checked before the lookup, and the Avatar cannot be the target.
    if (target_id >= objects.objects.size() || target_id == avatar_id) return false;
    Item* target_item = objects.objects.find(target_id);
    Actor* target = target_item ? target_item->as_actor() : nullptr;
    const Item* avatar = objects.objects.avatar_item();
    if (!target || !avatar || !avatar->as_actor()) return false;
    // Undead are handled before the next test, so neither the spared flags nor the one-in-ten roll
    // applies to an undead pick.
    if (is_undead(*target)) return lay_undead_to_rest(target_id);
    // Only a roll of 0 out of 0 to 9 goes on, and a spared target uses up no roll.
    if ((target->actor_flags & spared_flags) || processes.random(10) != 0) return false;
    // The blow is worth all the target's remaining hit points: 35 left means a hit of 35, before
    // the hit code adjusts it.
    features.receive_hit(target_id, avatar_id, direction_between(*avatar, *target),
                         static_cast<std::int16_t>(target->hit_points), peace_damage_type);
    return true;
}

// The caller must have checked that the Avatar exists and the target is a character, since both
// are dereferenced untested.
bool GrantPeaceProcess::lay_undead_to_rest(std::uint16_t target_id) {
    const Item& avatar = *objects.objects.avatar_item();
    // Read once, before any hit, and dealt to every victim alike: a pick with 40 points left sends
    // 40 at each of them, even at one with 60.
    const auto damage = static_cast<std::int16_t>(objects.objects.find(target_id)->as_actor()->hit_points);
    std::vector<std::uint16_t> found;
    objects.area_search(avatar.x, avatar.y, search_range, false, found);

    std::uint16_t marker = 0;
    std::vector<std::uint16_t> victims;
    for (std::uint16_t id : found) {
        const Item* item = objects.objects.find(id);
        if (!item) continue;
        // The first marker in search order is kept, not the nearest one.
        if (!marker && item->shape == marker_shape && distance_sq(avatar, *item) < marker_reach_sq)
            marker = id;
        // The picked undead gets no exception: beyond 768 units it supplies the damage but is not
        // hit itself.
        if (id != avatar_id && living_actor(objects, id) && is_undead(*item) &&
            item->mapnum == avatar.mapnum && distance_sq(avatar, *item) <= victim_reach_sq)
            victims.push_back(id);
    }

    bool hit = false;
    int laid = 0;
    for (std::uint16_t id : victims) {
        // An earlier hit may have destroyed or killed a later victim.
        const Actor* victim = living_actor(objects, id);
        const Item* caster = objects.objects.avatar_item();
        if (!victim || !caster) continue;
        const std::int32_t dir = direction_between(*caster, *victim);
        features.receive_hit(id, avatar_id, dir, damage, peace_damage_type);
        hit = true;
        Item* after = objects.objects.find(id);
        // A victim that the hit removed altogether is neither counted as laid nor thrown.
        if (!after || !after->as_actor()) continue;
        if (after->as_actor()->actor_flags & actor_flag::dead) ++laid;
        // Each axis has its own roll, giving a factor of 5 to 9: a roll of 2 with a step of -1
        // makes a speed of -7.
        const std::int32_t r1 = processes.random(5);
        const std::int32_t r2 = processes.random(5);
        const std::int32_t r3 = processes.random(5);
        const WorldPoint away = direction_step(dir);
        motion.hurl_item(id, (r1 + 5) * away.x, (r2 + 5) * away.y, r3 + 5, throw_gravity);
        // Fetched again after the throw, so the sprite appears at the ghost's present position.
        after = objects.objects.find(id);
        if (marker && after && after->shape == ghost_shape) {
            start_sprite(objects, processes, rest_sprite_shape, 0, 9, 1, 1, after->x, after->y, after->z);
            if (Item* m = objects.objects.find(marker)) m->frame = 1;
        }
    }

    if (features.virtues && features.virtues->enabled && laid > 0) {
        bool shown = false;
        // Each victim uses up the first free key. With "peace/1" to "peace/3" marked and two laid,
        // "peace/4" and "peace/5" are taken; once all twenty are marked, nothing more is earned.
        for (int n = 1; n <= peace_keys && laid > 0; ++n) {
            const std::string key = "peace/" + std::to_string(n);
            if (features.virtues->has_mark(VirtueHooks::spirituality, key)) continue;
            // The message goes with the first award that gives points; after that, points are
            // added without it, so one cast does not repeat the line.
            if (!shown)
                shown = features.virtues->award(VirtueHooks::spirituality, 1, key,
                                                "The dead are at peace. Your Spirituality grows.") > 0;
            else
                features.virtues->add_points(VirtueHooks::spirituality, 1, key);
            --laid;
        }
    }
    return hit;
}

std::uint16_t start_grant_peace(WorldObjects& objects, WorldMotion& motion, WorldProcesses& processes,
                                WorldFeatures& features, WorldScreen& screen) {
    log_line("grant peace: cast");
    std::unique_ptr<Process> spell =
        std::make_unique<GrantPeaceProcess>(objects, motion, processes, features, screen);
    return processes.kernel.add_process(spell);
}

}  // namespace vr
