// Reading companions.json: the companion spell table and the companion definitions.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "gamedata/game_data.h"
#include "gamedata/json_field.h"
#include "gamedata/log_line.h"
#include "party/json_read.h"
#include "party/party.h"
#include "world/world_objects.h"

namespace vr {

using namespace json_read;

namespace {

// Twice the value, held to the i32 range.
std::int32_t doubled(std::int32_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(2 * static_cast<std::int64_t>(v), INT32_MIN, INT32_MAX));
}

// A spell's range and radius drive searches and the sprites of a field (one per 24 units of its
// area), so they are held to what a fight can use: a map is 32768 units across, the game view less
// than 1024.
constexpr std::int32_t max_spell_range = 4096;
constexpr std::int32_t max_spell_radius = 1024;

CompanionSpell read_spell(const json& s) {
    CompanionSpell spell;
    spell.id = string_or(s, "id", "");
    spell.name = string_or(s, "name", spell.id);
    spell.kind = string_or(s, "kind", "bolt");
    spell.mana = i32_or(s, "mana", 0);
    if (const json* damage = member(s, "damage"); damage && damage->is_array() && damage->size() == 2) {
        for (const json& end : *damage)
            if (!end.is_number()) throw_wrong_json_type("damage", "two numbers", end);
        spell.damage_min = to_i32((*damage)[0]);
        spell.damage_max = to_i32((*damage)[1]);
    }
    const json* type = member(s, "type");
    spell.type = static_cast<std::uint16_t>(static_cast<std::uint64_t>(type ? to_i64(*type) : 32) & 0xFFFF);
    spell.range = std::clamp(i32_or(s, "range", 448), 0, max_spell_range);
    spell.radius = std::clamp(i32_or(s, "radius", 0), 0, max_spell_radius);
    // Raising reaches as far as written; every other kind twice as far.
    const bool raise = spell.kind == "raise";
    spell.reach = raise ? spell.range : 2 * spell.range;
    spell.area = raise ? spell.radius : 2 * spell.radius;
    if (const json* missile = member(s, "missile")) {
        spell.missile_shape = i32_or(*missile, "shape", 0);
        spell.missile_frame = i32_or(*missile, "frame", 0);
    }
    if (const json* effect = member(s, "effect")) {
        spell.effect_shape = i32_or(*effect, "shape", 0);
        spell.effect_first = i32_or(*effect, "first", 0);
        spell.effect_last = i32_or(*effect, "last", spell.effect_first);
    }
    spell.sound = i32_or(s, "sound", -1);
    spell.cast_sound = i32_or(s, "cast_sound", -1);
    spell.combat = bool_or(s, "combat", true);
    spell.outside = bool_or(s, "outside", false);
    spell.flash = bool_or(s, "flash", false);
    spell.only = string_or(s, "only", "");
    return spell;
}

std::vector<StartItem> parse_start_items(const json& value) {
    std::vector<StartItem> out;
    if (!value.is_array()) return out;
    for (const json& element : value) {
        const StartItem item{i32_or(element, "shape", 0), i32_or(element, "frame", 0), i32_or(element, "qty", 0)};
        if (item.shape != 0) out.push_back(item);
    }
    return out;
}

RecolourSpec parse_recolour(const json& r) {
    RecolourSpec out;
    if (const json* hues = member(r, "hues"); hues && hues->is_array() && hues->size() == 2) {
        out.hue_min = to_float((*hues)[0]);
        out.hue_max = to_float((*hues)[1]);
    }
    out.min_sat = float_or(r, "min_sat", out.min_sat);
    out.max_sat = float_or(r, "max_sat", out.max_sat);
    out.min_val = float_or(r, "min_val", out.min_val);
    out.max_val = float_or(r, "max_val", out.max_val);
    out.add_sat = float_or(r, "add_sat", out.add_sat);
    out.to_hue = float_or(r, "to_hue", out.to_hue);
    if (const json* shift = member(r, "shift")) {
        out.to_hue = to_float(*shift);
        out.shift_mode = true;
    }
    out.sat = float_or(r, "sat", out.sat);
    out.val = float_or(r, "val", out.val);
    return out;
}

std::vector<RecolourSpec> parse_recolours(const json& object, const char* key) {
    std::vector<RecolourSpec> out;
    if (const json* list = member(object, key))
        for (const json* element : elements(*list)) out.push_back(parse_recolour(*element));
    return out;
}

// A shape a companion can be drawn and animated with.
bool shape_loaded(const GameData& data, std::uint32_t shape) {
    if (!data.shapes.shape(shape)) return false;
    for (std::uint32_t action = 0; action < AnimData::actions_per_shape; ++action)
        if (data.anim.action(shape, action)) return true;
    return false;
}

std::uint32_t shape_of(const json& art) {
    const json* value = member(art, "shape");
    const std::int64_t shape = value ? to_i64(*value) : 1;
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(shape, 0, UINT32_MAX));
}

void read_art(const json& art, const GameData& data, CompanionDef& def) {
    def.shape = shape_of(art);
    const json* chosen = &art;
    if (const json* fallback = member(art, "fallback"); fallback && !shape_loaded(data, def.shape)) {
        const std::uint32_t written = def.shape;
        chosen = fallback;
        def.shape = shape_of(*fallback);
        log_line("party: %s: shape %u is not loaded, using shape %u", def.name.c_str(), written,
                 def.shape);
    }
    def.own_paperdoll = string_or(*chosen, "paperdoll", "") == "own";
    def.portrait = string_or(art, "portrait", "");
    if (const json* head = member(*chosen, "paperdoll_head")) {
        def.head_file = string_or(*head, "file", "");
        def.head_dx = i32_or(*head, "dx", 0);
        def.head_dy = i32_or(*head, "dy", 0);
    }
    def.sheet_portrait = string_or(art, "sheet_portrait", "");
    def.recolour = parse_recolours(*chosen, "recolour");
    def.paperdoll_recolour = parse_recolours(*chosen, "paperdoll_recolour");
}

void read_stats(const json& s, StatBlock& stats) {
    stats.str = i32_or(s, "str", stats.str);
    stats.dex = i32_or(s, "dex", stats.dex);
    stats.int_ = i32_or(s, "int", stats.int_);
    stats.hp = i32_or(s, "hp", stats.hp);
    stats.mana = i32_or(s, "mana", stats.mana);
}

void read_leveling(const json& top, const json& lv, CompanionDef& def) {
    def.level_class = string_or(lv, "class", "");
    def.level_stats.str = i32_or(lv, "str", def.stats.str);
    def.level_stats.dex = i32_or(lv, "dex", def.stats.dex);
    def.level_stats.int_ = i32_or(lv, "int", def.stats.int_);
    def.level_stats.hp = i32_or(lv, "hp", doubled(def.level_stats.str));
    def.level_stats.mana = i32_or(lv, "mana", def.stats.mana > 0 ? doubled(def.level_stats.int_) : 0);
    const json* classes = member(top, "level_classes");
    if (!classes || !classes->is_object()) return;
    if (const json* gain = member(*classes, def.level_class.c_str())) {
        def.level_gain = {i32_or(*gain, "str", 1), i32_or(*gain, "dex", 1), i32_or(*gain, "int", 1)};
    }
}

void read_barks(const json& barks, CompanionDef& def) {
    if (barks.is_null() || (barks.is_array() && barks.empty())) return;
    if (!barks.is_object()) throw_wrong_json_type("barks", "an object", barks);
    for (const auto& [trigger, lines] : barks.items()) def.barks[trigger] = parse_text_list(lines);
}

AreaBark read_area_bark(const json& a) {
    AreaBark bark;
    if (const json* maps = member(a, "maps")) {
        const auto map_number = [](const json& map) {
            if (!map.is_number()) throw_wrong_json_type("maps", "map numbers", map);
            return to_i32(map);
        };
        if (maps->is_array()) {
            for (const json& map : *maps) bark.maps.push_back(map_number(map));
        } else {
            bark.maps.push_back(map_number(*maps));
        }
    }
    if (const json* say = member(a, "say")) bark.lines = parse_text_list(*say);
    return bark;
}

void read_companion_fields(const json& top, const json& c, const GameData& data, CompanionDef& def) {
    def.name = string_or(c, "name", def.id);
    def.title = string_or(c, "title", "");
    def.sex = string_or(c, "sex", "M");
    def.element = string_or(c, "element", "");
    def.school = string_or(c, "school", "");
    def.role = string_or(c, "role", "");
    if (const json* stats = object_member(c, "stats")) read_stats(*stats, def.stats);
    def.level_stats = def.stats;
    if (const json* lv = object_member(c, "leveling")) read_leveling(top, *lv, def);
    if (const json* art = object_member(c, "art")) read_art(*art, data, def);
    if (const json* items = member(c, "equipment")) def.equipment = parse_start_items(*items);
    if (const json* items = member(c, "backpack")) def.backpack = parse_start_items(*items);
    if (const json* spells = member(c, "spells")) def.spells = parse_text_list(*spells);
    if (const json* spawn = object_member(c, "spawn")) {
        def.spawn.x = i32_or(*spawn, "x", 0);
        def.spawn.y = i32_or(*spawn, "y", 0);
        def.spawn.z = i32_or(*spawn, "z", 0);
        def.spawn.dir = i32_or(*spawn, "dir", 4);
    }
    if (const json* home = object_member(c, "home")) {
        def.has_home = true;
        def.home = {i32_or(*home, "map", 3), i32_or(*home, "x", 0), i32_or(*home, "y", 0), i32_or(*home, "z", 0),
                    i32_or(*home, "dir", 4)};
        def.home_place = string_or(*home, "place", "");
    }
    def.caster = bool_or(c, "caster", !def.spells.empty());
    def.healer = bool_or(c, "healer", false);
    def.rogue = bool_or(c, "rogue", false);
    def.gear = string_or(c, "gear", def.level_class == "caster" ? "caster" : "warrior");
    if (const json* talk = member(c, "talk"))
        for (const json* topic : elements(*talk, "talk")) def.talk.push_back(parse_talk_topic(*topic));
    if (const json* barks = member(c, "barks")) read_barks(*barks, def);
    if (const json* area = member(c, "area_barks"))
        for (const json* element : elements(*area, "area_barks")) def.area_barks.push_back(read_area_bark(*element));
}

// A companion of the list; an error below it is led by its id, or by its place while it has none.
CompanionDef read_companion(const json& top, const json& c, std::size_t index, const GameData& data) {
    CompanionDef def;
    const std::string place = "companion " + std::to_string(index + 1);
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

bool Party::load_companions(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const std::size_t slash = path.rfind('/');
    data_folder = slash == std::string::npos ? "." : path.substr(0, slash);
    return parse_companions(text.str(), error);
}

bool Party::parse_companions(const std::string& text, std::string& error) {
    json top;
    try {
        top = json::parse(text, nullptr, true, true);
    } catch (const json::exception& e) {
        error = e.what();  // a syntax error: the parser's text gives the line and column
        return false;
    }
    definitions.clear();
    spells.clear();
    try {
        if (const json* list = member(top, "spells")) {
            for (const json* element : elements(*list, "spells")) {
                CompanionSpell spell;
                try {
                    spell = read_spell(*element);
                } catch (const std::exception& e) {
                    throw_json_error_within("spell " + std::to_string(spells.size() + 1), e);
                }
                if (!spell.id.empty()) spells.push_back(std::move(spell));
            }
        }
        for (const json* element : elements(json_required(top, "companions"), "companions"))
            definitions.push_back(read_companion(top, *element, definitions.size(), objects.game_data));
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
    fresh_records();
    world_recolours.clear();
    paperdoll_recolours.clear();
    log_line("party: %zu companions, %zu spells", definitions.size(), spells.size());
    return true;
}

std::int32_t Party::companion_index(std::string_view id) const {
    for (std::size_t i = 0; i < definitions.size(); ++i)
        if (definitions[i].id == id) return static_cast<std::int32_t>(i);
    return -1;
}

std::int32_t Party::spell_index(std::string_view id) const {
    for (std::size_t i = 0; i < spells.size(); ++i)
        if (spells[i].id == id) return static_cast<std::int32_t>(i);
    return -1;
}

const CompanionSpell* Party::find_spell(std::string_view id) const {
    const std::int32_t index = spell_index(id);
    return index < 0 ? nullptr : &spells[static_cast<std::size_t>(index)];
}

}  // namespace vr
