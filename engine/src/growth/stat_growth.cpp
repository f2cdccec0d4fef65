// Stat growth's shared rules: the stat names, the lookups over its records, the texts with their
// placeholders and the announcement that every way of growth shares.
#include "growth/stat_growth.h"

#include <cctype>
#include <cstdio>

#include "gamedata/log_line.h"
#include "growth/leveling.h"
#include "story/crit_path.h"
#include "world/actor.h"
#include "world/message_feed.h"
#include "world/world_features.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_save.h"

namespace vr {

namespace {

// Answers questions about stat numbers and growth records, fills text templates, and carries out a
// stat rise in two steps: raise hands the amount to levelling, then announce_rise reports it. That
// order matters, since the announcement reads the actor's current value as the new one. Texts are
// looked up by key, the world step from now chooses among the variants, and placeholders are then
// replaced; an unknown key gives an empty string. Story steps are loaded on first need and kept
// for later calls.
constexpr std::int32_t rise_sound = 54;
constexpr std::int32_t rise_priority = 96;
constexpr std::int32_t rise_volume = 128;
constexpr std::int32_t message_channel = 0;
constexpr std::int32_t message_kind = 3;

// Replaces every occurrence, searching on after each inserted text.
void replace_all(std::string& text, std::string_view key, const std::string& value) {
    // Going on from at + value.size() keeps a value that contains the key itself from being
    // replaced again without end. With the key found at 4 and a value of two characters, the next
    // search starts at 6.
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
}

// The text of a list at the world step, so that texts asked for in one step agree.
std::string pick(const std::vector<std::string>* texts, std::uint32_t step) {
    // An empty list has to leave here, because the modulo below would divide by zero.
    if (!texts || texts->empty()) return {};
    // With three texts, step 7 picks index 1 and step 8 picks index 2.
    return (*texts)[step % texts->size()];
}

}  // namespace

// The match is exact and in lower case, so "STR" gives -1. The data readers test for a negative
// result to refuse, skip or replace a stat.
std::int32_t parse_stat(std::string_view text) {
    if (text == "str") return 0;
    if (text == "dex") return 1;
    if (text == "int") return 2;
    return -1;
}

const char* stat_abbrev(std::int32_t stat) {
    static constexpr const char* names[] = {"STR", "DEX", "INT"};
    // The range is tested before indexing, so the -1 of parse_stat gives "?" instead of a read
    // outside the array.
    return stat >= 0 && stat <= 2 ? names[stat] : "?";
}

const char* stat_name(std::int32_t stat) {
    static constexpr const char* names[] = {"Strength", "Dexterity", "Intelligence"};
    return stat >= 0 && stat <= 2 ? names[stat] : "?";
}

std::int32_t actor_stat(const Actor& a, std::int32_t stat) {
    switch (stat) {
        // The casts make the value a signed 16-bit number: a bit pattern of 0xFFFF comes out as
        // -1, not 65535.
        case 0: return static_cast<std::int16_t>(a.strength);
        case 1: return static_cast<std::int16_t>(a.dexterity);
        case 2: return static_cast<std::int16_t>(a.intelligence);
        default: return 0;
    }
}

StatGrowth::StatGrowth(WorldObjects& objects, WorldMap& map, WorldProcesses& processes,
                       WorldFeatures& features, WorldSave& world_save, WorldTalk& talk, WorldScreen& screen,
                       Leveling& leveling)
    : objects(objects),
      map(map),
      processes(processes),
      features(features),
      world_save(world_save),
      talk(talk),
      screen(screen),
      leveling(leveling) {}

// Defined here because destroying the unique_ptr needs the full CritPath type, which the header
// only declares.
StatGrowth::~StatGrowth() = default;

Actor* StatGrowth::actor(std::uint16_t id) const {
    return actor_of(objects, id);
}

bool StatGrowth::running() const {
    return leveling.enabled && leveling.started;
}

std::uint32_t StatGrowth::now() const {
    // Two frames make one step, so frames 100 and 101 both give 50 and pick the same text.
    return static_cast<std::uint32_t>(processes.kernel.frame / 2);
}

const CritPath* StatGrowth::story_steps() {
    if (!critpath_tried) {
        // Set before the load, so that a failed one is neither repeated nor logged again by later
        // calls.
        critpath_tried = true;
        critpath = std::make_unique<CritPath>();
        const std::string path =
            (leveling.data_folder.empty() ? std::string("data") : leveling.data_folder) + "/critpath.json";
        std::string error;
        if (!critpath->load_file(path, error))
            log_line("stat growth: %s: %s", path.c_str(), error.c_str());
    }
    // The object stays in place after a failed load, so whether it holds steps decides the result,
    // not the pointer alone.
    return critpath && !critpath->steps.empty() ? critpath.get() : nullptr;
}

std::vector<bool> StatGrowth::settled_steps() {
    const CritPath* path = story_steps();
    if (!path) return {};
    return path->settled_done_steps(objects, map, processes);
}

// The item's quality carries the record's index: 23042 leads to items[2]. The pointer returned
// goes into items and is good until that list changes.
const GrowthItem* StatGrowth::item_record_for(std::uint16_t id) const {
    const Item* item = objects.objects.find(id);
    if (!item || (item->shape != tome_shape && item->shape != elixir_shape)) return nullptr;
    if (item->quality < item_quality_base) return nullptr;
    const std::size_t index = item->quality - item_quality_base;
    // Comparing shapes turns away an item whose number now falls on a record of the other kind,
    // such as a tome's mark on an elixir.
    if (index >= items.size() || items[index].shape != item->shape) return nullptr;
    return &items[index];
}

const Trainer* StatGrowth::find_trainer(std::uint16_t id) const {
    for (const Trainer& t : trainers)
        if (t.npc == id) return &t;
    return nullptr;
}

std::string StatGrowth::word(const std::string& key, std::uint16_t who, const std::string& thing,
                             std::int32_t stat, std::int32_t n) const {
    const auto it = words.find(key);
    std::string text = pick(it == words.end() ? nullptr : &it->second, now());
    if (text.empty()) return text;
    replace_all(text, "{who}", who ? display_name(objects, features, world_save, who, false) : std::string());
    replace_all(text, "{avatar}", world_save.avatar_name);
    replace_all(text, "{thing}", thing);
    // Callers pass -1 when no stat is concerned; the stat placeholders then stay as written.
    if (stat >= 0) {
        replace_all(text, "{stat}", stat_abbrev(stat));
        replace_all(text, "{Stat}", stat_name(stat));
    }
    replace_all(text, "{n}", std::to_string(n));
    return text;
}

// Works as word does, but takes its templates from the trainer's own lines and a name already made
// by the caller.
std::string StatGrowth::trainer_line(const Trainer& trainer, const std::string& key, const std::string& who,
                                     std::int32_t price, std::int32_t stat) const {
    const auto it = trainer.lines.find(key);
    std::string text = pick(it == trainer.lines.end() ? nullptr : &it->second, now());
    if (text.empty()) return text;
    replace_all(text, "{who}", who);
    replace_all(text, "{avatar}", world_save.avatar_name);
    replace_all(text, "{price}", std::to_string(price));
    if (stat >= 0) {
        replace_all(text, "{stat}", stat_abbrev(stat));
        replace_all(text, "{Stat}", stat_name(stat));
        replace_all(text, "{stat_word}", stat_name(stat));
    }
    return text;
}

// The amount goes in the chosen stat's place and zero in the others: dexterity by 2 becomes 0, 2,
// 0. A number that is no stat adds nothing.
void StatGrowth::raise(Actor& a, std::int32_t stat, std::int32_t amount) {
    leveling.add_stat(a, stat == 0 ? amount : 0, stat == 1 ? amount : 0, stat == 2 ? amount : 0);
}

// The amount is shown as passed, while the total is read back from the actor, so the two need not
// add up if levelling held the value at a limit.
void StatGrowth::announce_rise(std::uint16_t id, std::int32_t stat, std::int32_t amount,
                               const std::string& thing) {
    const Actor* a = actor(id);
    if (!a) return;
    char note[64];
    std::snprintf(note, sizeof note, "+%d %s", amount, stat_abbrev(stat));
    leveling.float_note(id, note);
    std::string text = display_name(objects, features, world_save, id, false);
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    char rise[64];
    std::snprintf(rise, sizeof rise, "'s %s rises to %d", stat_abbrev(stat), actor_stat(*a, stat));
    text += rise;
    // With "the quest" as the thing, a message ends in "rises to 15 (the quest)."; with none it
    // ends in a plain full stop.
    text += thing.empty() ? std::string(".") : " (" + thing + ").";
    features.messages.push(message_channel, message_kind, text, id);
    if (features.sound)
        features.sound->play_sfx(rise_sound, rise_priority, id, 0, rise_volume, SoundHooks::pitch_normal, 0);
    log_line("stat growth: %s", text.c_str());
}

}  // namespace vr
