// The companions' banter in play: noticing the Avatar at a banter point, choosing a pair of present
// companions and one of their exchanges, and speaking its lines in turn as barks.
#include "party/banter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "gamedata/log_line.h"
#include "party/party.h"
#include "usecode/kernel.h"
#include "world/actor.h"
#include "world/combat_hooks.h"
#include "world/growth_hooks.h"
#include "world/world_features.h"
#include "world/world_map.h"
#include "world/world_processes.h"
#include "world/world_save.h"
#include "world/world_talk.h"

namespace vr {

namespace {

// World steps between two looks for a banter point.
constexpr std::uint32_t check_interval = 10;
// World steps between one speaker's bark going and the next line.
constexpr std::uint32_t line_gap = 6;
// The companions' idle chatter keeps quiet this long after each line.
constexpr std::uint32_t idle_quiet = 600;
// How far from the Avatar a companion still takes part, by |dx| + |dy|.
constexpr std::int32_t present_reach = 640;
// The limit counts both up and down from the point: a height difference of 96 still fires it, 97
// does not.
constexpr std::int32_t point_height = 96;

// Replaces each mark in turn. The search resumes behind the inserted name, so a name that itself
// holds the mark is not expanded again and the loop ends. In "Hail, {avatar}!" with "Ann" the mark
// is at 6 and the search goes on at 9.
std::string with_avatar_name(std::string text, const std::string& name) {
    static constexpr std::string_view mark = "{avatar}";
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + name.size()))
        text.replace(at, mark.size(), name);
    return text;
}

}  // namespace

// The clock of all banter timers: two kernel frames make one world step, so frames 200 and 201
// both read as step 100.
std::uint32_t Banter::now() const {
    return processes.kernel.frame / 2;
}

// Without the leveling feature this is false, so no banter starts then. run_exchange asks it too,
// and ends a running exchange on false.
bool Banter::calm() const {
    return processes.kernel.pause_count == 0 && features.leveling && features.leveling->is_calm() &&
           party.talk.member < 0 && !world_talk.ask_menu;
}

// Every listed step must be done and none of the excluded ones; an empty list sets no condition.
// An exchange heard to its end is out, whatever its steps say.
bool Banter::ready(const BanterExchange& exchange) {
    if (done.contains(exchange.id)) return false;
    for (const std::string& step : exchange.step_done)
        if (!party.step_done(step)) return false;
    for (const std::string& step : exchange.step_not_done)
        if (party.step_done(step)) return false;
    return true;
}

// The results index party.records and are compared with the results of companion_index, so records
// and definitions must keep the same numbering.
std::vector<std::int32_t> Banter::present_companions() const {
    std::vector<std::int32_t> out;
    const Actor* avatar = actor_of(objects, avatar_id);
    if (!avatar) return out;
    for (const std::uint32_t index : party.joined) {
        if (index >= party.records.size()) continue;
        const PartyMember& m = party.records[index];
        const Actor* a = actor_of(objects, m.actor);
        if (!a || m.hidden || m.state != member_state::following) continue;
        if (a->actor_flags & (actor_flag::dead | actor_flag::in_combat)) continue;
        if (a->grid_cell < 0 || a->mapnum != avatar->mapnum) continue;
        // The sum makes the reach a diamond, not a circle: 400 across and 240 along gives 640 and
        // still counts.
        if (std::abs(a->x - avatar->x) + std::abs(a->y - avatar->y) > present_reach) continue;
        out.push_back(static_cast<std::int32_t>(index));
    }
    return out;
}

// An id that is not in the companion table gives index -1 and counts as absent.
bool Banter::speaker_present(const std::string& companion) const {
    const std::int32_t index = party.companion_index(companion);
    if (index < 0) return false;
    for (const std::int32_t present : present_companions())
        if (present == index) return true;
    return false;
}

std::size_t Banter::fresh_count(const BanterPair& pair) {
    std::size_t n = 0;
    for (const BanterExchange& e : pair.exchanges)
        if (ready(e)) ++n;
    return n;
}

// Counts what was heard whether or not its steps still allow it; try_start ranks the pairs by this
// number.
std::size_t Banter::done_count(const BanterPair& pair) const {
    std::size_t n = 0;
    for (const BanterExchange& e : pair.exchanges)
        if (done.contains(e.id)) ++n;
    return n;
}

// A running exchange is driven on every step, while the search for a point runs only once per
// check_interval.
void Banter::tick() {
    if (!party.enabled || !party.spawned || pairs.empty() || points.empty()) return;
    if (current) {
        run_exchange();
        return;
    }
    const std::uint32_t t = now();
    if (t < check_due) return;
    check_due = t + check_interval;
    const Actor* avatar = actor_of(objects, avatar_id);
    if (!avatar) return;
    const auto here = static_cast<std::int32_t>(world_map.map.map_number);
    const auto paired = static_cast<std::int32_t>(paired_map(world_map.map.map_number));
    for (std::size_t i = 0; i < points.size(); ++i) {
        const BanterPoint& p = points[i];
        if (p.map != here && p.map != paired) continue;
        const double dx = static_cast<double>(avatar->x) - p.x, dy = static_cast<double>(avatar->y) - p.y;
        // The distance is round on the ground and the height is tested apart. Doubles and the
        // 64-bit difference keep extreme coordinates from the file from overflowing.
        if (std::hypot(dx, dy) > p.r || std::abs(static_cast<std::int64_t>(avatar->z) - p.z) > point_height) continue;
        const auto cooling = cooldowns.find(p.id);
        // A point still cooling is passed over, not final, so another point that overlaps it can
        // be tried.
        if (cooling != cooldowns.end() && t < cooling->second) continue;
        // The first fitting point in file order gets the only try of this look, even when
        // try_start finds nobody to talk.
        try_start(i);
        return;
    }
}

// A return before the cooldown is written leaves the point ready for the next look, ten steps
// later; after that write the point is spent, whether or not anyone speaks.
void Banter::try_start(std::size_t point) {
    if (!calm()) return;
    for (const Bark& bark : world_talk.barks)
        if (bark.objid == avatar_id || party.member_index(bark.objid) >= 0) return;
    if (present_companions().size() < 2) return;
    std::vector<std::int32_t> fresh, repeat;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const BanterPair& pair = pairs[i];
        if (party.companion_index(pair.first) < 0 || party.companion_index(pair.second) < 0) continue;
        if (!speaker_present(pair.first) || !speaker_present(pair.second)) continue;
        // A pair offers its repeat exchange only while none of its own exchanges is ready.
        if (fresh_count(pair) > 0)
            fresh.push_back(static_cast<std::int32_t>(i));
        else if (!pair.repeat.lines.empty())
            repeat.push_back(static_cast<std::int32_t>(i));
    }
    if (fresh.empty() && repeat.empty()) return;
    // Fired at step 1000, the point is quiet until step 10000, when it may fire again.
    cooldowns[points[point].id] = now() + point_cooldown;
    if (fresh.empty()) {
        if (processes.random(3) != 0) return;  // the point fired, but nobody felt like talking
        const std::int32_t pick =
            repeat[static_cast<std::size_t>(processes.random(static_cast<std::int32_t>(repeat.size())))];
        log_start(pick, pairs[static_cast<std::size_t>(pick)].repeat);
        return;
    }
    // The pairs that have talked least go first.
    std::size_t fewest = SIZE_MAX;
    // With done counts 2, 0 and 0 the fewest is 0, and the draw is between the last two pairs.
    for (const std::int32_t i : fresh) fewest = std::min(fewest, done_count(pairs[static_cast<std::size_t>(i)]));
    std::vector<std::int32_t> least;
    for (const std::int32_t i : fresh)
        if (done_count(pairs[static_cast<std::size_t>(i)]) == fewest) least.push_back(i);
    const std::int32_t pick =
        least[static_cast<std::size_t>(processes.random(static_cast<std::int32_t>(least.size())))];
    // The first ready exchange in file order is taken, so the order in the file is the order of
    // telling.
    for (const BanterExchange& e : pairs[static_cast<std::size_t>(pick)].exchanges) {
        if (!ready(e)) continue;
        log_start(pick, e);
        return;
    }
}

// Keeps a copy of the exchange, so the talk does not depend on the pair list staying in place. The
// first line is due at once and is spoken by the next tick.
void Banter::log_start(std::int32_t pair, const BanterExchange& exchange) {
    current = exchange;
    pair_index = pair;
    next_line = 0;
    last_speaker = 0;
    line_due = now();
    log_line("banter: %s", exchange.id.c_str());
}

// The dead flag is masked in as well, so a dead actor whose combat flag is still set does not hold
// the talk.
bool Banter::fight_on() const {
    if (features.turn_combat && features.turn_combat->fight_running()) return true;
    const auto fighting = [&](std::uint16_t id) {
        const Actor* a = actor_of(objects, id);
        return a && (a->actor_flags & (actor_flag::in_combat | actor_flag::dead)) == actor_flag::in_combat;
    };
    if (fighting(avatar_id)) return true;
    for (const std::uint32_t index : party.joined)
        if (index < party.records.size() && fighting(party.records[index].actor)) return true;
    return false;
}

void Banter::run_exchange() {
    if (!current) return;
    // A fight that breaks in holds the exchange: once it is over, and both are still there, the
    // talk goes on where it was, rather than losing its later lines to the point's long cooldown.
    if (fight_on()) {
        // Moved on in each step of the fight, so the talk resumes six steps after its end.
        line_due = now() + line_gap;
        return;
    }
    // An exchange stopped before its last line is not in done and can be chosen again.
    if (!calm()) return stop();
    const BanterPair* pair = pair_index >= 0 && static_cast<std::size_t>(pair_index) < pairs.size()
                                 ? &pairs[static_cast<std::size_t>(pair_index)]
                                 : nullptr;
    if (!pair || !speaker_present(pair->first) || !speaker_present(pair->second)) return stop();
    const std::uint32_t t = now();
    if (last_speaker != 0)
        for (const Bark& bark : world_talk.barks)
            if (bark.objid == last_speaker) {
                // While the last speaker's bark is up the due step keeps moving: last seen at step
                // 500, the next line comes at 506.
                line_due = t + line_gap;
                return;
            }
    if (t < line_due) return;
    // Reached once the last bark has gone and the gap has passed; until then the exchange still
    // counts as running.
    if (next_line >= current->lines.size()) return stop();
    const BanterLine& line = current->lines[next_line];
    const std::int32_t speaker = party.companion_index(line.speaker);
    if (speaker < 0 || static_cast<std::size_t>(speaker) >= party.records.size()) return stop();
    const std::uint16_t actor = party.records[static_cast<std::size_t>(speaker)].actor;
    world_talk.item_bark(actor, with_avatar_name(line.text, world_save.avatar_name));
    last_speaker = actor;
    // The maximum keeps a longer quiet that was already set.
    party.idle_due = std::max(party.idle_due, t + idle_quiet);
    ++next_line;
    // Recorded as the last line is spoken, not when the talk is stopped. A repeat exchange never
    // enters the set, so it can come again.
    if (next_line == current->lines.size() && !current->repeatable) done.insert(current->id);
}

void Banter::stop() {
    current.reset();
    pair_index = -1;
    next_line = 0;
    last_speaker = 0;
}

// With check_due at 0 the next tick without an exchange looks for a point at once, whatever the
// clock reads.
void Banter::reset() {
    done.clear();
    cooldowns.clear();
    stop();
    line_due = 0;
    check_due = 0;
}

}  // namespace vr
