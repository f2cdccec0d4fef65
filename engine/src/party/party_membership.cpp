// A companion's place in the party (joining, waiting, following, parting), its spoken lines with
// their timers and chances, the placeholders of every companion text, and idle remarks.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "party/actor_state.h"
#include "party/party.h"
#include "usecode/kernel.h"
#include "world/actor.h"
#include "world/process_types.h"
#include "world/world_features.h"
#include "world/world_map.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_save.h"
#include "world/world_screen.h"
#include "world/world_talk.h"

namespace vr {

namespace {

// Compared with the sum of the distances along x and y: 300 and 400 make 700, which is still in
// reach.
constexpr std::int32_t idle_reach = 700;

}  // namespace

// Turns a record index into the live actor. Null for an index out of range or an id that leads to
// no actor, so callers can pass an index unchecked and test the result.
Actor* Party::member_actor_of(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= records.size()) return nullptr;
    Item* item = objects.objects.find(records[static_cast<std::size_t>(index)].actor);
    return item ? item->as_actor() : nullptr;
}

// Refuses a companion already joined, a full party, and the absent or dead; a refusal changes
// nothing.
bool Party::join(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= records.size() || find_joined(index) ||
        joined.size() >= max_joined)
        return false;
    PartyMember& m = records[static_cast<std::size_t>(index)];
    if (m.state == member_state::absent || m.state == member_state::dead) return false;
    joined.push_back(static_cast<std::uint32_t>(index));
    m.state = member_state::following;
    // Must come before joined_before is set: the hook is meant for the first joining, and a
    // companion that parts and returns does not trigger it again.
    if (!m.joined_before && features.leveling) features.leveling->on_companion_joined(m.actor);
    m.joined_before = true;
    m.far_steps = 0;
    m.stuck_count = 0;
    sync_members();
    sync_party_bar();
    return true;
}

// A waiting companion stays in joined; only its state changes, and the place where it stands
// becomes its home.
void Party::wait(std::int32_t index) {
    Actor* a = member_actor_of(index);
    if (!a || !find_joined(index)) return;
    PartyMember& m = records[static_cast<std::size_t>(index)];
    m.state = member_state::waiting;
    m.home_x = a->x;
    m.home_y = a->y;
    m.home_z = a->z;
    m.home_map = a->mapnum;
    // Without this a walk already under way would carry it off the spot just recorded.
    processes.kernel.kill_processes(a->objid, process_type::pathfind);
}

void Party::follow(std::int32_t index) {
    if (find_joined(index)) records[static_cast<std::size_t>(index)].state = member_state::following;
}

// Takes the companion out of the party and makes the place where it stands its home. If it has no
// actor, the record and the party list are still updated.
void Party::part(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= records.size()) return;
    std::erase(joined, static_cast<std::uint32_t>(index));
    PartyMember& m = records[static_cast<std::size_t>(index)];
    m.state = member_state::in_world;
    m.far_steps = 0;
    m.target = 0;
    if (Actor* a = member_actor_of(index)) {
        a->actor_flags &= ~actor_flag::in_combat;
        m.home_x = a->x;
        m.home_y = a->y;
        m.home_z = a->z;
        m.home_map = a->mapnum;
        processes.kernel.kill_processes(a->objid, process_type::pathfind);
        screen.close_item_gump(a->objid);
    }
    sync_members();
    sync_party_bar();
}

// Returns a pointer into the definitions, or null when there are no lines, so a caller never gets
// an empty list to pick from. For a key such as "map:12" the first area that has lines and names
// map 12 wins; otherwise the key is looked up like the rest.
const std::vector<std::string>* Party::bark_lines(std::int32_t index, const std::string& key) const {
    if (index < 0 || static_cast<std::size_t>(index) >= definitions.size()) return nullptr;
    const CompanionDef& def = definitions[static_cast<std::size_t>(index)];
    if (key.starts_with("map:")) {
        const std::int32_t map = std::atoi(key.c_str() + 4);
        for (const AreaBark& area : def.area_barks)
            if (!area.lines.empty() && std::find(area.maps.begin(), area.maps.end(), map) != area.maps.end())
                return &area.lines;
    }
    const auto found = def.barks.find(key);
    return found == def.barks.end() || found->second.empty() ? nullptr : &found->second;
}

// Makes a companion say a random line for the key, if the moment allows. forced skips the timer,
// the chance and the check for other party speech, but the companion must still be on the loaded
// map and free to speak.
void Party::bark(std::int32_t index, const std::string& key, bool forced) {
    const Actor* a = member_actor_of(index);
    if (!a) return;
    PartyMember& m = records[static_cast<std::size_t>(index)];
    if (m.hidden || a->mapnum != world_map.map.map_number || a->grid_cell < 0) return;
    // The "revived" line may be asked for while the actor still counts as dead.
    if (!is_alive(*a) && key != "revived") return;
    const auto tick = static_cast<std::int32_t>(now());
    if (!forced) {
        if (tick < m.bark_due) return;
        // Only a draw of 0 speaks. Theft skips the draw but not the timer above.
        if (key != "theft" && processes.random(world_talk.bark_thinning_chance) != 0) return;
    }
    // While the player talks with one companion the others keep quiet, except to report a fallen
    // ally.
    if (talk.member >= 0 && talk.member != index && key != "ally_down") return;
    const std::vector<std::string>* lines = bark_lines(index, key);
    if (!lines) return;
    if (!forced) {
        const bool party_speaks =
            std::any_of(world_talk.barks.begin(), world_talk.barks.end(),
                        [this](const Bark& b) { return b.objid == avatar_id || is_companion(b.objid); });
        if (party_speaks) return;
    }
    const std::int32_t pick = processes.random(static_cast<std::int32_t>(lines->size()));
    world_talk.item_bark(a->objid, expand_text((*lines)[static_cast<std::size_t>(pick)]));
    // The next unforced line has to wait 450 to 899 ticks. A forced line restarts the wait as
    // well.
    m.bark_due = tick + 450 + processes.random(450);
}

std::string Party::expand_text(std::string text) const {
    // A name may hold a placeholder itself, even its own: the search restarts at the front so that
    // such a name is filled too, and the cap ends a name that would reproduce itself for ever.
    for (int done = 0; done < max_replacements; ++done) {
        const std::size_t open = text.find('{');
        if (open == std::string::npos) break;
        const std::size_t close = text.find('}', open);
        if (close == std::string::npos) break;
        const std::string token = text.substr(open + 1, close - open - 1);
        // An unknown token loses its braces and stays as plain text, so "{abc}" becomes "abc";
        // likewise a name with an unknown id shows the id.
        std::string value = token;
        if (token == "avatar") {
            value = world_save.avatar_name;
        } else if (token.starts_with("name:")) {
            const std::string id = token.substr(5);
            const std::int32_t index = companion_index(id);
            value = index >= 0 ? definitions[static_cast<std::size_t>(index)].name : id;
        }
        text.replace(open, close - open + 1, value);
    }
    return text;
}

// Picks one companion near the Avatar for an idle remark, provided nobody is speaking or in
// conversation.
void Party::idle_step() {
    const std::uint32_t tick = now();
    if (tick < idle_due || world_talk.avatar_stasis || talk.member >= 0 || world_talk.conversation_blocks() ||
        !world_talk.barks.empty() || banter_running())
        return;
    // Set before a speaker is looked for, so a try that finds nobody also costs the full wait of
    // 600 to 1499 ticks and the search is not repeated each tick.
    idle_due = tick + 600 + static_cast<std::uint32_t>(processes.random(900));
    const Item* avatar = objects.objects.avatar_item();
    if (!avatar) return;
    // At most one per record: kept off the heap, as a walking party's steps are.
    std::array<std::int32_t, max_companions> candidates{};
    std::size_t candidate_count = 0;
    for (std::size_t i = 0; i < records.size() && i < max_companions; ++i) {
        const auto index = static_cast<std::int32_t>(i);
        const PartyMember& m = records[i];
        const Actor* a = member_actor_of(index);
        if (!a || m.hidden || !is_alive(*a) || a->grid_cell < 0 || a->mapnum != world_map.map.map_number)
            continue;
        if (std::abs(a->x - avatar->x) + std::abs(a->y - avatar->y) > idle_reach) continue;
        if (m.state == member_state::in_world || m.state == member_state::following || m.state == member_state::waiting)
            candidates[candidate_count++] = index;
    }
    if (candidate_count == 0) return;
    const std::int32_t index =
        candidates[static_cast<std::size_t>(processes.random(static_cast<std::int32_t>(candidate_count)))];
    if (avatar_in_combat()) return;
    const PartyMember& m = records[static_cast<std::size_t>(index)];
    // A companion that has parted uses the waiting lines; the home lines are for those never
    // recruited.
    const char* key = m.state == member_state::following ? "idle"
                      : m.state == member_state::waiting ? "waiting"
                      : m.joined_before                   ? "waiting"
                                                          : "home";
    // Not forced, so the speaker's own timer and the chance in bark can still silence the remark.
    bark(index, key, false);
}

}  // namespace vr
