// Noticing companions that fell: they leave the party, their talk ends and a companion still
// standing remarks on it; and forgetting a victim or a foe that is gone.
#include "gamedata/log_line.h"
#include "party/actor_state.h"
#include "party/party.h"
#include "world/actor.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_screen.h"

namespace vr {

void Party::check_deaths() {
    for (std::size_t i = 0; i < records.size(); ++i) {
        PartyMember& m = records[i];
        const auto index = static_cast<std::int32_t>(i);
        if (m.state == member_state::absent || m.state == member_state::dead || m.hidden) continue;
        const Actor* a = member_actor_of(index);
        if (!a || is_alive(*a)) continue;
        m.state_before_death = m.state;
        m.state = member_state::dead;
        m.target = 0;
        const std::optional<std::size_t> place = find_joined(index);
        if (place) {
            joined.erase(joined.begin() + static_cast<std::ptrdiff_t>(*place));
            sync_members();
        }
        if (talk.member == index) end_talk();
        screen.close_item_gump(a->objid);
        log_line("party: %s has fallen", definitions[i].name.c_str());
        if (place && !joined.empty()) {
            // The draw is kept so that the rolls after it stay where they were; the first companion
            // speaks either way.
            processes.random(2);
            bark(static_cast<std::int32_t>(joined.front()), "ally_down", true);
        }
    }
    if (innocent_victim != 0) {
        const Actor* victim = find_actor(innocent_victim);
        if (!objects.objects.find(innocent_victim)) {
            innocent_victim = 0;
        } else if (victim && !is_alive(*victim)) {
            innocent_victim = 0;
            if (!joined.empty()) {
                const auto pick =
                    static_cast<std::size_t>(processes.random(static_cast<std::int32_t>(joined.size())));
                bark(static_cast<std::int32_t>(joined[pick]), "innocent", true);
            }
        }
    }
    if (party_foe != 0) {
        const Actor* foe = find_actor(party_foe);
        if (!foe || !is_alive(*foe)) party_foe = 0;
    }
}

}  // namespace vr
