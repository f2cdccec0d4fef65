// Reading companions.json: the companion spell table and the companion definitions.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "gamedata/game_data.h"
#include "gamedata/json_field.h"
#include "gamedata/json_number.h"
#include "gamedata/log_line.h"
#include "party/party.h"
#include "world/world_objects.h"

namespace vr {

using nlohmann::json;

namespace {

// Twice the value, held to the i32 range.
std::int32_t doubled(std::int32_t v) {
    // The product is formed in 64 bits and then clamped, so 2000000000 gives 2147483647 and does
    // not overflow.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(2 * static_cast<std::int64_t>(v), INT32_MIN, INT32_MAX));
}

// A spell's range and radius drive searches and the sprites of a field (one per 24 units of its
// area), so they are held to what a fight can use: a map is 32768 units across, the game view less
// than 1024.
constexpr std::int32_t max_spell_range = 4096;
// Most kinds double these afterwards, so the largest reach is 8192 and the largest area 2048.
constexpr std::int32_t max_spell_radius = 1024;

// Fills one spell, with defaults for missing keys; a wrong type throws, and parse_companions puts
// the spell's place before the message.
CompanionSpell read_spell(const json& s) {
    CompanionSpell spell;
    spell.id = json_text_or(s, "id", "");
    // The id stands in for a missing name, so it has to be read first.
    spell.name = json_text_or(s, "name", spell.id);
    spell.kind = json_text_or(s, "kind", "bolt");
    spell.mana = json_i32_or(s, "mana", 0);
    // Anything but a list of two leaves the damage at 0 to 0, while a list of two with an end that
    // is not a number is an error.
    if (const json* damage = json_member(s, "damage"); damage && damage->is_array() && damage->size() == 2) {
        for (const json& end : *damage)
            if (!end.is_number()) throw_wrong_json_type("damage", "two numbers", end);
        spell.damage_min = json_saturated_i32((*damage)[0]);
        spell.damage_max = json_saturated_i32((*damage)[1]);
    }
    const json* type = json_member(s, "type");
    // Only the low 16 bits are kept: 65568 becomes 32, which is also the value when the key is
    // missing.
    spell.type = static_cast<std::uint16_t>(
        static_cast<std::uint64_t>(type ? json_saturated_i64(*type) : 32) & 0xFFFF);
    // Clamped before the doubling below, which therefore cannot overflow; a negative range becomes
    // 0.
    spell.range = std::clamp(json_i32_or(s, "range", 448), 0, max_spell_range);
    spell.radius = std::clamp(json_i32_or(s, "radius", 0), 0, max_spell_radius);
    // Raising reaches as far as written; every other kind twice as far.
    const bool raise = spell.kind == "raise";
    // The default range of 448 gives a reach of 896, but 448 for "raise".
    spell.reach = raise ? spell.range : 2 * spell.range;
    spell.area = raise ? spell.radius : 2 * spell.radius;
    if (const json* missile = json_member(s, "missile")) {
        spell.missile_shape = json_i32_or(*missile, "shape", 0);
        spell.missile_frame = json_i32_or(*missile, "frame", 0);
    }
    if (const json* effect = json_member(s, "effect")) {
        spell.effect_shape = json_i32_or(*effect, "shape", 0);
        spell.effect_first = json_i32_or(*effect, "first", 0);
        // A missing last frame equals the first one, which is why the first is read before it.
        spell.effect_last = json_i32_or(*effect, "last", spell.effect_first);
    }
    spell.sound = json_i32_or(s, "sound", -1);
    spell.cast_sound = json_i32_or(s, "cast_sound", -1);
    spell.combat = json_flag_or(s, "combat", true);
    spell.outside = json_flag_or(s, "outside", false);
    spell.flash = json_flag_or(s, "flash", false);
    spell.only = json_text_or(s, "only", "");
    return spell;
}

// A value that is not a list gives no items, and an entry without a shape, or with shape 0, is
// left out.
std::vector<StartItem> parse_start_items(const json& value) {
    std::vector<StartItem> out;
    if (!value.is_array()) return out;
    for (const json& element : value) {
        const StartItem item{json_i32_or(element, "shape", 0), json_i32_or(element, "frame", 0),
                             json_i32_or(element, "qty", 0)};
        if (item.shape != 0) out.push_back(item);
    }
    return out;
}

// The defaults come from the fresh RecolourSpec itself, so they are kept in one place, the struct.
RecolourSpec parse_recolour(const json& r) {
    RecolourSpec out;
    // Without a list of exactly two hues the whole circle from 0 to 360 stays selected.
    if (const json* hues = json_member(r, "hues"); hues && hues->is_array() && hues->size() == 2) {
        out.hue_min = json_saturated_float((*hues)[0]);
        out.hue_max = json_saturated_float((*hues)[1]);
    }
    out.min_sat = json_float_or(r, "min_sat", out.min_sat);
    out.max_sat = json_float_or(r, "max_sat", out.max_sat);
    out.min_val = json_float_or(r, "min_val", out.min_val);
    out.max_val = json_float_or(r, "max_val", out.max_val);
    out.add_sat = json_float_or(r, "add_sat", out.add_sat);
    out.to_hue = json_float_or(r, "to_hue", out.to_hue);
    // A shift shares the field of the target hue and shift_mode tells them apart. It is read after
    // "to_hue", so it wins when both are given.
    if (const json* shift = json_member(r, "shift")) {
        out.to_hue = json_saturated_float(*shift);
        out.shift_mode = true;
    }
    out.sat = json_float_or(r, "sat", out.sat);
    out.val = json_float_or(r, "val", out.val);
    return out;
}

// A missing key gives an empty list, which means no palette change.
std::vector<RecolourSpec> parse_recolours(const json& object, const char* key) {
    std::vector<RecolourSpec> out;
    if (const json* list = json_member(object, key))
        for (const json* element : json_elements(*list)) out.push_back(parse_recolour(*element));
    return out;
}

// A shape a companion can be drawn and animated with.
bool shape_loaded(const GameData& data, std::uint32_t shape) {
    // Pictures alone are not enough: at least one action must have an animation too.
    if (!data.shapes.shape(shape)) return false;
    for (std::uint32_t action = 0; action < AnimData::actions_per_shape; ++action)
        if (data.anim.action(shape, action)) return true;
    return false;
}

// A missing shape gives 1. The value is read in 64 bits and clamped to the unsigned range, so -5
// becomes 0 and does not wrap to a huge number.
std::uint32_t shape_of(const json& art) {
    const json* value = json_member(art, "shape");
    const std::int64_t shape = value ? json_saturated_i64(*value) : 1;
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(shape, 0, UINT32_MAX));
}

// Takes the fallback art when the written shape cannot be used. The shape, paperdoll, head and
// recolours then come from the fallback block, while the two portraits are still read from the
// main one.
void read_art(const json& art, const GameData& data, CompanionDef& def) {
    def.shape = shape_of(art);
    const json* chosen = &art;
    if (const json* fallback = json_member(art, "fallback"); fallback && !shape_loaded(data, def.shape)) {
        // Kept for the log line, since def.shape is overwritten before it is printed.
        const std::uint32_t written = def.shape;
        chosen = fallback;
        def.shape = shape_of(*fallback);
        log_line("party: %s: shape %u is not loaded, using shape %u", def.name.c_str(), written,
                 def.shape);
    }
    def.own_paperdoll = json_text_or(*chosen, "paperdoll", "") == "own";
    def.portrait = json_text_or(art, "portrait", "");
    if (const json* head = json_member(*chosen, "paperdoll_head")) {
        def.head_file = json_text_or(*head, "file", "");
        def.head_dx = json_i32_or(*head, "dx", 0);
        def.head_dy = json_i32_or(*head, "dy", 0);
    }
    def.sheet_portrait = json_text_or(art, "sheet_portrait", "");
    def.recolour = parse_recolours(*chosen, "recolour");
    def.paperdoll_recolour = parse_recolours(*chosen, "paperdoll_recolour");
}

// A missing key keeps the value already in the block, so a file may list only the stats that
// differ from the defaults.
void read_stats(const json& s, StatBlock& stats) {
    stats.str = json_i32_or(s, "str", stats.str);
    stats.dex = json_i32_or(s, "dex", stats.dex);
    stats.int_ = json_i32_or(s, "int", stats.int_);
    stats.hp = json_i32_or(s, "hp", stats.hp);
    stats.mana = json_i32_or(s, "mana", stats.mana);
}

// The level stats start from def.stats, so read_stats must have run before. Strength and
// intelligence come before hit points and mana, whose defaults are worked out from them.
void read_leveling(const json& top, const json& lv, CompanionDef& def) {
    def.level_class = json_text_or(lv, "class", "");
    def.level_stats.str = json_i32_or(lv, "str", def.stats.str);
    def.level_stats.dex = json_i32_or(lv, "dex", def.stats.dex);
    def.level_stats.int_ = json_i32_or(lv, "int", def.stats.int_);
    // Strength 18 without "hp" gives 36 hit points.
    def.level_stats.hp = json_i32_or(lv, "hp", doubled(def.level_stats.str));
    // Mana defaults to twice the intelligence only for a companion that starts with some:
    // intelligence 20 gives 40, or 0 when the starting mana is 0.
    def.level_stats.mana = json_i32_or(lv, "mana", def.stats.mana > 0 ? doubled(def.level_stats.int_) : 0);
    const json* classes = json_member(top, "level_classes");
    // Without the class table, or without the companion's class in it, the gain stays at one point
    // per stat and level.
    if (!classes || !classes->is_object()) return;
    if (const json* gain = json_member(*classes, def.level_class.c_str())) {
        def.level_gain = {json_i32_or(*gain, "str", 1), json_i32_or(*gain, "dex", 1),
                          json_i32_or(*gain, "int", 1)};
    }
}

void read_barks(const json& barks, CompanionDef& def) {
    // Null and an empty list both pass as no barks; any other value that is not an object is an
    // error.
    if (barks.is_null() || (barks.is_array() && barks.empty())) return;
    if (!barks.is_object()) throw_wrong_json_type("barks", "an object", barks);
    for (const auto& [trigger, lines] : barks.items()) def.barks[trigger] = parse_text_list(lines);
}

// Accepts one map number or a list of them. Each must be a JSON number, so "3" in quotes throws.
AreaBark read_area_bark(const json& a) {
    AreaBark bark;
    if (const json* maps = json_member(a, "maps")) {
        const auto map_number = [](const json& map) {
            if (!map.is_number()) throw_wrong_json_type("maps", "map numbers", map);
            return json_saturated_i32(map);
        };
        if (maps->is_array()) {
            for (const json& map : *maps) bark.maps.push_back(map_number(map));
        } else {
            bark.maps.push_back(map_number(*maps));
        }
    }
    if (const json* say = json_member(a, "say")) bark.lines = parse_text_list(*say);
    return bark;
}

// The order matters in places: the id is already set and stands in for the name, read_art prints
// the name, the level stats build on the stats, and the defaults of caster and gear look at the
// spells and the level class.
void read_companion_fields(const json& top, const json& c, const GameData& data, CompanionDef& def) {
    def.name = json_text_or(c, "name", def.id);
    def.title = json_text_or(c, "title", "");
    def.sex = json_text_or(c, "sex", "M");
    def.element = json_text_or(c, "element", "");
    def.school = json_text_or(c, "school", "");
    def.role = json_text_or(c, "role", "");
    if (const json* stats = json_object_member(c, "stats")) read_stats(*stats, def.stats);
    // Without a "leveling" block the level stats are simply the starting ones; with one,
    // read_leveling replaces them.
    def.level_stats = def.stats;
    if (const json* lv = json_object_member(c, "leveling")) read_leveling(top, *lv, def);
    if (const json* art = json_object_member(c, "art")) read_art(*art, data, def);
    if (const json* items = json_member(c, "equipment")) def.equipment = parse_start_items(*items);
    if (const json* items = json_member(c, "backpack")) def.backpack = parse_start_items(*items);
    if (const json* spells = json_member(c, "spells")) def.spells = parse_text_list(*spells);
    // No map is read here, so the spawn keeps map 3 from WorldPlace; only a home can name another
    // map.
    if (const json* spawn = json_object_member(c, "spawn")) {
        def.spawn.x = json_i32_or(*spawn, "x", 0);
        def.spawn.y = json_i32_or(*spawn, "y", 0);
        def.spawn.z = json_i32_or(*spawn, "z", 0);
        def.spawn.dir = json_i32_or(*spawn, "dir", 4);
    }
    if (const json* home = json_object_member(c, "home")) {
        // The block alone makes a home, even an empty one, which then lies at the origin of map 3.
        def.has_home = true;
        def.home = {json_i32_or(*home, "map", 3), json_i32_or(*home, "x", 0), json_i32_or(*home, "y", 0),
                    json_i32_or(*home, "z", 0), json_i32_or(*home, "dir", 4)};
        def.home_place = json_text_or(*home, "place", "");
    }
    // Knowing any spell makes a caster unless the file says otherwise, so the spell list has to be
    // read before this.
    def.caster = json_flag_or(c, "caster", !def.spells.empty());
    def.healer = json_flag_or(c, "healer", false);
    def.rogue = json_flag_or(c, "rogue", false);
    // The default follows the level class, which is empty without a "leveling" block and so gives
    // "warrior".
    def.gear = json_text_or(c, "gear", def.level_class == "caster" ? "caster" : "warrior");
    if (const json* talk = json_member(c, "talk"))
        for (const json* topic : json_elements(*talk, "talk")) def.talk.push_back(parse_talk_topic(*topic));
    if (const json* barks = json_member(c, "barks")) read_barks(*barks, def);
    if (const json* area = json_member(c, "area_barks"))
        for (const json* element : json_elements(*area, "area_barks"))
            def.area_barks.push_back(read_area_bark(*element));
}

// A companion of the list; an error below it is led by its id, or by its place while it has none.
CompanionDef read_companion(const json& top, const json& c, std::size_t index, const GameData& data) {
    CompanionDef def;
    // Counted from one, so the first entry is reported as "companion 1".
    const std::string place = "companion " + std::to_string(index + 1);
    // Two separate blocks, because only after the first one is there an id to lead the message
    // with.
    try {
        if (!c.is_object()) throw_wrong_json_type("an entry", "an object", c);
        def.id = json_required_text(c, "id");
    } catch (const std::exception& e) {
        throw_json_error_within(place, e);
    }
    try {
        read_companion_fields(top, c, data, def);
    } catch (const std::exception& e) {  // also the talk topics nested too deep
        throw_json_error_within(def.id, e);
    }
    return def;
}

}  // namespace

// A file that cannot be opened changes nothing. Otherwise the folder is stored before the parse
// and stays stored even if the parse fails.
bool Party::load_companions(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const std::size_t slash = path.rfind('/');
    // "data/companions.json" gives "data"; a bare file name gives the current folder.
    data_folder = slash == std::string::npos ? "." : path.substr(0, slash);
    return parse_companions(text.str(), error);
}

// A syntax error leaves the old table in use, because nothing is cleared until the text is parsed.
// An error found later leaves no companions at all, with the records renewed to match.
bool Party::parse_companions(const std::string& text, std::string& error) {
    json top;
    try {
        // The last two arguments turn on exceptions and let the file contain comments.
        top = json::parse(text, nullptr, true, true);
    } catch (const json::exception& e) {
        error = e.what();  // a syntax error: the parser's text gives the line and column
        return false;
    }
    definitions.clear();
    spells.clear();
    try {
        if (const json* list = json_member(top, "spells")) {
            for (const json* element : json_elements(*list, "spells")) {
                CompanionSpell spell;
                try {
                    spell = read_spell(*element);
                } catch (const std::exception& e) {
                    throw_json_error_within("spell " + std::to_string(spells.size() + 1), e);
                }
                // Spells are looked up by id, so one without an id could not be found and is
                // dropped.
                if (!spell.id.empty()) spells.push_back(std::move(spell));
            }
        }
        // Unlike "spells", this key must be there.
        for (const json* element : json_elements(json_required(top, "companions"), "companions"))
            definitions.push_back(read_companion(top, *element, definitions.size(), objects.game_data));
        // The surplus is cut only after every entry was read, so an error in an entry beyond the
        // limit still fails the whole file.
        if (definitions.size() > max_companions) {
            log_line("party: only the first %zu companions are used", max_companions);
            definitions.resize(max_companions);
        }
    } catch (const std::exception& e) {
        error = e.what();
        definitions.clear();
        // The records and the join order follow the table, so that no loop over the records reads
        // past the definitions.
        fresh_records();
        return false;
    }
    // Comes after the cut, so the records are made for the definitions that are kept.
    fresh_records();
    world_recolours.clear();
    paperdoll_recolours.clear();
    log_line("party: %zu companions, %zu spells", definitions.size(), spells.size());
    return true;
}

// With duplicate ids the first definition is found. The index is valid until the table is read
// again, and -1 means the id is unknown.
std::int32_t Party::companion_index(std::string_view id) const {
    for (std::size_t i = 0; i < definitions.size(); ++i)
        if (definitions[i].id == id) return static_cast<std::int32_t>(i);
    return -1;
}

// As with companions, the first of two equal ids wins and -1 means none.
std::int32_t Party::spell_index(std::string_view id) const {
    for (std::size_t i = 0; i < spells.size(); ++i)
        if (spells[i].id == id) return static_cast<std::int32_t>(i);
    return -1;
}

// The pointer leads into the spell vector, so it must not be kept across another parse_companions.
const CompanionSpell* Party::find_spell(std::string_view id) const {
    const std::int32_t index = spell_index(id);
    return index < 0 ? nullptr : &spells[static_cast<std::size_t>(index)];
}

}  // namespace vr
