/*
 * Holds the party's membership state and answers questions about it: who has joined, who counts as
 * an ally, who may walk through whom, and how much health and mana an actor can have. `records`
 * and `definitions` are parallel lists sharing one companion index, and `joined` holds such
 * indices in party order. `members` is the same party as actor ids, rebuilt by `sync_members`, so
 * it must be called after `joined` or a record's state or actor changes. Queries that start from
 * an actor id usually pass through `member_index` and must handle its -1 before indexing either
 * list.
 */
#include "party/party.h"

#include <algorithm>

#include "gamedata/log_line.h"
#include "world/actor.h"
#include "world/feature_of.h"
#include "world/growth_hooks.h"
#include "world/world_features.h"
#include "world/world_processes.h"
#include "world/world_roles.h"
#include "world/world_save.h"

namespace vr {

namespace {

constexpr std::uint16_t last_actor_id = 255;

// Id 0 means no actor, so it is refused here before it could match a record whose actor is still
// unset.
bool actor_id(std::uint16_t id) {
    return id >= 1 && id <= last_actor_id;
}

}  // namespace

Party::Party(const WorldRoles& world)
    : objects(world.objects),
      world_map(world.map),
      motion(world.motion),
      processes(world.processes),
      features(world.features),
      world_save(world.save),
      world_talk(world.talk),
      screen(world.screen),
      settings(world.settings),
      upkeep(world.upkeep) {}

Party* party_of(WorldFeatures& world) {
    return feature_of(world.party);
}

std::uint32_t Party::now() const {
    // Two kernel frames make one tick: frames 100 and 101 both give 50.
    return processes.kernel.frame / 2;
}

const Actor* Party::find_actor(std::uint16_t id) const {
    return actor_of(objects, id);
}

// Absent records are passed over even if they still hold an actor id. A result of 0 or more is
// also used to index `definitions`, so the two lists must keep the same length.
std::int32_t Party::member_index(std::uint16_t actor) const {
    if (!actor_id(actor)) return -1;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].state != member_state::absent && records[i].actor == actor)
            return static_cast<std::int32_t>(i);
    return -1;
}

// Returns the place within `joined`, not the companion index. The negative test matters because
// the cast turns -1 into 4294967295, which must not count as a match.
std::optional<std::size_t> Party::find_joined(std::int32_t index) const {
    const auto at = std::find(joined.begin(), joined.end(), static_cast<std::uint32_t>(index));
    if (index < 0 || at == joined.end()) return std::nullopt;
    return static_cast<std::size_t>(at - joined.begin());
}

bool Party::listed(std::uint16_t id) const {
    return actor_id(id) && std::find(members.begin(), members.end(), id) != members.end();
}

bool Party::in_party(std::uint16_t id) const {
    if (id == avatar_id || listed(id)) return true;
    const std::int32_t index = member_index(id);
    return index >= 0 && find_joined(index).has_value();
}

bool Party::is_unrecruited(std::uint16_t id) const {
    const std::int32_t index = member_index(id);
    return enabled && index >= 0 && !records[static_cast<std::size_t>(index)].joined_before &&
           !find_joined(index);
}

std::uint16_t Party::member_actor(std::int32_t index) const {
    // Only the range is checked, not the state, so an absent companion's record still gives
    // whatever actor it holds.
    if (index < 0 || static_cast<std::size_t>(index) >= records.size()) return 0;
    return records[static_cast<std::size_t>(index)].actor;
}

std::vector<std::uint16_t> Party::active_members() const {
    std::vector<std::uint16_t> out;
    for (std::uint32_t index : joined) {
        if (index >= records.size()) continue;
        const PartyMember& m = records[index];
        // Hidden companions are left out although they remain in `joined`, so this list can be
        // shorter than the party.
        if (m.actor != 0 && !m.hidden && (m.state == member_state::following || m.state == member_state::waiting))
            out.push_back(m.actor);
    }
    return out;
}

std::vector<std::uint16_t> Party::summoned_allies() const {
    std::vector<std::uint16_t> out;
    for (const SummonedAlly& ally : summoned)
        if (ally.actor != 0) out.push_back(ally.actor);
    return out;
}

std::vector<std::string> Party::spell_ids_named(std::string_view name) const {
    std::vector<std::string> out;
    for (const CompanionSpell& spell : spells)
        if (spell.name == name) out.push_back(spell.id);
    return out;
}

std::int32_t Party::max_hp(std::uint16_t actor) const {
    const Actor* a = find_actor(actor);
    if (!a) return 0;
    std::int32_t base = 0;
    if (const std::int32_t index = member_index(actor); index >= 0) {
        const CompanionDef& def = definitions[static_cast<std::size_t>(index)];
        base =
            features.leveling && features.leveling->levelled_stats(actor) ? def.level_stats.hp : def.stats.hp;
    }
    const std::int32_t strength = static_cast<std::int16_t>(a->strength);
    const std::int32_t bonus = features.leveling ? features.leveling->class_hp_bonus(actor) : 0;
    // The larger of the defined hit points and twice the strength, with the class bonus added
    // afterwards. Base 30, strength 20 and bonus 5 give 40 + 5 = 45. An actor with no definition
    // starts from 1.
    return std::max(std::max(base, 1), 2 * strength) + bonus;
}

std::int32_t Party::max_mana(std::uint16_t actor) const {
    const Actor* a = find_actor(actor);
    if (!a) return 0;
    const std::int32_t intelligence = static_cast<std::int16_t>(a->intelligence);
    const std::int32_t index = member_index(actor);
    if (index < 0) return std::max(2 * intelligence, 0);
    const CompanionDef& def = definitions[static_cast<std::size_t>(index)];
    const std::int32_t mana =
        features.leveling && features.leveling->levelled_stats(actor) ? def.level_stats.mana : def.stats.mana;
    // A companion defined without mana stays at 0 however high the intelligence. Otherwise 10
    // defined mana with intelligence 15 gives 30.
    return mana <= 0 ? 0 : std::max(mana, 2 * intelligence);
}

std::string Party::display_name(std::uint16_t actor) const {
    if (actor == avatar_id) return world_save.avatar_name;
    const std::int32_t index = member_index(actor);
    return index < 0 ? std::string() : definitions[static_cast<std::size_t>(index)].name;
}

std::string Party::status_text(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= records.size()) return "not here";
    const PartyMember& m = records[static_cast<std::size_t>(index)];
    const Actor* a = m.state != member_state::absent ? find_actor(m.actor) : nullptr;
    if (!a) return "not here";
    const std::string place =
        "map " + std::to_string(a->mapnum) + " " + std::to_string(a->x) + "," + std::to_string(a->y);
    // The order decides which text wins: a dead companion is reported dead even when also hidden
    // or waiting.
    if (a->actor_flags & actor_flag::dead) return "dead, " + place;
    if (m.hidden) return "hidden";
    if (m.state == member_state::waiting) return "waits, " + place;
    if (m.state == member_state::following) return "in the party";
    return m.joined_before ? "parted, " + place : place;
}

bool Party::step_done(std::string_view step_id) {
    if (!crit_path_tried) {
        // Marked before the attempt, so the path object is built and its two files loaded once, on
        // first use. A file that fails is logged and the other is still tried.
        crit_path_tried = true;
        if (make_crit_path) crit_path = make_crit_path();
        const std::string folder = data_folder.empty() ? "data" : data_folder;
        for (const char* name : {"/critpath.json", "/map_links.json"}) {
            std::string error;
            const std::string path = folder + name;
            if (crit_path && !crit_path->load_file(path, error))
                log_line("party: %s: %s", path.c_str(), error.c_str());
        }
    }
    if (!crit_path || crit_path->step_count() == 0) return false;
    const std::int32_t step = crit_path->find_step(step_id);
    if (step < 0) return false;
    const auto tick = static_cast<std::int32_t>(now());
    // The finished steps are worked out once per tick and reused, so several questions in one tick
    // cost one evaluation. A change made in the world later in that tick shows up from the next
    // one.
    if (done_tick != tick || done_steps.empty()) {
        done_steps = crit_path->settled_done_steps(objects, world_map, processes);
        done_tick = tick;
    }
    return static_cast<std::size_t>(step) < done_steps.size() && done_steps[static_cast<std::size_t>(step)];
}

bool Party::on_side(std::uint16_t id) const {
    return id == avatar_id || is_companion(id) || listed(id) ||
           std::any_of(summoned.begin(), summoned.end(), [id](const SummonedAlly& s) { return s.actor == id; });
}

bool Party::are_allies(std::uint16_t a, std::uint16_t b) const {
    // Without records or members nobody is allied, not even the avatar and a summoned ally. An
    // actor is not its own ally either.
    if ((records.empty() && members.empty()) || a == 0 || b == 0 || a == b) return false;
    return on_side(a) && on_side(b);
}

bool Party::pass_through(std::uint16_t mover, std::uint16_t other) const {
    if (!actor_id(other) || (records.empty() && members.empty()) || mover == other) return false;
    const auto companion = [this](std::uint16_t id) { return is_companion(id) || listed(id); };
    // Only companions may pass through the avatar; the avatar, other companions and, once the
    // avatar is dead, any mover may pass through a companion. Summoned allies get no such right
    // from being on the side.
    if (other == avatar_id) return companion(mover);
    if (!companion(other)) return false;
    const Actor* a = find_actor(avatar_id);
    const bool avatar_dead = a && (a->actor_flags & actor_flag::dead);
    return mover == avatar_id || avatar_dead || companion(mover);
}

void Party::sync_members() {
    members.clear();
    // Keeps the order of `joined`, and drops indices past the records and companions that are
    // absent.
    for (const std::uint32_t index : joined)
        if (index < records.size() && records[index].state != member_state::absent)
            members.push_back(records[index].actor);
}

void Party::fresh_records() {
    // One blank record per definition restores the equal length that index lookups depend on.
    // `joined` is emptied before the sync so that `members` ends up empty too.
    records.assign(definitions.size(), PartyMember{});
    joined.clear();
    sync_members();
}

void Party::reset() {
    fresh_records();
    missiles.clear();
    summoned.clear();
    spawned = false;
    party_foe = 0;
    innocent_victim = 0;
    talk = CompanionTalk{};
    talk_index = -1;
    idle_due = 0;
    // Takes the current tick, not zero, because the kernel's frame count is not reset here.
    start_tick = now();
    last_map = 0;
    recheck_homes = false;
    banter.reset();
}

}  // namespace vr
