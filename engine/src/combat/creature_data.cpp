// The creature kinds of creatures.json, their records for the fights and levelling, and the event log.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

#include "combat/combat_tables.h"
#include "combat/creatures.h"
#include "gamedata/json_field.h"
#include "gamedata/json_number.h"
#include "world/actor.h"
#include "world/feature_of.h"
#include "world/world_features.h"

namespace vr {

namespace {

using nlohmann::json;

// The farthest a creature moves in one world step. Its walk is a loop of 8-unit steps with a footing
// search each, and no kind needs to cross more than a few tiles a step.
constexpr std::int32_t max_speed = 256;
// Turns the seconds of weakened_by into world steps: 20 seconds become 600.
constexpr std::int64_t steps_per_second = 30;
constexpr std::int32_t highest_hp = 999;
// The fight record keeps these values in one byte each, so register_kinds cuts larger ones down to
// 255 instead of letting them wrap.
constexpr std::int32_t record_byte = 255;

// A value the file gives that no creature can have, named by its key.
struct BadNumber : std::runtime_error {
    explicit BadNumber(const std::string& key) : std::runtime_error("number out of range at '" + key + "'") {}
};

// A number (fractions cut toward zero) or a boolean (0 or 1) as a whole number; anything else throws,
// naming the key.
std::int32_t whole(const json& v, const std::string& key) {
    const std::optional<std::int64_t> n = json_whole_in(v, std::numeric_limits<std::int32_t>::min(),
                                                        std::numeric_limits<std::int32_t>::max(), key);
    if (!n) throw BadNumber(key);
    return static_cast<std::int32_t>(*n);
}

// Leaves out untouched when the key is absent, so whatever the caller put there beforehand serves
// as the default. On a value that is no object, find also comes back as end().
void read_whole(const json& o, const char* key, std::int32_t& out) {
    if (const auto it = o.find(key); it != o.end()) out = whole(*it, key);
}
// A [min, max] pair; max becomes the larger of the two.
void read_pair(const json& o, const char* key, std::int32_t& min, std::int32_t& max) {
    const json* v = json_member(o, key);
    if (!v) return;
    if (!v->is_array() || v->size() < 2) throw_wrong_json_type(key, "a [min, max] pair", *v);
    min = whole((*v)[0], key);
    // A pair in the wrong order doesn't fail: [9, 4] becomes 9 to 9, so the pair read here never
    // has min above max.
    max = std::max(min, whole((*v)[1], key));
}

// "own", or [shape, first, last] with ticks per frame as an optional fourth; anything else is unset.
CreatureDrawSpec draw_spec(const json& v) {
    CreatureDrawSpec spec;
    if (v.is_string() && v.get<std::string>() == "own") {
        spec.own = spec.set = true;
        return spec;
    }
    // A list that is too short or holds a non-number gives an unset spec, and draw_spec_for and
    // draw_tint then fall back or pass it over. Entries past the fourth are ignored but must be
    // numbers too.
    if (!v.is_array() || v.size() < 3) return spec;
    for (const json& n : v)
        if (!n.is_number()) return spec;
    spec.shape = whole(v[0], "draw");
    spec.first = whole(v[1], "draw");
    spec.last = whole(v[2], "draw");
    if (v.size() >= 4) spec.ticks = std::max(1, whole(v[3], "draw"));
    spec.set = true;
    return spec;
}

// Builds one kind from its JSON entry. Optional values are read over the defaults a new
// CreatureKind already holds, so a missing key keeps its default; id, name and body go through the
// json_required calls. Whatever is thrown in here ends the whole load in parse.
CreatureKind read_kind(const json& c) {
    CreatureKind k;
    k.id = json_required_text(c, "id");
    k.name = json_required_text(c, "name");
    k.look = k.name;
    k.look = json_text_or(c, "look", k.look);
    k.kind = json_text_or(c, "kind", k.kind);
    k.body = whole(json_required(c, "body"), "body");
    read_whole(c, "level", k.level);
    k.level = std::clamp(k.level, 1, 8);
    read_whole(c, "xp", k.xp);
    // The limits apply just when hp is given. The lower end is settled first because the upper end
    // is raised to it: [0, 5000] becomes 1 to 999, and [-5, 0] becomes 1 to 1.
    if (c.contains("hp")) {
        read_pair(c, "hp", k.hp_min, k.hp_max);
        k.hp_min = std::clamp(k.hp_min, 1, highest_hp);
        k.hp_max = k.hp_max >= highest_hp + 1 ? highest_hp : std::max(k.hp_max, k.hp_min);
    }
    read_pair(c, "dex", k.dex_min, k.dex_max);
    read_whole(c, "str", k.str);
    read_pair(c, "damage", k.damage_min, k.damage_max);
    read_whole(c, "armour", k.armour);
    // read_whole needs a 32-bit target, so the type goes through a local and just its low 16 bits
    // are kept: 65538 ends up as 2.
    std::int32_t type = k.damage_type;
    read_whole(c, "damage_type", type);
    k.damage_type = static_cast<std::uint16_t>(type & 0xFFFF);
    if (const auto it = c.find("attack"); it != c.end()) {
        k.attack_name = json_text_or(*it, "name", k.attack_name);
        read_whole(*it, "reach", k.attack_reach);
        read_whole(*it, "every", k.attack_every);
        // The shortest interval is 10: anything from 10 down, zero and negatives included, becomes
        // 10.
        if (k.attack_every < 11) k.attack_every = 10;
        read_whole(*it, "sound", k.attack_sound);
    }
    if (const auto it = c.find("lash"); it != c.end()) {
        k.lash_name = json_text_or(*it, "name", k.lash_name);
        read_whole(*it, "reach", k.lash_reach);
        std::int32_t lash_type = k.lash_damage_type;
        read_whole(*it, "damage_type", lash_type);
        k.lash_damage_type = static_cast<std::uint16_t>(lash_type & 0xFFFF);
    }
    read_whole(c, "speed", k.speed);
    k.speed = std::clamp(k.speed, 0, max_speed);
    read_whole(c, "aggro", k.aggro);
    if (const auto it = c.find("surface"); it != c.end()) {
        read_whole(*it, "up_frames", k.up_frames);
        read_whole(*it, "down_frames", k.down_frames);
        read_whole(*it, "bait_frames", k.bait_frames);
    }
    read_whole(c, "mana_drain", k.mana_drain);
    if (const auto it = c.find("arc"); it != c.end()) {
        read_whole(*it, "range", k.arc_range);
        read_whole(*it, "pct", k.arc_pct);
        // Must follow the reading of range: metal_range starts out equal to it, so a kind that
        // doesn't give metal_range reaches metal wearers no farther than anyone else.
        k.arc_metal_range = k.arc_range;
        read_whole(*it, "metal_range", k.arc_metal_range);
    }
    k.metal_draws = json_flag_or(c, "metal_draws", k.metal_draws);
    k.fire_protect = json_flag_or(c, "fire_protect", k.fire_protect);
    k.lava_ok = json_flag_or(c, "lava_ok", k.lava_ok);
    if (const auto it = c.find("weakened_by"); it != c.end()) {
        k.weakened_spell = json_text_or(*it, "spell", k.weakened_spell);
        std::int32_t seconds = 20;
        read_whole(*it, "seconds", seconds);
        // Multiplied in 64 bits, since a large seconds value times 30 would overflow 32. The clamp
        // then brings the result back into range and turns negative times into 0.
        const std::int64_t ticks = static_cast<std::int64_t>(seconds) * steps_per_second;
        k.weakened_ticks = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(ticks, 0, std::numeric_limits<std::int32_t>::max()));
        k.weakened_rounds = 3;
        read_whole(*it, "rounds", k.weakened_rounds);
        k.weakened_say = json_text_or(*it, "say", k.weakened_say);
    }
    if (const auto it = c.find("rules"); it != c.end()) {
        for (const json& r : *it) {
            CreatureRule rule;
            // A rule's condition is one word or a list of words, and both are stored as a list.
            // on_hit wants all of them among the hit's tags, and the rules keep the file's order
            // because the first match wins there.
            const json& when = json_required(r, "when");
            if (when.is_string()) {
                rule.when.push_back(when.get<std::string>());
            } else {
                for (const json& word : when) {
                    if (!word.is_string()) throw_wrong_json_type("when", "text or a list of texts", word);
                    rule.when.push_back(word.get<std::string>());
                }
            }
            read_whole(r, "pct", rule.pct);
            rule.say = json_text_or(r, "say", rule.say);
            k.rules.push_back(std::move(rule));
        }
    }
    if (const auto it = c.find("draw"); it != c.end()) {
        const json& d = *it;
        const std::pair<const char*, CreatureDrawSpec*> specs[] = {
            {"hidden", &k.draw_hidden},   {"rising", &k.draw_rising}, {"up", &k.draw_up},
            {"sinking", &k.draw_sinking}, {"strike", &k.draw_strike}, {"particle", &k.draw_particle}};
        // A key that is present replaces the spec even when its value is malformed, which leaves
        // that spec unset; an absent key leaves it alone.
        for (const auto& [key, spec] : specs)
            if (const auto s = d.find(key); s != d.end()) *spec = draw_spec(*s);
        read_whole(d, "particle_every", k.particle_every);
        k.ghost = json_flag_or(d, "ghost", k.ghost);
        k.tint = json_text_or(d, "tint", k.tint);
    }
    if (const auto it = c.find("places"); it != c.end()) {
        for (const json& p : *it) {
            CreaturePlace place;
            place.map = whole(json_required(p, "map"), "map");
            place.x = whole(json_required(p, "x"), "x");
            place.y = whole(json_required(p, "y"), "y");
            place.z = whole(json_required(p, "z"), "z");
            place.after = json_text_or(p, "after", place.after);
            place.note = json_text_or(p, "note", place.note);
            k.places.push_back(std::move(place));
        }
    }
    return k;
}

}  // namespace

Creatures::Creatures(WorldObjects& objects, WorldMap& map, WorldMotion& motion, WorldProcesses& processes,
                     WorldFeatures& features, WorldSave& world_save, WorldTalk& talk)
    : objects(objects),
      map(map),
      motion(motion),
      processes(processes),
      features(features),
      world_save(world_save),
      talk(talk) {}

// One string for the whole program, handed out by reference. load writes it as soon as the file
// opens, so it is set even when parsing then fails.
std::string& Creatures::data_folder() {
    static std::string folder;
    return folder;
}

bool Creatures::load(const std::string& folder, std::string& error) {
    const std::string path = folder + "/creatures.json";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + " not found";
        return false;
    }
    data_folder() = folder;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return parse(text, error);
}

// Reads the text into emptied tables, then passes the kinds on through register_kinds and builds
// the dark palette table. On failure it returns false with the reason in error, and neither of
// those two steps runs.
bool Creatures::parse(std::string_view text, std::string& error) {
    // With exceptions switched off, broken text comes back as a discarded value instead of a
    // throw, hence the test below.
    const json root = json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        error = "creatures.json: not valid JSON";
        return false;
    }
    kinds.clear();
    spell_tags.clear();
    magic_weapons.clear();
    metal_armour.clear();
    try {
        if (const auto it = root.find("magic_weapons"); it != root.end())
            for (const json& n : *it) magic_weapons.insert(whole(n, "magic_weapons"));
        if (const auto it = root.find("metal_armour"); it != root.end())
            for (const json& pair : *it) {
                if (!pair.is_array() || pair.size() < 2) throw_wrong_json_type("metal_armour", "[shape, frame] pairs", pair);
                metal_armour.emplace_back(whole(pair[0], "metal_armour"), whole(pair[1], "metal_armour"));
            }
        if (const auto it = root.find("spell_tags"); it != root.end())
            for (const auto& [spell, tags] : it->items()) {
                std::vector<std::string>& list = spell_tags[spell];
                for (const json& tag : tags) {
                    if (!tag.is_string()) throw_wrong_json_type("spell_tags: " + spell, "a list of tags", tag);
                    list.push_back(tag.get<std::string>());
                }
            }
        for (const json& c : json_required(root, "creatures")) {
            if (!c.is_object()) throw_wrong_json_type("an entry of creatures", "an object", c);
            const std::string id = json_required_text(c, "id");
            try {
                kinds.push_back(read_kind(c));
            } catch (const std::exception& e) {
                throw_json_error_within(id, e);
            }
        }
    } catch (const std::exception& e) {
        // Kinds read before the failing entry are dropped, so a bad file gives no creatures at all
        // instead of some of them.
        kinds.clear();
        error = std::string("creatures.json: ") + e.what();
        return false;
    }
    register_kinds();
    build_dark_table();
    return true;
}

// Hands the kinds to the fight tables and, when there is a levelling feature, to that as well,
// both by body shape. The added records are shared by the whole run, and changing them can
// invalidate record pointers handed out earlier, so don't keep such a pointer across a load.
void Creatures::register_kinds() {
    std::vector<CreatureRecord>& added = added_creature_records();
    for (const CreatureKind& k : kinds) {
        const auto shape = static_cast<std::uint16_t>(k.body);
        // An earlier record of this shape goes first, so loading again adds no duplicates and, of
        // two kinds with one body, the later one's record stays.
        std::erase_if(added, [shape](const CreatureRecord& r) { return r.shape == shape; });
        auto byte = [](std::int32_t v) { return static_cast<std::uint8_t>(std::clamp(v, 0, record_byte)); };
        CreatureRecord r;
        r.shape = shape;
        r.hit_points_min = byte(k.hp_min);
        r.hit_points_max = byte(k.hp_max);
        r.dexterity_min = byte(k.dex_min);
        r.dexterity_max = byte(k.dex_max);
        r.damage_min = byte(k.damage_min);
        r.damage_max = byte(k.damage_max);
        r.armour = byte(k.armour);
        r.alignment_byte = 0x24;  // alignment 4, fights alignment 2
        r.damage_type = k.damage_type;
        added.push_back(r);
        if (features.leveling) {
            // Levelling gets the numbers without the byte limit: a kind with 300 to 400 hit points
            // is 300 to 400 here but 255 to 255 in the fight record.
            LevelingHooks::AddedMonster m;
            m.name = k.name;
            m.level = k.level;
            m.xp = k.xp;
            m.hp_min = k.hp_min;
            m.hp_max = k.hp_max;
            m.dex_min = k.dex_min;
            m.dex_max = k.dex_max;
            m.str = k.str;
            m.damage_min = k.damage_min;
            m.damage_max = k.damage_max;
            features.leveling->put_monster(shape, m);
        }
    }
}

// With a repeated id the first kind wins. The -1 for no match is an index that kind_at answers
// with null.
std::int32_t Creatures::kind_index(std::string_view id) const {
    for (std::size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i].id == id) return static_cast<std::int32_t>(i);
    return -1;
}

// The pointer leads into the kinds vector, so it is good just until the next parse. The bounds
// test covers -1 and an index kept from a longer list.
const CreatureKind* Creatures::kind_at(std::int32_t index) const {
    return index >= 0 && static_cast<std::size_t>(index) < kinds.size()
               ? &kinds[static_cast<std::size_t>(index)]
               : nullptr;
}

// A creature's state holds its kind as an index. Null means that the id has no state here or that
// its index fits no loaded kind.
const CreatureKind* Creatures::kind_of(std::uint16_t id) const {
    const auto it = states.find(id);
    return it == states.end() ? nullptr : kind_at(it->second.kind);
}

const CreatureRecord* Creatures::record(std::uint16_t shape) const {
    return creature_record(shape);
}

// Keeps the newest max_event_lines lines and drops the oldest from the front.
void Creatures::log_event(std::string line) {
    event_log.push_back(std::move(line));
    while (event_log.size() > max_event_lines) event_log.pop_front();
}

Actor* Creatures::actor(std::uint16_t id) const {
    return actor_of(objects, id);
}

bool Creatures::fight_running() const {
    return features.turn_combat && features.turn_combat->fight_running();
}

void Creatures::push(std::uint32_t channel, std::int32_t kind, std::string text, std::uint16_t item) {
    features.messages.push(channel, kind, std::move(text), item);
}

Creatures* creatures_of(WorldFeatures& world) {
    return feature_of(world.creatures);
}
const Creatures* creatures_of(const WorldFeatures& world) {
    return feature_of(world.creatures);
}

}  // namespace vr
