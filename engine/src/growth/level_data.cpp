// Levelling's data files and the levels of monsters.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>

#include <nlohmann/json.hpp>

#include "gamedata/json_field.h"
#include "gamedata/json_number.h"
#include "gamedata/file_read.h"
#include "gamedata/log_line.h"
#include "growth/leveling.h"
#include "party/party.h"
#include "story/crit_path.h"
#include "world/actor.h"
#include "world/world_features.h"
#include "world/world_processes.h"

namespace vr {

using json = nlohmann::json;

namespace {

constexpr std::uint16_t party_actor_flag = 0x40;  // extended flags: a party actor
// The level sits in the extended flags from bit 9 up. scale_monster shifts it in and monster_level
// shifts it back, so both must use this constant; level 5 is stored as 5 << 9, which is 0xA00.
constexpr int level_shift = 9;

std::int32_t non_negative(std::int32_t v) {
    return std::max(v, 0);
}

// False also when the world has no party, so callers then treat the actor as an ordinary monster.
bool is_companion(WorldFeatures& world, std::uint16_t id) {
    const Party* party = party_of(world);
    return party && party->member_index(id) >= 0;
}

// A map number as the file writes it: base-10 text; text that is no number reads as 0.
std::uint32_t map_key(const std::string& text) {
    char* end = nullptr;
    // Reading stops at the first character that is no digit, so "12b" gives 12. A value beyond 32
    // bits is held at the top instead of wrapping round to some low map number.
    const unsigned long long n = std::strtoull(text.c_str(), &end, 10);
    if (end == text.c_str()) return 0;
    return static_cast<std::uint32_t>(
        std::min<unsigned long long>(n, std::numeric_limits<std::uint32_t>::max()));
}

// A data file's root must be an object; anything else, or text that did not parse, is refused.
bool is_object_file(const json& root, const char* name, std::string& error) {
    if (!root.is_discarded() && root.is_object()) return true;
    error = std::string(name) + ": not valid JSON";
    return false;
}

// A missing member and one of another type both read as empty text, so a wrong type does not
// throw.
std::string text_member(const json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::int32_t clamp_level(std::int32_t level) {
    return std::clamp(level, 1, Leveling::max_level);
}

// Relies on the blocks being sorted by rising level, because each later match replaces the earlier
// one. With blocks at 2, 4 and 7, a wanted 5 gives 4, a wanted 8 gives 7 and a wanted 1 gives 2.
std::optional<LevelVariant> MonsterLevel::variant_for(std::int32_t wanted) const {
    if (variants.empty()) return std::nullopt;
    const LevelVariant* best = &variants.front();
    for (const LevelVariant& v : variants)
        if (v.level <= wanted) best = &v;
    return *best;
}

std::int32_t MonsterLevel::level_on_map(std::uint32_t map) const {
    const auto it = maps.find(map);
    return it == maps.end() ? level : it->second;
}

// All checks come before the first write, which is what leaves the caller's defaults standing on
// failure. The lower end is settled first because the upper is raised against it: [5, 2] becomes 5
// to 5, and [-3, 4] becomes 0 to 4.
bool read_range(const json& object, std::string_view key, std::int32_t& min, std::int32_t& max) {
    if (!object.is_object()) return false;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array() || it->size() != 2) return false;
    if (!(*it)[0].is_number() || !(*it)[1].is_number()) return false;
    min = non_negative(json_to_i32((*it)[0]));
    max = std::max(json_to_i32((*it)[1]), min);
    return true;
}

LevelVariant parse_level_variant(const json& object, std::int32_t level, std::int32_t xp) {
    LevelVariant v;
    v.level = clamp_level(json_int(object, "level", level));
    v.xp = non_negative(json_int(object, "xp", xp));
    // Each range is read into its own flag before the three are combined, so a missing hp does not
    // keep dex and damage from being read.
    const bool hp = read_range(object, "hp", v.hp_min, v.hp_max);
    const bool dex = read_range(object, "dex", v.dex_min, v.dex_max);
    const bool damage = read_range(object, "damage", v.damage_min, v.damage_max);
    v.has_ranges = hp && dex && damage;
    v.str = non_negative(json_int(object, "str", 0));
    v.int_ = non_negative(json_int(object, "int", 0));
    // Done after the read so that a 0 from the file is lifted too: hp [0, 0] becomes 1 to 1. The
    // upper end follows, to stay at or above the lower.
    v.hp_min = std::max(v.hp_min, 1);
    v.hp_max = std::max(v.hp_max, v.hp_min);
    return v;
}

bool read_text_file(const std::string& path, std::string& text) {
    // Binary mode keeps the bytes as stored, without line-end translation. When the open fails,
    // text keeps what it held.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Equal ends, or a lo above hi, return lo without a draw, so fixed values do not advance the
// generator.
std::int16_t roll_stat(WorldProcesses& world, std::int32_t lo, std::int32_t hi) {
    std::int64_t value = lo;
    if (lo < hi) {
        // Both ends count, so 3 to 6 has 4 outcomes. The widening comes before the subtraction
        // because the full int32 range has 2^32 outcomes, which no 32-bit type holds.
        const std::int64_t span = static_cast<std::int64_t>(hi) - lo + 1;
        std::int64_t r = 0;
        if (span <= std::numeric_limits<std::int32_t>::max()) {
            r = world.random(static_cast<std::int32_t>(span));
        } else {
            // Wider than one draw reaches: two 16-bit draws make 32 bits.
            r = ((static_cast<std::int64_t>(world.random(0x10000)) << 16) | world.random(0x10000)) % span;
        }
        value = lo + r;
    }
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, -32768, 32767));
}

// True only when both required files loaded. error keeps the first fault, while the log gets each
// of them.
bool Leveling::load_data(const std::string& folder, std::string& error) {
    data_folder = folder;
    error.clear();
    std::string text;
    // Each file is read on its own: one that is missing or bad is logged and the others still count.
    for (const char* name : {"monster_levels.json", "quest_xp.json"}) {
        const std::string path = folder + "/" + name;
        std::string fault;
        // The first letter of the name picks the parser: 'm' for the monster levels, anything else
        // for quest XP. Another file in the list would need its own branch.
        if (!read_text_file(path, text)) {
            fault = path + " not found";
        } else if (!(name[0] == 'm' ? parse_monster_levels(text, fault) : parse_quest_xp(text, fault))) {
            // The readers name their file already.
        } else {
            continue;
        }
        fault = in_data_folder(folder, fault);
        log_line("leveling: %s", fault.c_str());
        if (error.empty()) error = fault;
    }
    // The optional files of the features levelling owns; a missing one is passed over.
    std::string fault;
    // The read is tested first, so an absent file skips both the parser and the log line. A fault
    // in an optional file is logged but changes neither error nor the return value.
    if (read_text_file(folder + "/stat_growth.json", text) && !growth.parse_stat_growth(text, fault))
        log_line("leveling: %s/stat_growth.json: %s", folder.c_str(), fault.c_str());
    if (read_text_file(folder + "/quest_stats.json", text) && !growth.parse_quest_stats(text, fault))
        log_line("leveling: %s/quest_stats.json: %s", folder.c_str(), fault.c_str());
    if (read_text_file(folder + "/companion_magic.json", text) && !magic->load(text, fault))
        log_line("leveling: %s/companion_magic.json: %s", folder.c_str(), fault.c_str());
    return error.empty();
}

bool Leveling::parse_monster_levels(const std::string& text, std::string& error) {
    const json root = json::parse(text, nullptr, false);
    if (!is_object_file(root, "monster_levels.json", error)) return false;
    // Cleared only once the root is known to be an object, so a broken file leaves the table
    // loaded before it in place.
    monsters.clear();
    if (const auto list = root.find("monsters"); list != root.end() && list->is_array()) {
        for (const json& m : *list) {
            if (!m.is_object()) continue;  // an entry of the wrong type is passed over
            MonsterLevel entry;
            entry.name = text_member(m, "name");
            entry.level = clamp_level(json_int(m, "level", 1));
            entry.xp = non_negative(json_int(m, "xp", 0));
            entry.weak_prefix = text_member(m, "weak_prefix");
            // The monster's own object doubles as the block for its default level, so an entry
            // without a variants list still has one block.
            entry.variants.push_back(parse_level_variant(m, entry.level, entry.xp));
            if (const auto vs = m.find("variants"); vs != m.end() && vs->is_array()) {
                for (const json& v : *vs) {
                    if (!v.is_object()) continue;
                    // Levels are compared after clamping, so blocks for 8 and 9 both land on 8 and
                    // the later one wins. A variant at the default level likewise replaces the
                    // block made above.
                    const LevelVariant variant = parse_level_variant(v, entry.level, entry.xp);
                    const auto same =
                        std::find_if(entry.variants.begin(), entry.variants.end(),
                                     [&](const LevelVariant& x) { return x.level == variant.level; });
                    if (same != entry.variants.end())
                        *same = variant;
                    else
                        entry.variants.push_back(variant);
                }
            }
            // variant_for depends on this order, and the file may list its variants in any order.
            std::stable_sort(entry.variants.begin(), entry.variants.end(),
                             [](const LevelVariant& a, const LevelVariant& b) { return a.level < b.level; });
            if (const auto maps = m.find("maps"); maps != m.end() && maps->is_object())
                for (const auto& [key, value] : maps->items())
                    if (value.is_number()) entry.maps[map_key(key)] = clamp_level(json_to_i32(value));
            // The entry is moved from, so nothing may read it after this. A repeated shape keeps
            // its last entry, and an object without a shape goes under 0.
            monsters[static_cast<std::uint32_t>(json_int(m, "shape", 0))] = std::move(entry);
        }
    }
    if (const auto list = root.find("level_difference_percent"); list != root.end() && list->is_array()) {
        // The old table goes only when the file brings a list. Members that are no numbers are
        // dropped, so the percentages after them move down one level gap in level_scaled.
        level_difference_percent.clear();
        for (const json& p : *list)
            if (p.is_number()) level_difference_percent.push_back(json_to_i32(p));
    }
    return true;
}

// Both tables are emptied together once the root is accepted, so a file without one of the lists
// leaves that table empty. Negative XP becomes 0, which pay_quest_steps does not pay out.
bool Leveling::parse_quest_xp(const std::string& text, std::string& error) {
    const json root = json::parse(text, nullptr, false);
    if (!is_object_file(root, "quest_xp.json", error)) return false;
    quest_xp.clear();
    old_save_levels.clear();
    if (const auto steps = root.find("steps"); steps != root.end() && steps->is_object())
        for (const auto& [key, value] : steps->items())
            if (value.is_number()) quest_xp[key] = non_negative(json_to_i32(value));
    if (const auto list = root.find("old_save_levels"); list != root.end() && list->is_array())
        for (const json& e : *list)
            if (e.is_object())
                old_save_levels.push_back({text_member(e, "step"), clamp_level(json_int(e, "level", 1))});
    return true;
}

// Reads the story steps on first use. An empty step list gives false just as a failed load does,
// so the caller has one test to make.
bool Leveling::load_story_steps() {
    if (!story_loaded) {
        // Set before the attempt, so a missing or bad file is tried and logged once instead of at
        // every quest check.
        story_loaded = true;
        story_path = std::make_unique<CritPath>();
        const std::string path = (data_folder.empty() ? std::string("data") : data_folder) + "/critpath.json";
        std::string error;
        if (!story_path->load_file(path, error))
            log_line("leveling: %s: %s", path.c_str(), error.c_str());
    }
    return story_path && !story_path->steps.empty();
}

// 0 means no level: a companion, or a shape without an entry. A level stored in the flags goes
// before the map's level; when those bits are zero the map decides.
std::int32_t Leveling::monster_level(const Actor& a) const {
    if (is_companion(features, a.objid)) return 0;
    const auto it = monsters.find(a.shape);
    if (it == monsters.end()) return 0;
    if (const std::int32_t stored = (a.ext_flags & item_ext_flag::monster_level) >> level_shift)
        return stored;
    return it->second.level_on_map(a.mapnum);
}

// The trailing space is part of the result, so the name can follow directly. With a default level
// of 5, a monster at level 3 gets the prefix and one at 5 or 6 does not.
std::string Leveling::name_prefix(const Actor& a) const {
    if (!enabled || !started || (a.ext_flags & party_actor_flag)) return {};
    const auto it = monsters.find(a.shape);
    if (it == monsters.end() || it->second.weak_prefix.empty() || is_companion(features, a.objid)) return {};
    const std::int32_t level = monster_level(a);
    return level != 0 && level < it->second.level ? it->second.weak_prefix + " " : std::string();
}

std::string Leveling::monster_name_prefix(std::uint16_t id) const {
    const Actor* a = actor(id);
    return a ? name_prefix(*a) : std::string();
}

// Replaces the shape's whole entry, so map levels and a weak prefix from the data file go with it.
// The single block then answers whatever level is wanted. Numbers are stored as given, so the
// level must already lie in 1 to 8.
void Leveling::put_monster(std::uint16_t shape, const AddedMonster& entry) {
    MonsterLevel m;
    m.name = entry.name;
    m.level = entry.level;
    m.xp = entry.xp;
    LevelVariant v;
    v.level = entry.level;
    v.xp = entry.xp;
    v.has_ranges = true;
    v.hp_min = entry.hp_min;
    v.hp_max = entry.hp_max;
    v.dex_min = entry.dex_min;
    v.dex_max = entry.dex_max;
    v.str = entry.str;
    v.int_ = 0;
    v.damage_min = entry.damage_min;
    v.damage_max = entry.damage_max;
    m.variants.push_back(v);
    monsters[shape] = std::move(m);
}

// The common gate of monster_stats and reroll_stats. There is no value while levelling is not
// running, for a companion, for an unlisted shape, or for a block that lacks one of its ranges.
std::optional<LevelVariant> Leveling::monster_variant(std::uint16_t id) const {
    const Actor* a = actor(id);
    if (!enabled || !started || !a || is_companion(features, id)) return std::nullopt;
    const auto it = monsters.find(a->shape);
    if (it == monsters.end()) return std::nullopt;
    const std::int32_t level = monster_level(*a);
    if (level == 0) return std::nullopt;
    std::optional<LevelVariant> v = it->second.variant_for(level);
    if (!v || !v->has_ranges) return std::nullopt;
    return v;
}

std::optional<LevelingHooks::MonsterStats> Leveling::monster_stats(std::uint16_t id) const {
    const std::optional<LevelVariant> v = monster_variant(id);
    if (!v) return std::nullopt;
    return MonsterStats{v->damage_min, v->damage_max};
}

void Leveling::scale_monster(Actor& a, std::int32_t level) {
    const auto it = monsters.find(a.shape);
    if (it == monsters.end()) return;
    const std::optional<LevelVariant> v = it->second.variant_for(level);
    if (!v) return;
    // The old level bits are cleared first, otherwise 4 written over 3 would read back as 7. The
    // level stored is that of the block found, so asking for 6 with blocks at 3 and 5 records 5.
    a.ext_flags = static_cast<std::uint16_t>((a.ext_flags & ~item_ext_flag::monster_level) |
                                             ((v->level & 0xF) << level_shift));
    // Without all three ranges the new level stands, but the actor keeps its own stats.
    if (!v->has_ranges) return;
    a.hit_points = static_cast<std::uint16_t>(roll_stat(processes, v->hp_min, v->hp_max));
    a.dexterity = static_cast<std::uint16_t>(roll_stat(processes, v->dex_min, v->dex_max));
    // Equal ends turn the roll into a plain hold to 16 bits, with no draw.
    a.strength = static_cast<std::uint16_t>(roll_stat(processes, v->str, v->str));
    a.intelligence = static_cast<std::uint16_t>(roll_stat(processes, v->int_, v->int_));
}

// The summoned monster takes its caster's level; level_of gives 1 for a caster without a record.
void Leveling::scale_summon(std::uint16_t monster, std::uint16_t caster) {
    if (Actor* a = actor(monster)) scale_monster(*a, level_of(caster));
}

// Takes the map's level directly instead of asking monster_level, so level bits already in the
// flags do not decide the result.
void Leveling::on_actor_created(std::uint16_t id) {
    Actor* a = actor(id);
    if (!enabled || !started || !a) return;
    const auto it = monsters.find(a->shape);
    if (it != monsters.end()) scale_monster(*a, it->second.level_on_map(a->mapnum));
}

// Draws from the block of the monster's present level. Strength and intelligence are fixed numbers
// in a block, so they and the stored level stay as they are.
void Leveling::reroll_stats(std::uint16_t id) {
    const std::optional<LevelVariant> v = monster_variant(id);
    Actor* a = actor(id);
    if (!v || !a) return;
    a->hit_points = static_cast<std::uint16_t>(roll_stat(processes, v->hp_min, v->hp_max));
    a->dexterity = static_cast<std::uint16_t>(roll_stat(processes, v->dex_min, v->dex_max));
}

}  // namespace vr
