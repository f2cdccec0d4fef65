// Levels set directly: a game begun without levelling adopted at the story's level, the story jump's
// level, and the level steps and stat rebuilds of the debug tools.
#include <algorithm>
#include <cstdint>

#include "gamedata/log_line.h"
#include "growth/level_prompt_gump.h"
#include "growth/leveling.h"
#include "party/party.h"
#include "story/crit_path.h"
#include "world/actor.h"

namespace vr {

namespace {

// Sets levels and their stats directly instead of letting XP build them up. adopt_old_save and
// level_for_story both start the records, enter the story steps already done as paid and prime the
// quest stats; the first leaves the stats alone, while the second goes through set_level and
// rebuilds them. set_level either writes the stats that stats_for_level computes or moves the
// present ones by the levels between old and new.
constexpr std::int32_t top_level_xp_cap = 1073741824;

// A stat held to the 16-bit range the actor fields keep, and to at least `floor`.
std::uint16_t stat_value(std::int64_t value, std::int64_t floor = -32768) {
    // Clamped first so that the casts lose nothing. A negative stat is stored as its 16-bit
    // pattern, -5 as 65531, and set_level casts it back to signed before adding to it.
    return static_cast<std::uint16_t>(static_cast<std::int16_t>(std::clamp<std::int64_t>(value, floor, 32767)));
}

// The stat that the extra point of a level goes to: STR, DEX, INT in turn from level 2.
std::int32_t extra_point_stat(std::int32_t level) {
    // Levels 2, 3, 4, 5 give 0, 1, 2, 0. The level must be at least 2, since 1 would give the
    // index -1.
    return (level - 2) % 3;
}

}  // namespace

// The highest level among the entries whose step is done, whatever their order; 1 when no entry is
// done or the steps cannot be loaded.
std::int32_t Leveling::story_level() {
    if (!load_story_steps()) return 1;
    const std::vector<bool> done = story_path->settled_done_steps(objects, map, processes);
    std::int32_t level = 1;
    for (const OldSaveLevel& entry : old_save_levels) {
        const std::int32_t index = story_path->find_step(entry.step);
        // A step the path does not know has a negative index and is passed over.
        if (index >= 0 && static_cast<std::size_t>(index) < done.size() && done[static_cast<std::size_t>(index)])
            level = std::max(level, entry.level);
    }
    return level;
}

void Leveling::adopt_old_save() {
    started = true;
    const std::int32_t level = story_level();
    // The XP starts exactly at the level's threshold, with no progress toward the next one.
    const std::int32_t xp = threshold(level);
    records[avatar_id] = LevelRecord{level, xp, true};
    if (const Party* party = party_of(features)) {
        for (std::size_t i = 0; i < party->definitions.size() && i < party->records.size(); ++i) {
            const PartyMember& m = party->records[i];
            if (m.state == member_state::absent) continue;
            // Someone who joined at any time gets the story's level, even if not in the party now;
            // one who is present but never joined starts at level 1 with 0 XP.
            const bool joined = m.joined_before || party->find_joined(static_cast<std::int32_t>(i)).has_value();
            records[m.actor] = joined ? LevelRecord{level, xp, true} : LevelRecord{1, 0, true};
        }
    }
    if (load_story_steps()) {
        const std::vector<bool> done = story_path->settled_done_steps(objects, map, processes);
        // Entered as paid without giving any XP, since the story level already stands for these
        // steps.
        for (std::size_t i = 0; i < done.size() && i < story_path->steps.size(); ++i)
            if (done[i]) paid_steps.insert(story_path->steps[i].id);
    }
    growth.prime_quest_stats();
    log_line("leveling: an older game: level %d from the story so far, stats kept", level);
}

void Leveling::level_for_story(std::int32_t level, std::int32_t xp) {
    // Clears even when levelling is off, so no earlier records survive the jump.
    clear();
    if (!enabled) return;
    started = true;
    if (load_story_steps()) {
        const std::vector<bool> done = story_path->settled_done_steps(objects, map, processes);
        for (std::size_t i = 0; i < done.size() && i < story_path->steps.size(); ++i)
            if (done[i]) paid_steps.insert(story_path->steps[i].id);
    }
    growth.prime_quest_stats();
    // set_level reads the old level from the record, so a fresh one is put in place first.
    records[avatar_id] = LevelRecord{1, 0, false};
    set_level(avatar_id, level, true, xp);
    log_line("leveling: put at level %d (%d XP) for a point of the story; %zu steps paid", level,
             xp_of(avatar_id), paid_steps.size());
}

// The avatar's stats are a formula: level 5 has extra points for levels 2 to 5, two in STR and one
// each in DEX and INT, giving 17, 15 and 15. Companions use their definition's base and gain.
// Anyone else returns false with the outputs untouched.
bool Leveling::stats_for_level(std::uint16_t id, std::int32_t level, std::int32_t& str, std::int32_t& dex,
                               std::int32_t& intel) const {
    const std::int32_t l = clamp_level(level);
    if (id == avatar_id) {
        std::int32_t extra[3] = {0, 0, 0};
        for (std::int32_t k = 2; k <= l; ++k) ++extra[extra_point_stat(k)];
        str = l + 10 + extra[0];
        dex = l + 9 + extra[1];
        intel = l + 9 + extra[2];
        return true;
    }
    const Party* party = party_of(features);
    const std::int32_t index = party ? party->member_index(id) : -1;
    if (index < 0) return false;
    const CompanionDef& def = party->definitions[static_cast<std::size_t>(index)];
    // Level 1 is the plain base: base 14 with gain 2 gives 20 at level 4. The sum is made in 64
    // bits because both numbers come from definitions.
    auto at = [&](std::int32_t base, std::int32_t gain) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(
            static_cast<std::int64_t>(base) + static_cast<std::int64_t>(l - 1) * gain, INT32_MIN, INT32_MAX));
    };
    str = at(def.level_stats.str, def.level_gain.str);
    dex = at(def.level_stats.dex, def.level_gain.dex);
    intel = at(def.level_stats.int_, def.level_gain.int_);
    return true;
}

// A negative xp means the start of the level. The record is written even when the actor does not
// exist; the stats, hit points and mana need one.
void Leveling::set_level(std::uint16_t id, std::int32_t level, bool rebuild, std::int32_t xp) {
    if (enabled) started = true;
    LevelRecord& r = record(id);
    // Read before r.level is overwritten, because the stepping loops below need both ends.
    const std::int32_t old_level = r.level;
    const std::int32_t l = clamp_level(level);
    r.level = l;
    if (xp < 0) {
        r.xp = threshold(l);
    } else {
        // Up to level 7 the XP stops one short of the next threshold, so it cannot belong to a
        // higher level than the record says.
        const std::int32_t cap = level <= 7 ? threshold(l + 1) - 1 : top_level_xp_cap;
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // does not allow.
        r.xp = std::clamp(xp, threshold(l), std::max(cap, threshold(l)));
    }
    Actor* a = actor(id);
    if (!a) return;
    Party* party = party_of(features);
    const std::int32_t index = party ? party->member_index(id) : -1;
    std::int32_t str = 0, dex = 0, intel = 0;
    if (rebuild && (id == avatar_id || index >= 0) && stats_for_level(id, l, str, dex, intel)) {
        a->strength = stat_value(str);
        a->dexterity = stat_value(dex);
        a->intelligence = stat_value(intel);
        r.stats_kept = false;
        // Points waiting to be spent are dropped, because the rebuilt stats already include the
        // extra point of each level.
        if (id == avatar_id) pending_points = 0;
    } else {
        // Without a rebuild the present stats are moved by a difference, so points gained in other
        // ways stay in them.
        std::int64_t delta[3] = {0, 0, 0};
        std::int64_t step[3] = {0, 0, 0};
        if (id == avatar_id) {
            step[0] = step[1] = step[2] = 1;
            // Unspent points are dealt out in turn: 4 of them give STR 2, DEX 1 and INT 1.
            for (std::int32_t p = 0; p < pending_points; ++p) ++delta[p % 3];
            pending_points = 0;
        } else if (index >= 0) {
            const StatGain& gain = party->definitions[static_cast<std::size_t>(index)].level_gain;
            step[0] = gain.str;
            step[1] = gain.dex;
            step[2] = gain.int_;
        }
        // From level 3 to 5 the avatar gains 2 in each stat, plus INT for level 4 and STR for
        // level 5. The loop below takes the same points off on the way down; with equal levels
        // neither runs.
        for (std::int32_t k = old_level + 1; k <= l; ++k) {
            for (int s = 0; s < 3; ++s) delta[s] += step[s];
            if (id == avatar_id) ++delta[extra_point_stat(k)];
        }
        for (std::int32_t k = old_level; k > l; --k) {
            for (int s = 0; s < 3; ++s) delta[s] -= step[s];
            if (id == avatar_id) --delta[extra_point_stat(k)];
        }
        a->strength = stat_value(static_cast<std::int16_t>(a->strength) + delta[0], 1);
        a->dexterity = stat_value(static_cast<std::int16_t>(a->dexterity) + delta[1], 1);
        a->intelligence = stat_value(static_cast<std::int16_t>(a->intelligence) + delta[2], 1);
    }
    if (party) {
        // Comes after the stats and level are written, so the maxima are asked for in the new
        // state.
        a->hit_points = stat_value(party->max_hp(id));
        a->mana = stat_value(party->max_mana(id));
    }
    if (id == avatar_id) close_prompt();
}

}  // namespace vr
