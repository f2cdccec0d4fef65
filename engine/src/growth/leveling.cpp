/*
 * Turns kills and finished story steps into XP, levels and stat gains for the Avatar and the
 * companions who follow. Awards go through add_actor_xp, which raises the record and calls
 * level_up until the next threshold is out of reach; level_up grows the stats and gives the Avatar
 * a point for spend_point to use. tick drives the timed work: ageing notes, starting late, paying
 * story steps and showing the prompt. enabled is the player's option and started belongs to the
 * running game; earning XP needs both.
 */
#include "growth/leveling.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>

#include "gamedata/game_copy.h"
#include "gamedata/log_line.h"
#include "gamedata/settings.h"
#include "growth/level_prompt_gump.h"
#include "growth/virtues.h"
#include "party/party.h"
#include "story/crit_path.h"
#include "world/actor.h"
#include "world/feature_of.h"
#include "world/option_registry.h"
#include "world/world_features.h"
#include "world/world_map.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_save.h"
#include "world/world_settings.h"
#include "world/world_talk.h"

namespace vr {

namespace {

constexpr std::int32_t level_sound = 54;
constexpr std::int32_t level_sound_priority = 96;
constexpr std::int32_t level_sound_volume = 128;
// Note lengths count calls of tick made while the game is not paused, not steps of now().
constexpr std::int32_t note_steps = 60;
constexpr std::int32_t level_up_note_steps = 75;
// This and spot_interval count steps of now(), each two kernel frames long, so 30 steps are 60
// frames.
constexpr std::int32_t quest_check_interval = 30;
constexpr std::int32_t spot_interval = 10;
// A kill with no known killer pays only within this reach of the Avatar, on its map.
constexpr std::int64_t unowned_kill_reach = 768;
constexpr std::int32_t calm_reach = 768;
constexpr std::int32_t message_channel = 0;
constexpr std::int32_t message_kind = 3;
constexpr std::size_t message_max = 95;

constexpr std::int64_t i32_max = std::numeric_limits<std::int32_t>::max();

// A sum of two 32-bit values that data may push past the top, held at the int32 maximum.
std::int32_t saturating_add(std::int32_t a, std::int32_t b) {
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(), i32_max));
}

// A stat after a change, held to the 16-bit signed range the actor fields keep.
std::uint16_t stat_plus(std::uint16_t stat, std::int64_t delta) {
    // The stored bits are read as signed before the sum, so 0xFFFF counts as -1 and adding 3 gives
    // 2.
    const std::int64_t value = static_cast<std::int64_t>(static_cast<std::int16_t>(stat)) + delta;
    return static_cast<std::uint16_t>(
        static_cast<std::int16_t>(std::clamp<std::int64_t>(value, -32768, 32767)));
}

bool alive(const Actor* a) {
    return a && !(a->actor_flags & actor_flag::dead);
}

// One-sided: it asks whether a is hostile to b, not the reverse. on_kill passes the victim first.
bool is_enemy(const Actor& a, const Actor& b) {
    return (a.enemy_alignment & b.alignment) != 0;
}

// The callbacks look levelling up at each call and cope with its absence. They hold a reference to
// the features, which must outlive the row.
OptionRow leveling_row(const WorldRoles& roles) {
    WorldFeatures& world = roles.features;
    OptionRow row;
    row.label = "Leveling:";
    row.section = "Game";
    row.kind = 0;
    row.value = [&world] {
        const Leveling* l = leveling_of(world);
        return std::string(l && l->enabled ? "On" : "Off");
    };
    row.change = [&world](std::int32_t) {
        Leveling* l = leveling_of(world);
        if (!l) return;
        store_leveling_option(*l, !l->enabled);
    };
    return row;
}

}  // namespace

void store_leveling_option(Leveling& leveling, bool on) {
    leveling.set_enabled(on);
    Settings& settings = Settings::instance();
    settings.set_string("leveling", on ? "1" : "0");
    settings.save();
}

// growth and magic are handed *this while this object is still being built, so their constructors
// may keep the reference but must not use the object through it.
Leveling::Leveling(WorldObjects& objects, WorldMap& map, WorldProcesses& processes, WorldFeatures& features,
                   WorldSave& world_save, WorldTalk& talk, WorldScreen& screen, WorldSettings& settings)
    : growth(objects, map, processes, features, world_save, talk, screen, *this),
      magic(std::make_unique<CompanionMagic>(objects, processes, features, world_save, talk, *this)),
      objects(objects),
      map(map),
      processes(processes),
      features(features),
      world_save(world_save),
      talk(talk),
      screen(screen),
      settings(settings) {
    // Room for a note over each fighter of a large fight from the start: notes come and go with
    // every blow, and a fight's first blows then ask the heap for nothing.
    float_notes.reserve(16);
}

// Defaulted here, where CritPath is a complete type, because a unique_ptr needs that to delete
// what it owns.
Leveling::~Leveling() = default;

// Level 2 takes 100 XP and each further level doubles the total: 200, 400 and so on to 6400 for
// level 8. Levels above the top use the top's figure, which also bounds the shift.
std::int32_t Leveling::threshold(std::int32_t level) {
    if (level < 2) return 0;
    return 100 << (std::min(level, max_level) - 2);
}

// 450 XP passes 100, 200 and 400 but not 800, so it gives level 4.
std::int32_t Leveling::level_from_xp(std::int32_t xp) {
    std::int32_t level = 1;
    while (level < max_level && xp >= threshold(level + 1)) ++level;
    return level;
}

Actor* Leveling::actor(std::uint16_t id) const {
    return actor_of(objects, id);
}

std::int32_t Leveling::now() const {
    return static_cast<std::int32_t>(processes.kernel.frame / 2);
}

void Leveling::register_options() {
    static bool registered = false;
    register_options_once(registered, {leveling_row});
}

// Switching off closes the prompt but keeps started, the records and the pending points, so
// switching on again resumes where the game left off.
void Leveling::set_enabled(bool on) {
    if (!on) close_prompt();
    enabled = on;
}

// The old state is cleared even with the option off, so nothing carries over from an earlier game.
// started then stays false, and tick can begin levelling later through adopt_old_save.
void Leveling::start() {
    clear();
    if (!enabled) return;
    started = true;
    growth.start();
    records[avatar_id] = LevelRecord{};
    if (Actor* a = actor(avatar_id)) {
        a->strength = 11;
        a->dexterity = 10;
        a->intelligence = 10;
        a->hit_points = 22;
        a->mana = 20;
    }
    // Without its files there is nothing to tell: start-up has named them among the missing ones.
    if (!data_folder.empty())
        log_line("leveling: on (%zu monster shapes, %zu quest steps from %s)", monsters.size(),
                 quest_xp.size(), data_folder.c_str());
}

// Resets what belongs to one game; enabled and the tables read from data files stay. Zeroed check
// times make the quest and calm checks due at once.
void Leveling::clear() {
    started = false;
    pending_points = 0;
    records.clear();
    paid_steps.clear();
    float_notes.clear();
    searched_chests.clear();
    searched_map = 0xFFFF;
    next_quest_check = 0;
    next_calm_check = 0;
    calm = false;
    growth.clear();
    magic->clear();
}

std::int32_t Leveling::level_of(std::uint16_t id) const {
    const auto it = records.find(id);
    return it == records.end() ? 1 : it->second.level;
}

std::int32_t Leveling::xp_of(std::uint16_t id) const {
    const auto it = records.find(id);
    return it == records.end() ? 0 : it->second.xp;
}

// An actor without a record counts as levelled. Only a record marked stats_kept says no, as for a
// companion spawned while the option was off.
bool Leveling::levelled_stats(std::uint16_t id) const {
    if (!started) return false;
    const auto it = records.find(id);
    return it == records.end() || !it->second.stats_kept;
}

// One award can cross several levels: 250 XP from zero passes 100 and 200, so level_up runs twice
// and ends at level 3. At the top level XP still adds up, but the loop no longer runs.
void Leveling::add_actor_xp(std::uint16_t id, std::int32_t amount) {
    if (amount <= 0 || !enabled || !started) return;
    LevelRecord& r = record(id);
    r.xp = saturating_add(r.xp, amount);
    while (record(id).level < max_level && record(id).xp >= threshold(record(id).level + 1)) level_up(id);
}

std::vector<std::uint16_t> Leveling::earning_companions() const {
    std::vector<std::uint16_t> out;
    const Party* party = party_of(features);
    if (!party || !party->enabled) return out;
    for (const std::uint32_t index : party->joined) {
        // joined holds indexes into records; one past the end is skipped instead of read.
        if (index >= party->records.size()) continue;
        const PartyMember& m = party->records[index];
        if (m.state == member_state::following && !m.hidden && alive(actor(m.actor))) out.push_back(m.actor);
    }
    return out;
}

// The amount is not shared out: the Avatar and each earning companion get it in full.
void Leveling::add_xp(std::int32_t amount) {
    if (alive(actor(avatar_id))) add_actor_xp(avatar_id, amount);
    for (const std::uint16_t id : earning_companions()) add_actor_xp(id, amount);
}

// The maxima are taken before and after the stats change, and the current values rise by the
// difference, so wounds remain: 15 of 22 becomes 17 of 24. A maximum that falls takes nothing
// away, and without a party only the three stats change.
void Leveling::grow(Actor& a, std::int32_t str, std::int32_t dex, std::int32_t intel, std::int32_t points) {
    Party* party = party_of(features);
    const std::int32_t old_hp = party ? party->max_hp(a.objid) : 0;
    const std::int32_t old_mana = party ? party->max_mana(a.objid) : 0;
    a.strength = stat_plus(a.strength, str);
    a.dexterity = stat_plus(a.dexterity, dex);
    a.intelligence = stat_plus(a.intelligence, intel);
    if (party) {
        const std::int64_t hp_growth = static_cast<std::int64_t>(party->max_hp(a.objid)) - old_hp;
        const std::int64_t mana_growth = static_cast<std::int64_t>(party->max_mana(a.objid)) - old_mana;
        if (hp_growth > 0) a.hit_points = stat_plus(a.hit_points, hp_growth);
        if (mana_growth > 0) a.mana = stat_plus(a.mana, mana_growth);
    }
    pending_points += points;
}

void Leveling::add_stat(Actor& a, std::int32_t str, std::int32_t dex, std::int32_t intel) {
    grow(a, str, dex, intel, 0);
}

void Leveling::play_level_sound(std::uint16_t id) {
    if (features.sound)
        features.sound->play_sfx(level_sound, level_sound_priority, id, 0, level_sound_volume,
                                 SoundHooks::pitch_normal, 0);
}

void Leveling::level_up(std::uint16_t id) {
    LevelRecord& r = record(id);
    // Raised before the actor is looked up, so the loop in add_actor_xp still ends when the actor
    // cannot be found.
    ++r.level;
    const std::int32_t level = r.level;
    Actor* a = actor(id);
    if (!a) return;
    if (id == avatar_id) {
        // The last argument is the point left to choose. Companions go through add_stat, which
        // passes 0 there, and grow by their definition's fixed gain.
        grow(*a, 1, 1, 1, 1);
    } else if (Party* party = party_of(features); party && party->member_index(id) >= 0) {
        const StatGain& gain =
            party->definitions[static_cast<std::size_t>(party->member_index(id))].level_gain;
        add_stat(*a, gain.str, gain.dex, gain.int_);
    }
    play_level_sound(id);
    float_note(id, "Level up");
    // float_note has just appended this note, so the last element is the one to lengthen.
    float_notes.back().ticks = level_up_note_steps;
    char line[message_max + 1];
    // Text beyond 95 characters is cut, and snprintf still ends it with a zero.
    std::snprintf(line, sizeof line, "%s reached level %d.",
                  display_name(objects, features, world_save, id, true).c_str(), level);
    std::string text = line;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    features.messages.push(message_channel, message_kind, text, id);
    log_line("leveling: %s", text.c_str());
}

bool Leveling::spend_point(std::int32_t stat) {
    Actor* a = actor(avatar_id);
    if (stat < 0 || stat > 2 || pending_points <= 0 || !a) return false;
    // The comparisons serve as amounts, so exactly one stat rises by 1. The point comes off the
    // count only here, after the checks have passed.
    grow(*a, stat == 0, stat == 1, stat == 2, 0);
    --pending_points;
    play_level_sound(avatar_id);
    // The prompt closes or counts down; the feed keeps what the point bought.
    static constexpr const char* stat_names[3] = {"STR", "DEX", "INT"};
    // Read after grow, so the message shows the new value.
    const std::int32_t now = stat == 0 ? a->strength : stat == 1 ? a->dexterity : a->intelligence;
    const std::string text = std::string(stat_names[stat]) + " rises to " + std::to_string(now) + ".";
    features.messages.push(message_channel, message_kind, text, avatar_id);
    log_line("leveling: %s", text.c_str());
    return true;
}

// An amount below 1 gives 0, but a positive one pays at least 1. With percentages 100, 80 and 50,
// a kill worth 50 at level 3 pays a level 5 earner 25, since the gap is 2; wider gaps reuse the
// last entry. A victim of equal or higher level pays in full.
std::int32_t Leveling::level_scaled(std::int32_t amount, std::int32_t lower, std::int32_t higher) const {
    if (amount < 1) return 0;
    std::int64_t percent = 100;
    if (lower < higher && !level_difference_percent.empty()) {
        const std::int64_t gap = static_cast<std::int64_t>(higher) - lower;
        const auto last = static_cast<std::int64_t>(level_difference_percent.size()) - 1;
        percent = level_difference_percent[static_cast<std::size_t>(std::min(gap, last))];
    }
    const std::int64_t scaled = static_cast<std::int64_t>(amount) * percent / 100;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(scaled, 1, i32_max));
}

void Leveling::award_kill_xp(std::int32_t victim_level, std::int32_t kill_xp, std::uint16_t earner) {
    if (kill_xp < 1) return;
    add_actor_xp(earner, level_scaled(kill_xp, victim_level, level_of(earner)));
}

void Leveling::on_kill(std::uint16_t victim_id, std::uint16_t killer) {
    Actor* victim = actor(victim_id);
    const Actor* av = actor(avatar_id);
    const MonsterLevel* entry = nullptr;
    std::optional<LevelVariant> variant;
    if (victim) {
        const auto it = monsters.find(victim->shape);
        if (it != monsters.end()) {
            entry = &it->second;
            variant = entry->variant_for(monster_level(*victim));
        }
    }
    // Told before levelling's own checks, so virtues hear of the kill even with levelling off;
    // both levels are then -1.
    if (Virtues* virtues = virtues_of(features); virtues && virtues->enabled && victim) {
        const bool levelled = enabled && started && variant.has_value();
        virtues->on_kill(victim_id, killer, levelled ? variant->level : -1, levelled ? level_of(avatar_id) : -1);
    }
    if (!enabled || !started) return;
    // kill_paid_bit, set below before the awards, lets a victim pay only once even when its death
    // is reported again.
    if (!victim || !av || victim_id == avatar_id || (victim->ext_flags & kill_paid_bit)) return;
    if (features.in_same_party(avatar_id, victim_id) || !variant || variant->xp <= 0) return;
    if (!is_enemy(*victim, *av)) return;
    if (killer == 0) {
        // Squared distances are compared in 64 bits, which avoids a root and overflow. A victim
        // 600 by 500 away gives 610000, above 768 squared, which is 589824, so it pays nothing.
        const std::int64_t dx = static_cast<std::int64_t>(victim->x) - av->x;
        const std::int64_t dy = static_cast<std::int64_t>(victim->y) - av->y;
        if (victim->mapnum != av->mapnum || dx * dx + dy * dy > unowned_kill_reach * unowned_kill_reach)
            return;
    } else if (killer != avatar_id && !features.in_same_party(avatar_id, killer)) {
        return;
    }
    victim->ext_flags |= kill_paid_bit;
    if (alive(av)) award_kill_xp(variant->level, variant->xp, avatar_id);
    // Worked out after the Avatar's own award, so a level gained from this kill already counts in
    // the scaling. add_xp hands the bonus to the companions as well.
    if (features.stages && alive(av)) {
        const std::int32_t bonus =
            features.stages->frontier_share(level_scaled(variant->xp, variant->level, level_of(avatar_id)));
        if (bonus > 0) add_xp(bonus);
    }
    // Each companion's award is scaled by that companion's own level, and it is paid even when the
    // Avatar is dead.
    for (const std::uint16_t id : earning_companions()) award_kill_xp(variant->level, variant->xp, id);
}

// Uses the level for the map, not one stored on a particular monster, and applies no scaling for
// the earner's level.
std::int32_t Leveling::monster_xp_on_map(std::uint16_t shape, std::uint32_t map) const {
    if (!active()) return 0;
    const auto it = monsters.find(shape);
    if (it == monsters.end()) return 0;
    const std::optional<LevelVariant> variant = it->second.variant_for(it->second.level_on_map(map));
    return variant ? variant->xp : 0;
}

void Leveling::pay_quest_steps() {
    // Without quest XP there is nothing to pay, and the story's files are not read at all.
    if (quest_xp.empty() || !load_story_steps()) return;
    const std::vector<bool> done = story_path->settled_done_steps(objects, map, processes);
    const std::size_t n = std::min(done.size(), story_path->steps.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (!done[i]) continue;
        const std::string& id = story_path->steps[i].id;
        // The insert is both the test and the mark. It comes before the XP lookup, so a step
        // without XP is marked too and is not looked at again.
        if (!paid_steps.insert(id).second) continue;
        const auto xp = quest_xp.find(id);
        if (xp != quest_xp.end() && xp->second > 0) add_xp(xp->second);
    }
}

// With the option off in a started game, stats_kept is set, so on_companion_joined may later raise
// the level but leaves the stats alone. With neither flag on, no record is made.
void Leveling::on_companion_spawned(std::uint16_t id) {
    if (enabled)
        records[id] = LevelRecord{};
    else if (started)
        records[id] = LevelRecord{1, 0, true};
}

void Leveling::on_companion_joined(std::uint16_t id) {
    if (!enabled || !started) return;
    LevelRecord& r = record(id);
    const auto avatar_record = records.find(avatar_id);
    // One level below the Avatar, held to 1 to 5: an Avatar at 4 gives 3, one at 8 gives 5. A
    // companion already that high is not changed.
    const std::int32_t target =
        std::clamp(avatar_record == records.end() ? 0 : avatar_record->second.level - 1, 1, 5);
    if (r.level >= target) return;
    const std::int32_t old_level = r.level;
    r.level = target;
    // XP must not lie below the new level's threshold, so a companion raised to 3 has at least
    // 200; more than that is kept.
    r.xp = std::max(r.xp, threshold(target));
    if (r.stats_kept) return;
    Actor* a = actor(id);
    Party* party = party_of(features);
    const std::int32_t index = party ? party->member_index(id) : -1;
    if (!a || index < 0) return;
    const StatGain& gain = party->definitions[static_cast<std::size_t>(index)].level_gain;
    // The missed levels are paid in one go, without level_up's sound and messages. Going from 1 to
    // 3 with a strength gain of 2 adds 4.
    const std::int64_t levels = target - old_level;
    add_stat(*a, static_cast<std::int32_t>(std::clamp<std::int64_t>(levels * gain.str, -32768, 32767)),
             static_cast<std::int32_t>(std::clamp<std::int64_t>(levels * gain.dex, -32768, 32767)),
             static_cast<std::int32_t>(std::clamp<std::int64_t>(levels * gain.int_, -32768, 32767)));
}

// An actor has one note at a time. The new one goes to the end of the list, which level_up relies
// on.
void Leveling::float_note(std::uint16_t id, const std::string& text) {
    std::erase_if(float_notes, [id](const FloatNote& n) { return n.actor == id; });
    float_notes.push_back({id, text, note_steps});
}

bool Leveling::is_calm() const {
    const Actor* av = actor(avatar_id);
    if (!alive(av) || world_save.game_over || talk.avatar_stasis || talk.conversation_blocks()) return false;
    if (av->actor_flags & actor_flag::in_combat) return false;
    if (features.turn_combat && features.turn_combat->fight_running()) return false;
    auto near = objects.search_lists.lend();
    objects.area_search(av->x, av->y, calm_reach, false, *near);
    for (const std::uint16_t id : *near) {
        if (id == avatar_id) continue;
        const Actor* a = actor(id);
        // Only an actor with in_combat set and dead clear passes. It then breaks the calm if it is
        // outside the party and its target is the Avatar or a party member.
        if (!a || (a->actor_flags & (actor_flag::in_combat | actor_flag::dead)) != actor_flag::in_combat)
            continue;
        if (a->target == 0 || (a->target != avatar_id && !features.in_same_party(avatar_id, a->target)))
            continue;
        if (!features.in_same_party(avatar_id, id)) return false;
    }
    return true;
}

void Leveling::tick() {
    if (processes.kernel.pause_count > 0) return;
    // Notes come only from levelling; a world that never switched it on keeps what was put there.
    if (enabled || started) {
        for (FloatNote& n : float_notes) --n.ticks;
        std::erase_if(float_notes, [](const FloatNote& n) { return n.ticks < 1; });
    }
    if (!enabled) return;
    // A game begun without levelling waits until it has started, then takes the story's level.
    if (!started) {
        // Waits until start-up is done, unless the opening is skipped.
        if (map.startup_done == 0 && !settings.skip_opening) return;
        adopt_old_save();
    }
    const std::int32_t t = now();
    if (t >= next_quest_check) {
        next_quest_check = t + quest_check_interval;
        pay_quest_steps();
    }
    if (t % spot_interval == 0) spot_traps();
    growth.tick();
    if (companion_magic_on) magic->tick();
    // Comes last, so a point gained earlier in this tick can bring the prompt up at once.
    open_prompt();
}

// The pointer is borrowed, as magic keeps ownership. Callers must expect null whenever levelling,
// the magic option or the magic data is not in place.
CompanionMagicHooks* Leveling::companion_magic() const {
    return active() && companion_magic_on && magic->loaded ? magic.get() : nullptr;
}

Leveling* leveling_of(WorldFeatures& world) {
    return feature_of(world.leveling);
}

}  // namespace vr
