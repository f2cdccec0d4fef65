// Who takes part in a fight, who is hostile, whom a combatant may strike and from where.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "combat/turn_combat.h"
#include "gamedata/game_data.h"
#include "processes/anim_tracker.h"
#include "usecode/process.h"
#include "world/actor.h"
#include "world/current_map.h"
#include "world/insertion_sort.h"
#include "world/process_types.h"
#include "world/world_features.h"
#include "world/world_map.h"
#include "world/world_motion.h"
#include "world/world_objects.h"
#include "world/world_processes.h"

namespace vr {

namespace {

// Farthest a monster that fights from afar strikes: 1500 units, squared.
constexpr std::int64_t ranged_reach_sq = 2'250'000;
// Farthest any other attacker can strike from: more than 260 units is out of reach.
constexpr std::int64_t melee_reach_sq = 67'601;
// A frame carrying at least one of these three bits makes attack_has_hit_frame answer yes, which
// sends can_attack_from to the simulated swing instead of the box test.
constexpr std::uint8_t hit_frame_bits = 0x04 | 0x08 | 0x10;
// Largest gap on either horizontal axis, inclusive: 40 still reaches, 41 does not.
constexpr std::int32_t box_gap_reach = 40;
// Exclusive limit on the difference in base height: 24 passes, 25 does not.
constexpr std::int32_t box_height_reach = 25;

std::int64_t sq_distance(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by) {
    const std::int64_t dx = ax - bx, dy = ay - by;
    return dx * dx + dy * dy;
}

}  // namespace

// Forwards to the const search so the two cannot drift apart. The result points into `order` or
// `joiners`, so it must not be kept across a change to either vector.
Combatant* TurnCombat::find_combatant(std::uint16_t id) {
    return const_cast<Combatant*>(std::as_const(*this).find_combatant(id));
}

const Combatant* TurnCombat::find_combatant(std::uint16_t id) const {
    // This round's entry wins if an id should stand in both lists.
    for (const Combatant& c : order)
        if (c.objid == id) return &c;
    for (const Combatant& c : joiners)
        if (c.objid == id) return &c;
    return nullptr;
}

// Gives 0 when `current` is -1 or past the end of the order, so callers must read 0 as nobody's
// turn.
std::uint16_t TurnCombat::current_actor() const {
    if (current < 0 || current >= static_cast<std::int32_t>(order.size())) return 0;
    return order[static_cast<std::size_t>(current)].objid;
}

// find_combatant searches the lists whatever the phase, so the phase is tested here: entries still
// in the lists outside a fight do not count.
bool TurnCombat::is_combatant(std::uint16_t id) const {
    return fight_running() && find_combatant(id) != nullptr;
}

// The answer 0 covers both a foe and someone who is not in the fight at all. Call is_combatant
// first where the difference matters.
std::uint8_t TurnCombat::side_of(std::uint16_t id) const {
    const Combatant* c = fight_running() ? find_combatant(id) : nullptr;
    return c ? c->party_side : 0;
}

bool TurnCombat::is_auto(std::uint16_t id) const {
    const Combatant* c = find_combatant(id);
    return c && c->auto_play;
}

// Foes are left alone because their entries are not player controlled, and an unknown id is
// ignored.
void TurnCombat::toggle_auto(std::uint16_t id) {
    Combatant* c = find_combatant(id);
    if (c && c->player_controlled) c->auto_play = c->auto_play ? 0 : 1;
}

// Asks the party, not the combatant list, so it also answers outside a fight and for actors that
// have not joined one.
bool TurnCombat::on_avatar_side(std::uint16_t id) const {
    return id == 1 || features.in_same_party(1, id);
}

bool TurnCombat::is_companion(std::uint16_t id) const {
    return party && party->member_index(id) >= 0;
}

// Busy means the animating flag is set or an animation, pathfinding or gravity process still
// belongs to the actor. The processes are counted as well as the flag because a walk being planned
// or a fall need not have the flag up. An actor that no longer exists is not busy, so waiting on
// it ends.
bool TurnCombat::is_busy(std::uint16_t id) const {
    const Actor* a = actor(id);
    if (!a) return false;
    return (a->actor_flags & actor_flag::animating) ||
           processes.kernel.count_exact(id, process_type::actor_anim) ||
           processes.kernel.count_exact(id, process_type::pathfind) ||
           processes.kernel.count_exact(id, process_type::gravity);
}

// The actor must be alive, placed in a map cell and on the Avatar's map, and must not be peaceful.
// Without the creatures feature the last test is skipped.
bool TurnCombat::can_take_part(std::uint16_t id) const {
    const Actor* a = actor(id);
    const Actor* avatar = actor(1);
    if (!a || !avatar || (a->actor_flags & actor_flag::dead) || a->grid_cell < 0 || a->mapnum != avatar->mapnum)
        return false;
    return !(features.creatures && features.creatures->is_peaceful(id));
}

// The source depends on who is asked about: companions get the party's answer, the Avatar twice
// its strength, others their creature record, or twice their strength without one. For these
// others the result is raised to the current hit points: a record of 20 with 30 points left gives
// 30. A missing actor gives 1, which keeps a ratio of hit points from dividing by zero.
std::int32_t TurnCombat::max_hp(std::uint16_t id) const {
    if (party && party->member_index(id) >= 0) return party->max_hp(id);
    const Actor* a = actor(id);
    if (!a) return 1;
    const std::int32_t by_strength = std::max(1, 2 * static_cast<std::int32_t>(a->strength));
    if (id == 1) return by_strength;
    std::int32_t m = by_strength;
    if (features.creatures)
        if (const auto record = features.creatures->record(a->shape))
            m = std::max<std::int32_t>(1, record->max_hit_points());
    return std::max<std::int32_t>(m, a->hit_points);
}

// Projects the world offset onto the screen: (dx - dy) / 4 across and (dx + dy) / 8 - dz down.
// With a margin of 64 the limits are 224 and 164. An offset of 800, 800 at equal height lies 200
// down and fails; raised by 40 it lies at 160 and passes. An item without a position is never in
// view.
bool TurnCombat::within_view(std::uint16_t a, std::uint16_t b, std::int32_t margin) const {
    const auto pa = objects.item_position(a), pb = objects.item_position(b);
    if (!pa || !pb) return false;
    const std::int64_t dx = std::int64_t{pb->x} - pa->x, dy = std::int64_t{pb->y} - pa->y,
                       dz = std::int64_t{pb->z} - pa->z;
    return std::llabs((dx - dy) / 4) <= 160 + margin && std::llabs((dx + dy) / 8 - dz) <= 100 + margin;
}

std::vector<std::uint16_t> TurnCombat::allies_near() const {
    std::vector<std::uint16_t> out;
    allies_near(out);
    return out;
}

// The Avatar comes first whenever the list is not empty. A dead or missing Avatar gives an empty
// list, even if companions still stand, and callers such as new_foes_near then find nobody.
void TurnCombat::allies_near(std::vector<std::uint16_t>& out) const {
    out.clear();
    const Actor* avatar = actor(1);
    if (!avatar || (avatar->actor_flags & actor_flag::dead)) return;
    out.push_back(1);
    if (!party_on() || !party) return;
    // `same_map` is set for joined companions and not for summoned ones, which are judged by
    // flags, cell and screen distance alone.
    const auto stands_near = [&](std::uint16_t id, bool same_map) {
        const Actor* a = actor(id);
        return a && !(a->actor_flags & actor_flag::dead) && a->grid_cell >= 0 &&
               (!same_map || a->mapnum == avatar->mapnum) && in_view_range(1, id);
    };
    for (std::uint16_t id : party->joined_actors())
        if (stands_near(id, true)) out.push_back(id);
    // A summoned actor may also be in the joined list, so it is looked up first to keep ids
    // unique.
    for (std::uint16_t id : party->summoned_actors())
        if (stands_near(id, false) && std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
}

// Rules out the Avatar, the dead, the unplaced, party members, the unseen and the peaceful before
// it looks at alignment. What remains is a foe if it is already fighting the party, or if its
// enemy alignment covers the Avatar's and it is either in combat or a known creature that needs no
// combat mode.
bool TurnCombat::hostile_target(std::uint16_t id) const {
    // Engine flags of characters that never count as foes, and of those that need combat mode to.
    constexpr std::uint16_t never_foe_ext = 0x40;
    // With this bit set, hostile alignment alone is not enough: the creature becomes a foe once
    // its in_combat flag is up.
    constexpr std::uint16_t creature_needs_combat_ext = 0x20;
    constexpr std::uint16_t unseen_flags = item_flag::ethereal | item_flag::invisible;
    if (id == 1) return false;
    const Actor* a = actor(id);
    const Actor* avatar = actor(1);
    if (!a || !avatar || (a->actor_flags & actor_flag::dead) || a->grid_cell < 0) return false;
    if (features.in_same_party(1, id) || (a->ext_flags & never_foe_ext)) return false;
    // While some part of the map is marked fast, actors outside the fast area are not counted.
    if (map.map.fast.any() && !(a->flags & item_flag::fast_area)) return false;
    if (a->mapnum != avatar->mapnum || (a->flags & unseen_flags)) return false;
    if (features.creatures && features.creatures->is_peaceful(id)) return false;

    const bool in_combat = a->actor_flags & actor_flag::in_combat;
    const bool fights_party =
        in_combat && a->target != 0 && (a->target == 1 || features.in_same_party(1, a->target));
    // Bit 0 of the alignment shields an actor from the alignment rules below, so it counts as a
    // foe just while it is in combat with a party member as its target.
    if (a->alignment & 1) return fights_party;
    const bool enemy = (a->enemy_alignment & avatar->alignment) != 0;
    const bool creature = features.creatures && features.creatures->record(a->shape) != nullptr;
    return fights_party || (enemy && creature && !(a->ext_flags & creature_needs_combat_ext)) || (in_combat && enemy);
}

std::vector<std::uint16_t> TurnCombat::new_foes_near() const {
    std::vector<std::uint16_t> out;
    new_foes_near(out);
    return out;
}

// Scans the actor ids from 2 up, since 1 is the Avatar, and keeps the hostile ones in view of at
// least one ally. During a fight those already in the order or waiting to join are passed over, so
// the result holds newcomers only.
void TurnCombat::new_foes_near(std::vector<std::uint16_t>& out) const {
    out.clear();
    auto allies_loan = objects.search_lists.lend();
    std::vector<std::uint16_t>& allies = *allies_loan;
    allies_near(allies);
    for (std::uint16_t id = 2; id <= 255; ++id) {
        if (!hostile_target(id) || (fight_running() && find_combatant(id))) continue;
        for (std::uint16_t ally : allies)
            if (in_view_range(ally, id)) {
                // Leaving the loop at the first ally that sees the foe keeps it from being listed
                // twice.
                out.push_back(id);
                break;
            }
    }
}

// `reason` is written only when the answer is true. The first test looks for a combat event in the
// actor's own usecode class, the second for a script running on it at this moment.
bool TurnCombat::scripted_fight(std::uint16_t id, std::string& reason) const {
    constexpr std::uint16_t npc_ext = 0x20;
    constexpr std::uint32_t combat_event = 0x11;
    const Actor* a = actor(id);
    if (!a) return false;
    // An actor's usecode class is its id plus 1024, so actor 5 has class 1029.
    const std::uint32_t cls = std::uint32_t{id} + 1024;
    if ((a->ext_flags & npc_ext) && objects.game_data.usecode.event_offset(cls, combat_event) != 0) {
        reason = "usecode combat (cast event of " + objects.game_data.usecode.class_name(cls) + ")";
        return true;
    }
    for (const auto& p : processes.kernel.run_list)
        if (p->item == id && p->live() && std::string_view(p->name()) == "usecode") {
            reason = "a usecode script is running on it";
            return true;
        }
    return false;
}

std::vector<std::uint16_t> TurnCombat::targets_of(std::uint16_t id) const {
    std::vector<std::uint16_t> out;
    targets_of(id, out);
    return out;
}

// The list stays empty if the asker is not a combatant or if either actor is gone. The asker may
// still be among the joiners, but its targets come from `order` alone.
void TurnCombat::targets_of(std::uint16_t id, std::vector<std::uint16_t>& out) const {
    out.clear();
    const Combatant* me = find_combatant(id);
    const Actor* a = actor(id);
    const Actor* avatar = actor(1);
    if (!me || !a || !avatar) return;
    // Joiners are not looked at, so a foe waiting for the next round cannot be targeted yet.
    for (const Combatant& c : order) {
        if (c.party_side == me->party_side) continue;
        const Actor* t = actor(c.objid);
        if (!t || (t->actor_flags & actor_flag::dead) || t->grid_cell < 0 || t->mapnum != avatar->mapnum) continue;
        // Both states can change during a fight, so they are tested on every call and not just
        // when the combatant joins.
        if (features.creatures &&
            (features.creatures->is_peaceful(c.objid) || features.creatures->is_submerged(c.objid)))
            continue;
        out.push_back(c.objid);
    }
    // Nearest first, ties in fight order.
    insertion_sort(out, [&](std::uint16_t l, std::uint16_t r) {
        // Neither pointer can be null here: the loop above kept only ids whose actor it had found.
        const Actor* al = actor(l);
        const Actor* ar = actor(r);
        return sq_distance(al->x, al->y, a->x, a->y) < sq_distance(ar->x, ar->y, a->x, a->y);
    });
}

Stance TurnCombat::stance_of(const Actor& a) const {
    return area.stance_of(a);
}

// Action 7 is the one can_attack_from plays through the tracker, so the two numbers must stay the
// same. A hit frame in any direction is enough; a shape without the action or without frames has
// none.
bool TurnCombat::attack_has_hit_frame(const GameData& data, std::uint32_t shape) {
    const ActionRecord* record = data.anim.action(shape, 7);
    if (!record || record->frames_per_dir == 0) return false;
    for (const ActionFrame& f : record->frames)
        if (f.frame_flags & hit_frame_bits) return true;
    return false;
}

// `stance` need not be where the attacker stands, so a spot can be judged before anyone walks
// there. Attacker positions must therefore come from `stance` and not from the actor. The cases go
// from ranged creatures, through the distance limit, to a simulated swing or, for shapes without
// hit frames, a box test.
bool TurnCombat::can_attack_from(std::uint16_t attacker, const Stance& stance, std::uint16_t target) const {
    const Actor* a = actor(attacker);
    const Actor* t = actor(target);
    if (!a || !t) return false;
    const ItemBox tb = motion.collision.item_box(target);
    const std::int64_t d2 = sq_distance(stance.x, stance.y, tb.x, tb.y);
    // The Avatar and companions skip this branch even if their shape has a ranged record. For a
    // ranged creature distance alone decides; neither height nor obstacles are looked at here.
    if (attacker != 1 && !is_companion(attacker) && features.creatures)
        if (const auto record = features.creatures->record(a->shape); record && record->ranged)
            return d2 < ranged_reach_sq;
    if (d2 >= melee_reach_sq) return false;
    const Footprint fp = objects.item_footprint(attacker);
    if (attack_has_hit_frame(objects.game_data, a->shape)) {
        // Boxes reach from their x and y towards lower values, so the centre is half a size below:
        // x 1000 with size 64 has its centre at 968. Aiming from centre to centre keeps unequal
        // sizes from skewing the direction.
        const std::int32_t dir = direction_of((tb.x - tb.dx / 2) - (stance.x - fp.x / 2),
                                              (tb.y - tb.dy / 2) - (stance.y - fp.y / 2));
        AnimTracker tracker(motion.collision, features.party);
        const AnimState start{stance.x,           stance.y,       stance.z,       stance.direction,
                              stance.last_action, stance.last_direction, stance.flag_400, stance.flipped,
                              stance.in_combat};
        if (!tracker.init(attacker, 7, static_cast<std::uint32_t>(dir), &start, 0)) return false;
        // The first thing the swing touches decides. If something else is struck before the
        // target, the attack does not count as possible.
        while (tracker.step())
            if (tracker.hit_target != 0) return tracker.hit_target == target;
        return false;
    }
    // At most one of the two differences is positive, and overlap gives 0. An attacker at y 1000
    // with size 64 and a target at 1100 with size 64 leave 1100 - 64 - 1000 = 36, which is within
    // reach.
    const std::int32_t gap_y = std::max(std::max(tb.y - tb.dy - stance.y, 0), stance.y - fp.y - tb.y);
    const std::int32_t gap_x = std::max(std::max(tb.x - tb.dx - stance.x, 0), stance.x - fp.x - tb.x);
    // The larger axis gap is compared, not the diagonal, so 40 on both axes still reaches.
    return std::max(gap_x, gap_y) <= box_gap_reach && std::abs(tb.z - stance.z) < box_height_reach;
}

bool TurnCombat::can_attack_here(std::uint16_t attacker, std::uint16_t target) const {
    const Actor* a = actor(attacker);
    return a && can_attack_from(attacker, stance_of(*a), target);
}

}  // namespace vr
