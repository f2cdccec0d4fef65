// A companion's light fingers, at the player's bidding from a talk: picking the lock of a door, and
// stealing from a person, which anyone around may see.
#include <algorithm>

#include "party/actor_state.h"
#include "party/party.h"
#include "world/actor.h"
#include "world/equipment.h"
#include "world/growth_hooks.h"
#include "world/world_features.h"
#include "world/world_motion.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_upkeep.h"

namespace vr {

namespace {

// Both bits sit in a door's quality word.
constexpr std::uint16_t locked = 0x0400;
constexpr std::uint16_t hard_lock = 0x0200;
// A door is in reach within 320 of the companion or 256 of the Avatar; squared, and compared
// below the square plus one as the distance test always was.
constexpr std::int64_t companion_lock_reach2 = 102401;
constexpr std::int64_t avatar_lock_reach2 = 65537;
constexpr std::int32_t min_lock_chance = 5, max_lock_chance = 92;
constexpr std::int32_t hard_lock_penalty = 25;
constexpr std::int32_t pick_action = 7;
constexpr std::int32_t lock_sound = 46;
// Practice makes a rogue nimbler, one chance in 8, up to this.
constexpr std::uint16_t max_trained_dexterity = 30;
// Compared squared and with >=, so a distance of 256 is in reach and 257 is too far.
constexpr std::int32_t steal_reach = 257;
constexpr std::int32_t max_steal_chance = 80, steal_chance_bonus = 5;
constexpr std::uint16_t obsidian_shape = 143;
constexpr std::int32_t witness_range = 512;
constexpr std::int32_t victim_notices = 25, bystander_notices = 60;
constexpr std::uint32_t event_got_item = 0x0C;
constexpr std::uint32_t event_theft_seen = 0x13;

// Widened to 64 bits before squaring: a difference of 65535 gives 4294836225, more than 32 signed
// bits hold.
std::int64_t squared_2d(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by) {
    const std::int64_t dx = static_cast<std::int64_t>(bx) - ax, dy = static_cast<std::int64_t>(by) - ay;
    return dx * dx + dy * dy;
}

}  // namespace

// Sets outcome on every path, and talk_step builds the companion's answer from it. The tests go
// from what the object is to how far away it is, so the first thing wrong is what the player hears
// about.
bool Party::pick_lock(std::int32_t index, std::uint16_t object, std::string& outcome) {
    Actor* a = member_actor_of(index);
    Item* door = objects.objects.find(object);
    if (!a || !door) {
        outcome = "nothing";
        return false;
    }
    if (!upkeep.is_door(door->shape)) {
        outcome = "not_a_lock";
        return false;
    }
    if (!(door->quality & locked)) {
        outcome = "not_locked";
        return false;
    }
    const Actor* avatar = find_actor(avatar_id);
    const bool near_me = squared_2d(a->x, a->y, door->x, door->y) < companion_lock_reach2;
    const bool near_avatar = avatar && squared_2d(avatar->x, avatar->y, door->x, door->y) < avatar_lock_reach2;
    if (!near_me && !near_avatar) {
        outcome = "too_far";
        return false;
    }
    // Dexterity 20 gives 70 percent, or 45 on a hard lock. Dexterity 30 would give 100 but is held
    // to 92, and dexterity 3 on a hard lock would give -6 but is raised to 5, so no attempt is
    // certain or hopeless.
    std::int32_t chance = 3 * static_cast<std::int32_t>(a->dexterity) + 10;
    if (door->quality & hard_lock) chance -= hard_lock_penalty;
    chance = std::clamp(chance, min_lock_chance, max_lock_chance);
    // Played before the roll, so a failed attempt is seen as well.
    processes.start_actor_anim(a->objid, pick_action, direction_of(door->x - a->x, door->y - a->y), 0);
    if (processes.random(100) >= chance) {
        outcome = "failed";
        return false;
    }
    // Only the locked bit goes: 0x0600 becomes 0x0200, so the door counts as hard again if it is
    // ever relocked.
    door->quality &= static_cast<std::uint16_t>(~locked);
    play_sound_at(lock_sound, object);
    if (processes.random(8) == 0 && a->dexterity < max_trained_dexterity) ++a->dexterity;
    outcome = "picked";
    return true;
}

// Rolls for the theft first and for witnesses afterwards; the two are separate, so a theft can
// succeed and still be seen. Each path sets outcome, and the early refusals return before anyone
// can notice.
bool Party::steal(std::int32_t index, std::uint16_t victim, std::string& outcome) {
    Actor* me = member_actor_of(index);
    const Item* victim_item = objects.objects.find(victim);
    const Actor* v = victim_item ? victim_item->as_actor() : nullptr;
    if (!v || victim == avatar_id || !me || are_allies(me->objid, victim)) {
        outcome = "no_victim";
        return false;
    }
    if (!is_alive(*v)) {
        outcome = "dead";
        return false;
    }
    if (squared_2d(me->x, me->y, v->x, v->y) >= static_cast<std::int64_t>(steal_reach) * steal_reach) {
        outcome = "too_far";
        return false;
    }
    const std::uint16_t thief = me->objid;
    std::vector<std::uint16_t> candidates;
    // Only what lies directly in the victim's inventory and is not equipped can be taken; the
    // insides of bags are not searched.
    for (const std::uint16_t id : v->contents) {
        const Item* item = objects.objects.find(id);
        if (item && !(item->flags & item_flag::equipped)) candidates.push_back(id);
    }
    const std::int32_t dexterity = std::max(0, static_cast<std::int32_t>(static_cast<std::int16_t>(me->dexterity)));
    // The cap applies before the bonus: dexterity 20 gives 60 + 5 = 65 percent, and from 27 up it
    // is 80 + 5 = 85.
    const bool lucky = processes.random(100) < std::min(3 * dexterity, max_steal_chance) + steal_chance_bonus;
    std::uint16_t loot = 0;
    if (lucky) {
        if (candidates.empty()) {
            // Nothing loose to take: the victim's purse, made for the occasion.
            const std::uint16_t purse = objects.create_item(obsidian_shape, 0);
            if (Item* p = objects.objects.find(purse)) {
                // Gives a quality of 3 to 14. The purse is put on the victim first, so that it
                // then moves to the thief like any other loot.
                p->quality = static_cast<std::uint16_t>(3 + processes.random(12));
                if (objects.move_to_container(purse, victim, false, false))
                    loot = purse;
                else
                    objects.destroy_item(purse);
            }
        } else {
            loot = candidates[static_cast<std::size_t>(
                processes.random(static_cast<std::int32_t>(candidates.size())))];
        }
        const std::uint16_t backpack = equipped_item(objects, thief, backpack_slot);
        // Without a backpack, or when the move is refused, loot goes back to 0 and the attempt
        // counts as caught, even after a lucky roll.
        if (loot != 0 && (backpack == 0 || !objects.move_to_container(loot, backpack, true, false))) loot = 0;
        if (loot != 0) {
            if (Item* item = objects.objects.find(loot))
                item->flags &= static_cast<std::uint16_t>(~item_flag::held_by_avatar);
            objects.call_usecode_event(loot, event_got_item);
        }
    }
    const bool stolen = loot != 0;
    // A failed attempt is noticed from the start, whatever the rolls below say.
    bool seen = !stolen;
    std::vector<std::uint16_t> around;
    objects.area_search(me->x, me->y, witness_range, false, around);
    std::vector<std::uint16_t> witnesses;
    for (const std::uint16_t id : around) {
        const Actor* w = find_actor(id);
        if (!w || id == thief || are_allies(thief, id) || !is_alive(*w)) continue;
        // Added before the reach test, so once anyone notices, all of the living non-allies in
        // range get the event, including those who could not reach the thief.
        witnesses.push_back(id);
        if (!motion.can_reach(id, thief, witness_range)) continue;
        // Each one who can reach the thief rolls separately. The victim alone notices 25 times in
        // 100; with one bystander it is 1 - 0.75 * 0.40, or 70 in 100.
        if (processes.random(100) < (id == victim ? victim_notices : bystander_notices)) seen = true;
    }
    if (seen)
        for (const std::uint16_t id : witnesses)
            objects.call_event_u16(id, event_theft_seen, stolen ? loot : victim);
    if (stolen) {
        // Reported for every successful theft, seen or not.
        if (features.virtues) features.virtues->on_theft(loot);
        if (processes.random(8) == 0 && me->dexterity < max_trained_dexterity) ++me->dexterity;
    }
    outcome = !stolen ? "caught" : seen ? "stolen_seen" : "stolen";
    return stolen;
}

}  // namespace vr
