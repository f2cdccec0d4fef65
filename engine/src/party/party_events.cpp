// The party's answers to what happens around its companions: their usecode events, hits, the
// Avatar's thefts, and attackers looking for a nearer foe.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "party/actor_state.h"
#include "party/party.h"
#include "world/actor.h"
#include "world/world_map.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_talk.h"

namespace vr {

namespace {

// How far around the Avatar people may see a theft.
constexpr std::int32_t theft_witness_range = 512;
// The farthest (squared) a companion may stand to draw an attacker to itself.
constexpr std::int64_t nearer_target_reach = 589823;

// Whether b's alignment meets a's enemy mask.
bool is_enemy(const Actor& a, const Actor& b) {
    // The test runs one way only: a may count b as an enemy while b does not count a, so callers
    // that need both directions ask twice.
    return (a.enemy_alignment & b.alignment) != 0;
}

std::int64_t squared_distance(const Actor& a, const Actor& b) {
    const std::int64_t dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

}  // namespace

// Returns false for an actor that is no party member and for use on a dead one; other events on a
// member return true, even when nothing is done.
bool Party::on_actor_event(std::uint16_t actor, std::uint32_t event) {
    const std::int32_t index = member_index(actor);
    const Actor* a = find_actor(actor);
    if (index < 0 || !a) return false;
    const CompanionDef& def = definitions[static_cast<std::size_t>(index)];
    if (event == WorldObjects::event_use) {
        if (!is_alive(*a)) return false;
        // An open talk is ended first, because talk.member holds a single companion.
        if (talk.member >= 0) world_talk.end_talk("another companion's talk");
        start_talk(index);
        return true;
    }
    if (event == WorldObjects::event_look) {
        std::string text = is_alive(*a) ? def.name : "the body of " + def.name;
        if (is_alive(*a) && !def.title.empty()) text += ", " + def.title;
        world_talk.item_bark(actor, text);
    }
    return true;
}

bool Party::on_actor_hit(std::uint16_t victim, std::uint16_t attacker, std::int32_t damage) {
    const Actor* v = find_actor(victim);
    if (attacker == avatar_id) {
        const bool ours = is_companion(victim) || std::any_of(summoned.begin(), summoned.end(), [victim](const SummonedAlly& s) {
                              return s.actor == victim;
                          });
        // choose_foe turns to this shared foe while the Avatar fights; check_deaths clears it once
        // the foe is dead or gone.
        if (!ours && v && is_alive(*v)) party_foe = victim;
        const Actor* avatar = find_actor(avatar_id);
        // A victim is innocent only if neither side's mask names the other. It is just remembered
        // here; check_deaths makes the remark if the victim dies.
        if (!joined.empty() && v && avatar && !is_enemy(*v, *avatar) && !is_enemy(*avatar, *v) &&
            !is_companion(victim))
            innocent_victim = victim;
    }
    if (const std::int32_t index = member_index(victim); index >= 0) {
        PartyMember& m = records[static_cast<std::size_t>(index)];
        if (attacker != 0 && !are_allies(victim, attacker)) m.target = attacker;
        // Below a quarter of full strength: with a maximum of 40, 9 points give 36 and bark, while
        // 10 give 40 and do not.
        if (damage >= 1 && v && is_alive(*v) && v->hit_points * 4 < max_hp(victim)) bark(index, "low_hp", false);
    }
    const bool ours = in_party(victim);
    // The attacker goes to joined companions without a target, so nobody is pulled off a foe. A
    // set target also lets fight_step run when the Avatar is not in combat.
    if (ours && attacker != 0 && !are_allies(victim, attacker))
        for (const std::uint32_t index : joined)
            if (index < records.size() && records[index].target == 0) records[index].target = attacker;
    return ours;
}

void Party::on_theft_seen(std::uint16_t) {
    // Two thefts in three pass without remark, before the costlier area search.
    if (joined.empty() || processes.random(3) != 0) return;
    const Actor* avatar = find_actor(avatar_id);
    if (!avatar) return;
    std::vector<std::uint16_t> around;
    objects.area_search(avatar->x, avatar->y, theft_witness_range, false, around);
    const bool seen = std::any_of(around.begin(), around.end(), [this](std::uint16_t id) {
        const Actor* a = id != avatar_id ? find_actor(id) : nullptr;
        return a && (a->ext_flags & item_ext_flag::npc) && is_alive(*a);
    });
    if (!seen) return;
    const auto pick = processes.random(static_cast<std::int32_t>(joined.size()));
    bark(static_cast<std::int32_t>(joined[static_cast<std::size_t>(pick)]), "theft", false);
}

// Returns the joined companion this attacker should turn to, or 0 to keep its current target.
// Companions and summoned allies get 0, so the party is not set on itself.
std::uint16_t Party::nearer_target(std::uint16_t attacker, std::uint16_t current) {
    const Actor* a = find_actor(attacker);
    if (!enabled || joined.empty() || !a) return 0;
    const bool summoned_ally = std::any_of(summoned.begin(), summoned.end(),
                                           [attacker](const SummonedAlly& s) { return s.actor == attacker; });
    if (attacker != avatar_id && (is_companion(attacker) || summoned_ally)) return 0;
    std::int64_t limit = std::int64_t{1} << 40;
    if (const Actor* c = find_actor(current); c && is_alive(*c)) limit = squared_distance(*a, *c);
    std::uint16_t answer = 0;
    for (const std::uint32_t index : joined) {
        if (index >= records.size()) continue;
        const std::uint16_t id = records[index].actor;
        const Actor* c = find_actor(id);
        if (!c || !is_alive(*c) || id == current || c->mapnum != world_map.map.map_number ||
            !(c->flags & item_flag::fast_area) || !is_enemy(*a, *c))
            continue;
        const std::int64_t d = squared_distance(*a, *c);
        // Distances are squared, so halving means a candidate must be within about 0.71 of the
        // current distance. With the current target 400 away the limit is 160000, and a companion
        // at 280 (78400) wins while one at 290 (84100) does not. Each later candidate must beat
        // the last winner by the same margin, which keeps attackers from flickering between near
        // equals.
        if (d <= nearer_target_reach && 2 * d < limit) {
            answer = id;
            limit = d;
        }
    }
    return answer;
}

}  // namespace vr
