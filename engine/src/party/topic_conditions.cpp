// Whether a companion's talk topic is offered now.
#include <algorithm>
#include <cstdlib>

#include "party/party.h"
#include "world/actor.h"
#include "world/growth_hooks.h"
#include "world/world_features.h"
#include "world/world_map.h"

namespace vr {

namespace {

// A fallen companion closer than this (x and y distances added) lies beside the one asked.
constexpr std::int32_t dead_ally_reach = 640;
constexpr std::size_t full_party = 6;

// A tri-state test: -1 tests nothing, otherwise the fact must match.
bool holds(std::int32_t wanted, bool fact) {
    // With wanted 0 and a false fact both sides are false and the test passes.
    return wanted < 0 || (wanted == 1) == fact;
}

// An empty wanted list passes, so a list that was not written restricts nothing.
bool all_in(const std::vector<std::string>& wanted, const std::set<std::string>& have) {
    return std::all_of(wanted.begin(), wanted.end(), [&](const std::string& s) { return have.count(s) != 0; });
}

bool none_in(const std::vector<std::string>& wanted, const std::set<std::string>& have) {
    return std::none_of(wanted.begin(), wanted.end(), [&](const std::string& s) { return have.count(s) != 0; });
}

}  // namespace

// All tests must pass, and the first that fails decides. An empty condition is accepted before the
// index is looked at; any other needs a valid record.
bool Party::topic_available(std::int32_t index, const TopicCondition& when) {
    if (when.empty) return true;
    if (index < 0 || static_cast<std::size_t>(index) >= records.size()) return false;
    const PartyMember& m = records[static_cast<std::size_t>(index)];
    // An id that belongs to no companion counts as not joined: it fails "present" and passes
    // "absent".
    const auto joined_id = [this](const std::string& id) {
        const std::int32_t i = companion_index(id);
        return i >= 0 && find_joined(i).has_value();
    };
    // Looks for another dead companion whose actor still exists on the same map. Distances of 400
    // and 239 add up to 639 and count, 400 and 240 do not; height is ignored.
    const auto dead_ally = [&] {
        const Actor* self = find_actor(m.actor);
        if (!self) return false;
        for (std::size_t j = 0; j < records.size(); ++j) {
            const Actor* other = records[j].state == member_state::dead && j != static_cast<std::size_t>(index)
                                     ? find_actor(records[j].actor)
                                     : nullptr;
            if (other && other->mapnum == self->mapnum &&
                std::abs(other->x - self->x) + std::abs(other->y - self->y) < dead_ally_reach)
                return true;
        }
        return false;
    };
    // Without an Avatar actor the combat fact is false, so a wanted 0 passes and a wanted 1 fails.
    const Actor* avatar = find_actor(avatar_id);
    // A missing feature, a disabled one and one not yet started all count as no leveling.
    const bool leveling = features.leveling && features.leveling->enabled && features.leveling->started;
    const std::string reagents = reagent_state(index);

    if (!holds(when.in_party, find_joined(index).has_value())) return false;
    if (!holds(when.party_full, joined.size() >= full_party)) return false;
    if (!holds(when.waiting, m.state == member_state::waiting)) return false;
    if (!holds(when.combat, avatar && (avatar->actor_flags & actor_flag::in_combat))) return false;
    if (!holds(when.joined_before, m.joined_before)) return false;
    // The search through the records runs only when the condition asks for it.
    if (when.dead_ally >= 0 && !holds(when.dead_ally, dead_ally())) return false;
    if (when.map >= 0 && world_map.map.map_number != static_cast<std::uint32_t>(when.map)) return false;
    // Every companion under "present" must have joined, while a single joined one under "absent"
    // is enough to refuse.
    if (!std::all_of(when.present.begin(), when.present.end(), joined_id)) return false;
    if (std::any_of(when.absent.begin(), when.absent.end(), joined_id)) return false;
    // Flags and asked topics come from this companion's own record, so the same condition can
    // differ between companions.
    if (!all_in(when.flag, m.flags) || !none_in(when.not_flag, m.flags)) return false;
    if (!all_in(when.asked, m.asked) || !none_in(when.not_asked, m.asked)) return false;
    for (const std::string& step : when.step_done)
        if (!step_done(step)) return false;
    for (const std::string& step : when.step_not_done)
        if (step_done(step)) return false;
    if (!holds(when.leveling, leveling)) return false;
    // The state is compared as a whole text, and an empty wanted text skips the test.
    if (!when.reagents.empty() && reagents != when.reagents) return false;
    if (!when.not_reagents.empty() && reagents == when.not_reagents) return false;
    return true;
}

}  // namespace vr
