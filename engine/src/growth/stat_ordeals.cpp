// The stat rises nobody asks for: ordeals reached by the Avatar and story steps settled, driven by
// stat growth's tick along with the placing of tomes and elixirs.
#include "growth/leveling.h"
#include "growth/stat_growth.h"
#include "party/party.h"
#include "story/crit_path.h"
#include "world/actor.h"
#include "world/world_features.h"
#include "world/world_map.h"

namespace vr {

namespace {

// Pays out rises from the tick while levelling is running. A change of map places items, steps
// divisible by ten compare the Avatar's position with the ordeals, and at least thirty steps apart
// the settled story steps are compared with those already paid. Ids go into ordeals_done or
// quest_paid before the stat is raised, so a reward is given once. Without the primed flag, the
// first quest check marks what is already settled as paid and gives nothing.
constexpr std::uint16_t ordeal_blocked_flag = 0x1000;  // set by the game's scripts
constexpr std::uint32_t ordeal_interval = 10;
constexpr std::uint32_t quest_check_interval = 30;

bool alive(const Actor* a) {
    return a && !(a->actor_flags & actor_flag::dead);
}

}  // namespace

void StatGrowth::tick() {
    if (!running()) return;
    if (map.map.map_number != last_map) {
        last_map = map.map.map_number;
        place_items();
    }
    const std::uint32_t t = now();
    if (t % ordeal_interval == 0) ordeal_step();
    // A due time instead of a modulo, so the check still happens when steps are skipped: after one
    // at step 47, the next is due from 77 on.
    if (t >= next_quest_check) {
        next_quest_check = t + quest_check_interval;
        quest_stats_step();
    }
}

void StatGrowth::ordeal_step() {
    Actor* av = actor(avatar_id);
    // Leaving here marks no ordeal as done, so each can still pay on a later step.
    if (!alive(av) || (av->flags & ordeal_blocked_flag) || av->parent != 0) return;
    const std::uint32_t map_number = map.map.map_number;
    for (const Ordeal& o : ordeals) {
        if (o.map < 0 || static_cast<std::uint32_t>(o.map) != map_number || ordeals_done.contains(o.id))
            continue;
        const auto& b = o.box;
        // Both ends belong to the box: with x from 100 to 110, 100 and 110 are inside and 111 is
        // not.
        if (av->x < b[0] || av->x > b[3] || av->y < b[1] || av->y > b[4] || av->z < b[2] || av->z > b[5])
            continue;
        ordeals_done.insert(o.id);
        raise(*av, o.stat, o.gain);
        if (!o.line.empty()) features.messages.push(0, 3, o.line, avatar_id);
        announce_rise(avatar_id, o.stat, o.gain, o.name);
    }
}

void StatGrowth::quest_stats_step() {
    if (quest_steps.empty()) return;
    // Reached after loading progress whose flag was clear. Paying at once would reward every
    // listed step settled so far in one go.
    if (!quest_primed) {
        prime_quest_stats();
        return;
    }
    const CritPath* path = story_steps();
    if (!path) return;
    const std::vector<bool> settled = settled_steps();
    for (const QuestStatStep& q : quest_steps) {
        const std::int32_t index = path->find_step(q.step);
        // Covers a step name the story does not know as well as an empty settled list.
        if (index < 0 || static_cast<std::size_t>(index) >= settled.size() || !settled[index]) continue;
        // insert tests and marks in one go. It also makes a step listed twice pay for its first
        // entry alone.
        if (!quest_paid.insert(q.step).second) continue;
        Actor* av = actor(avatar_id);
        if (q.avatar > 0 && alive(av)) {
            raise(*av, q.avatar_stat, q.avatar);
            announce_rise(avatar_id, q.avatar_stat, q.avatar, "the quest");
        }
        if (q.companions <= 0) continue;
        for (const std::uint16_t id : trainees()) {
            Actor* a = actor(id);
            // The Avatar may be among the trainees but has its own amount, handled above.
            if (id == avatar_id || !a) continue;
            const std::int32_t stat = main_stat(id);
            raise(*a, stat, q.companions);
            announce_rise(id, stat, q.companions, "the quest");
        }
    }
}

void StatGrowth::prime_quest_stats() {
    // Set before the story steps are looked up, so priming happens once even when there are none.
    quest_primed = true;
    const CritPath* path = story_steps();
    if (!path) return;
    const std::vector<bool> settled = settled_steps();
    for (const QuestStatStep& q : quest_steps) {
        const std::int32_t index = path->find_step(q.step);
        if (index >= 0 && static_cast<std::size_t>(index) < settled.size() && settled[index])
            quest_paid.insert(q.step);
    }
}

// The first source that answers wins: the data file's entry for the name, then the class, then the
// larger of the level stats. Someone outside the party gets 0.
std::int32_t StatGrowth::main_stat(std::uint16_t companion) const {
    const Party* party = party_of(features);
    const std::int32_t index = party ? party->member_index(companion) : -1;
    if (index < 0) return 0;
    const CompanionDef& def = party->definitions[static_cast<std::size_t>(index)];
    if (const auto it = main_stats.find(def.name); it != main_stats.end()) return it->second;
    if (def.level_class == "caster") return 2;
    if (def.level_class == "fighter") return 0;
    const StatBlock& s = def.level_stats;
    // Strength wins its ties, and dexterity wins one against intelligence. Strength 12 with 15 in
    // both others gives dexterity; 10, 12 and 14 give intelligence; three equal values give
    // strength.
    if (s.dex > s.str && s.dex >= s.int_) return 1;
    if (s.int_ > s.str) return 2;
    return 0;
}

}  // namespace vr
