// The item power table: the built-in Skull of Quakes, items/abilities.json, and which item carries
// which power.
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "combat/item_powers.h"
#include "gamedata/file_read.h"
#include "gamedata/game_copy.h"
#include "gamedata/json_field.h"
#include "world/item.h"

namespace vr::item_powers {

namespace {

using json = nlohmann::json;

// A number of the file as a 32-bit value, truncated toward zero; a value outside that range (or not
// a finite number) rejects the file rather than wrapping.
std::int32_t i32_of(const json& value, const std::string& id, const char* key) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            const auto v = value.get<std::uint64_t>();
            // The parser stores a non-negative integer as unsigned, so 3000000000 lands here and
            // falls through to the throw; testing in 64 bits keeps the cast from wrapping.
            if (v <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
                return static_cast<std::int32_t>(v);
        } else {
            const auto v = value.get<std::int64_t>();
            if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max())
                return static_cast<std::int32_t>(v);
        }
        throw std::runtime_error(id + ": " + key + " out of range");
    }
    if (!value.is_number() && !value.is_boolean()) throw_wrong_json_type(id + ": " + key, "a number", value);
    // Truncation comes before the range test, so 2147483647.9 passes as 2147483647 while
    // 2147483648.0 is refused.
    const double v = std::trunc(value.get<double>());
    if (!std::isfinite(v) || v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max())
        throw std::runtime_error(id + ": " + key + " out of range");
    return static_cast<std::int32_t>(v);
}

// A missing key leaves the field as it is, so the defaults of ItemPower stand; a bad value still
// rejects the file.
void read_i32(const json& e, const char* key, const std::string& id, std::int32_t& field) {
    if (e.contains(key)) field = i32_of(e.at(key), id, key);
}

// Minutes (fractions allowed) as world steps, truncated toward zero. Reckoned in double and checked
// against the field's range before it is converted; a negative cooldown means nothing, so it is
// refused too.
std::int32_t cooldown_of(const json& value, const std::string& id) {
    if (!value.is_number()) throw_wrong_json_type(id + ": cooldown_minutes", "a number", value);
    const double minutes = value.get<double>();
    // Zero is accepted: trigger then records no cooldown, and the power can be used again at once.
    const double steps = std::trunc(minutes * static_cast<double>(steps_per_minute));
    if (!std::isfinite(steps) || steps < 0 || steps > std::numeric_limits<std::int32_t>::max())
        throw std::runtime_error(id + ": cooldown_minutes out of range");
    return static_cast<std::int32_t>(steps);
}

// A text member, or `fallback` when the ability has none.
std::string text_of(const json& e, const char* key, const std::string& id, const std::string& fallback) {
    const json* value = json_member(e, key);
    if (!value) return fallback;
    if (!value->is_string()) throw_wrong_json_type(id + ": " + key, "text", *value);
    return value->get<std::string>();
}

// Throws on the first bad field, which makes parse drop the whole file. The id is read first
// because the later messages begin with it.
ItemPower read_power(const json& e) {
    ItemPower p;
    p.id = json_required_text(e, "id");
    p.effect = text_of(e, "effect", p.id, p.effect);
    if (p.effect != "quake") throw std::runtime_error(p.id + ": unknown effect " + p.effect);
    if (!e.contains("shape")) throw JsonFieldError(p.id + ": shape: missing");
    p.shape = i32_of(e.at("shape"), p.id, "shape");
    read_i32(e, "frame", p.id, p.frame);
    // The order matters: name falls back to the id and log_name to the name, so a record without
    // either shows its id in both places.
    p.name = text_of(e, "name", p.id, p.id);
    p.log_name = text_of(e, "log_name", p.id, p.name);
    p.log_text = text_of(e, "log_text", p.id, p.log_text);
    p.quiet_text = text_of(e, "quiet_text", p.id, p.quiet_text);
    p.cooldown = e.contains("cooldown_minutes") ? cooldown_of(e.at("cooldown_minutes"), p.id)
                                                : static_cast<std::int32_t>(30 * steps_per_minute);
    read_i32(e, "radius", p.id, p.radius);
    read_i32(e, "height", p.id, p.height);
    if (e.contains("damage")) {
        const json& d = e.at("damage");
        // Entries past the second are ignored. A minimum above the maximum is accepted here;
        // trigger then takes the spread as zero.
        if (!d.is_array() || d.size() < 2) throw_wrong_json_type(p.id + ": damage", "a [min, max] pair", d);
        p.damage_min = i32_of(d.at(0), p.id, "damage");
        p.damage_max = i32_of(d.at(1), p.id, "damage");
    }
    read_i32(e, "quake_strength", p.id, p.quake_strength);
    read_i32(e, "quake_frames", p.id, p.quake_frames);
    if (e.contains("sfx")) {
        const json& list = e.at("sfx");
        if (!list.is_array()) throw std::runtime_error(p.id + ": sfx is not a list");
        for (const json& n : list) p.sfx.push_back(i32_of(n, p.id, "sfx"));
    }
    read_i32(e, "sfx_priority", p.id, p.sfx_priority);
    // The two numbers must come together: on_use gives way to the game's script on this quality,
    // and on_target_pick then checks the picked target against this shape.
    if (e.contains("original_use")) {
        const json& use = e.at("original_use");
        if (!use.is_object() || !use.contains("quality") || !use.contains("target_shape"))
            throw_wrong_json_type(p.id + ": original_use", "an object with quality and target_shape", use);
        p.game_use_quality = i32_of(use.at("quality"), p.id, "quality");
        p.game_use_target_shape = i32_of(use.at("target_shape"), p.id, "target_shape");
    }
    return p;
}

}  // namespace

// Fields not set here, such as radius, height and damage, keep the defaults of ItemPower. With
// game_use_quality 0, a skull of quality 0 is left to the game's script, and its power fires only
// after a pick that is not shape 805.
ItemPower skull_of_quakes() {
    ItemPower p;
    p.id = "skull_of_quakes";
    p.name = "Skull of Quakes";
    p.log_name = "earthquake";
    p.log_text = "The earth heaves under the Skull of Quakes!";
    p.quiet_text = "The skull is still quiet.";
    p.shape = 814;
    p.cooldown = static_cast<std::int32_t>(30 * steps_per_minute);
    p.sfx = {48, 49};
    p.game_use_quality = 0;
    p.game_use_target_shape = 805;
    return p;
}

// Holds the built-in skull until a parse succeeds. Pointers into the list, such as those from
// find_for_item, go stale when parse replaces it, so code that waits across steps must keep the id
// instead.
std::vector<ItemPower>& table() {
    static std::vector<ItemPower> powers = {skull_of_quakes()};
    return powers;
}

bool read_file(const std::string& path, std::string& error) {
    // An abilities file holds a handful of records; anything near this size is not one.
    constexpr std::uint64_t max_file_bytes = 4u << 20;
    std::vector<std::uint8_t> bytes;
    const FileRead result = read_file_capped(path, max_file_bytes, bytes);
    if (result == FileRead::too_large) {
        error = file_read_error(result, path);
        return false;
    }
    if (result != FileRead::ok) {
        error = "cannot open " + path;
        return false;
    }
    return parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

// The new list is built aside and moved in once the last record is read, so an error in the third
// record leaves the old table in force. Success replaces the built-in skull too: a file must list
// it to keep it, and an empty list leaves no powers.
bool parse(std::string_view text, std::string& error) {
    try {
        const json root = json::parse(text.begin(), text.end(), nullptr, true, true);
        const json& list = json_required(root, "abilities");
        std::vector<ItemPower> powers;
        for (const json& element : list) {
            if (!element.is_object()) throw std::runtime_error("an ability is not an object");
            powers.push_back(read_power(element));
        }
        table() = std::move(powers);
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

// The shape number is also used as the usecode class number. If that class differs in this copy of
// the game, the power is reported as switched off and the lookups treat it as absent.
bool class_check(const ItemPower& power) {
    if (GameCopy::class_unchanged(static_cast<std::uint32_t>(power.shape))) return true;
    GameCopy::switch_off("the item power " + power.id,
                         "usecode class " + std::to_string(power.shape) + " differs in this copy");
    return false;
}

// The first matching record decides, even when its class check fails, so a record for one frame
// must stand before one with frame -1, which matches any frame. The result is null while item
// powers are switched off.
const ItemPower* find_for_item(const Item& item) {
    if (!enabled_flag()) return nullptr;
    for (const ItemPower& p : table()) {
        if (p.shape != item.shape || (p.frame != -1 && p.frame != item.frame)) continue;
        return class_check(p) ? &p : nullptr;
    }
    return nullptr;
}

// Ignores the frame, so it can be true for a shape of which a given item, in another frame, gets
// null from find_for_item.
bool shape_has_power(std::int32_t shape) {
    if (!enabled_flag()) return false;
    for (const ItemPower& p : table())
        if (p.shape == shape) return class_check(p);
    return false;
}

}  // namespace vr::item_powers
