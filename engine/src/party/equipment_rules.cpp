// The companions' equipment rules from items/equipment.json: which grades each gear class may wear
// and wield, and the sentence that refuses an item.
#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>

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

// Gear slots run from 1 to this one. The weapon slot is judged by `weapon_grades`, slots 1 to 5 by
// `armour_grades`, and a slot outside that range is not restricted at all.
constexpr std::int32_t weapon_slot = 6;
constexpr std::uint32_t max_shape = 0xFFFF;
constexpr std::uint32_t max_frame = 0xFF;

// A decimal number at `at`, at most `limit`; none without digits or above the limit.
std::optional<std::uint32_t> read_number(const std::string& text, std::size_t& at, std::uint32_t limit) {
    const std::size_t start = at;
    std::uint64_t value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + static_cast<std::uint64_t>(text[at] - '0');
        // Testing after each digit keeps `value` small, so a long run of digits cannot overflow
        // the 64-bit sum. With a limit of 255, "300" stops at its third digit.
        if (value > limit) return std::nullopt;
        ++at;
    }
    if (at == start) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// The rule key of a member name "shape:frame": shape * 256 + frame. None when the name does not
// start with two numbers joined by ":", or a number lies beyond a shape or a frame, which would
// make the key another item's.
std::optional<std::uint32_t> rule_key(const std::string& name) {
    std::size_t at = 0;
    const auto shape = read_number(name, at, max_shape);
    if (!shape || at >= name.size() || name[at] != ':') return std::nullopt;
    ++at;
    const auto frame = read_number(name, at, max_frame);
    if (!frame) return std::nullopt;
    // "12:4" gives 12 * 256 + 4 = 3076. The frame fills the low eight bits, so `key >> 8` gives
    // the shape back, which `has_gear_for_slot` relies on.
    return (*shape << 8) | *frame;
}

// The key a worn item is judged by: frames 2k and 2k + 1 share the rule of frame 2k.
std::optional<std::uint32_t> lookup_key(std::uint32_t shape, std::uint32_t frame) {
    if (shape > max_shape || frame > max_frame) return std::nullopt;
    // Clearing the lowest bit turns frame 5 into 4, so shape 12 frame 5 is looked up as 3076. A
    // rule has to be listed under the even frame for this lookup to find it.
    return (shape << 8) | (frame & ~1u);
}

// A missing member gives an empty list rather than an error. For a gear class that is a real
// restriction: the class is then listed with no grade allowed, unlike a class absent from the
// table, which may use anything.
std::vector<std::string> string_list(const json& object, const char* key) {
    std::vector<std::string> out;
    const json* list = json_member(object, key);
    if (!list) return out;
    if (!list->is_array()) throw_wrong_json_type(key, "a list", *list);
    for (const json& grade : *list) {
        if (!grade.is_string()) throw_wrong_json_type(key, "a list of grades", grade);
        out.push_back(grade.get<std::string>());
    }
    return out;
}

bool has(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

}  // namespace

// Fills the three rule tables, though the method is const, because they are loaded on demand from
// const queries. False means that no rules were taken from the file.
bool Party::read_equipment_file(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        log_line("party: %s not found: companions may use any equipment", path.c_str());
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // With exceptions turned off, the parser hands back a discarded value for malformed text,
    // which is tested next. Only type errors reach the catch below.
    const json top = json::parse(text.str(), nullptr, false);
    if (top.is_discarded()) {
        log_line("party: %s: bad JSON", path.c_str());
        return false;
    }
    try {
        if (const json* items = json_member(top, "items")) {
            if (!items->is_object()) throw_wrong_json_type("items", "an object", *items);
            for (const auto& [name, rule] : items->get_ref<const json::object_t&>()) {
                if (!rule.is_object()) throw_wrong_json_type("items: " + name, "an object", rule);
                const auto key = rule_key(name);
                // A name that `rule_key` rejects is skipped and the other rules stay. When two
                // names give the same key, the later one replaces the earlier.
                if (key) item_rules[*key] = {json_text_or(rule, "name", ""), json_text_or(rule, "grade", "")};
            }
        }
        if (const json* gear = json_member(top, "gear")) {
            if (!gear->is_object()) throw_wrong_json_type("gear", "an object", *gear);
            for (const auto& [name, grades] : gear->get_ref<const json::object_t&>()) {
                armour_grades[name] = string_list(grades, "armour");
                weapon_grades[name] = string_list(grades, "weapon");
            }
        }
    } catch (const std::exception& e) {
        // Half a table would restrict by accident; a file of the wrong shape restricts nothing.
        log_line("party: %s: %s", path.c_str(), e.what());
        item_rules.clear();
        armour_grades.clear();
        weapon_grades.clear();
        return false;
    }
    return true;
}

void Party::load_equipment_rules() const {
    if (rules_loaded) return;
    // Set before the read, so that a missing or bad file is not opened and logged again on every
    // query.
    rules_loaded = true;
    read_equipment_file((data_folder.empty() ? "data" : data_folder) + "/items/equipment.json");
}

std::string Party::equipment_name(std::uint32_t shape, std::uint32_t frame) const {
    load_equipment_rules();
    const auto key = lookup_key(shape, frame);
    // A shape or frame beyond the key's range is treated like an item without a rule, and its name
    // comes back empty.
    const auto rule = key ? item_rules.find(*key) : item_rules.end();
    return rule == item_rules.end() ? std::string() : rule->second.name;
}

bool Party::has_gear_for_slot(std::uint16_t actor, std::int32_t slot) const {
    const std::int32_t index = member_index(actor);
    // True is also the answer when nothing restricts the actor: not a companion, no such slot, no
    // table, or a gear class that is not listed.
    if (index < 0 || slot < 1 || slot > weapon_slot) return true;
    load_equipment_rules();
    const auto& grades = slot == weapon_slot ? weapon_grades : armour_grades;
    const auto allowed = grades.find(definitions[static_cast<std::size_t>(index)].gear);
    if (grades.empty() || allowed == grades.end()) return true;
    // Walks the whole rule table, since rules are keyed by item and not by slot. The slot comes
    // from the type flags of the shape in the key's upper bits. It asks whether a fitting item
    // exists in the rules, not whether the actor owns one.
    for (const auto& [key, rule] : item_rules) {
        const std::int32_t item_slot =
            objects.game_data.type_flags.lookup(static_cast<std::uint16_t>(key >> 8)).equip_slot();
        if (item_slot == slot && has(allowed->second, rule.grade)) return true;
    }
    return false;
}

// An empty result means the item is allowed; any text is the sentence to show.
std::string Party::equip_refusal(std::uint16_t actor, std::uint16_t item_id) const {
    const std::int32_t index = member_index(actor);
    const Item* item = objects.objects.find(item_id);
    if (index < 0 || !item) return {};
    const std::int32_t slot = objects.game_data.type_flags.lookup(item->shape).equip_slot();
    if (slot < 1 || slot > weapon_slot) return {};
    load_equipment_rules();
    const auto key = lookup_key(item->shape, item->frame);
    const auto rule = key ? item_rules.find(*key) : item_rules.end();
    if (rule == item_rules.end()) return {};
    const CompanionDef& def = definitions[static_cast<std::size_t>(index)];
    const auto& grades = slot == weapon_slot ? weapon_grades : armour_grades;
    const auto allowed = grades.find(def.gear);
    // Refusal takes all three: the item has a rule, the gear class has a list for this kind of
    // slot, and the item's grade is not in it.
    if (allowed == grades.end() || has(allowed->second, rule->second.grade)) return {};
    const std::string who = display_name(actor);
    const std::string what = rule->second.name.empty() ? "that" : rule->second.name;
    if (slot == weapon_slot)
        return def.gear == "caster" ? who + " only carries a dagger or a mace" : who + " can't wield the " + what;
    return def.gear == "caster" ? who + " can't wear armor" : who + " can't wear the " + what;
}

}  // namespace vr
