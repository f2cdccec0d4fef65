/*
 * Builds a tree of condition nodes from JSON and evaluates it against the game. Control passes
 * from the depth check to a builder that chooses by JSON type, then to one that chooses by object
 * key, and nested operands go back through the first. The finished tree holds plain values, so
 * evaluation needs neither the JSON nor any state besides the context passed in. JSON that fits no
 * known form becomes a node that carries its text and evaluates to false.
 */
#include "story/crit_cond.h"

#include <array>
#include <utility>

#include <nlohmann/json.hpp>

#include "gamedata/json_field.h"
#include "gamedata/json_number.h"
#include "gamedata/json_text.h"

namespace vr {

namespace {

using nlohmann::json;

// Declared ahead because operands are conditions themselves: add_children and build_object call
// back into build.
CritCond build(const json& value);

CritCond unreadable_node(std::string text) {
    CritCond c;
    c.kind = CritCond::unreadable;
    c.text = std::move(text);
    return c;
}

// A member that holds one operand or a list of them.
void add_children(CritCond& c, const json& member) {
    // A lone operand becomes a list of one, so eval handles both spellings with the same loop.
    if (member.is_array()) {
        c.children.reserve(member.size());
        for (const json& element : member) c.children.push_back(build(element));
    } else {
        c.children.push_back(build(member));
    }
}

// An element of a global's array form: a number, or a boolean as 0 or 1. Anything else fails the
// condition with an error naming the element and the type wanted, for the loader to report.
std::int32_t global_part(const json& element, std::string_view where) {
    if (element.is_boolean()) return element.get<bool>() ? 1 : 0;
    if (element.is_number()) return json_to_i32(element);
    throw_wrong_json_type(where, "a number or true or false", element);
}

// The width comes from the second array element, or from "bits" beside "global" when the offset is
// a plain number. For example {"global": [120, 3], "ge": 2} gives number 120, bits 3, op_at_least
// and value 2.
void read_global(CritCond& c, const json& object) {
    c.kind = CritCond::global;
    const json& member = object.at("global");
    if (member.is_array() && !member.empty()) {
        c.number = global_part(member[0], "global 1");
        c.bits = member.size() >= 2 ? global_part(member[1], "global 2") : 1;
    } else if (member.is_number()) {
        c.number = json_to_i32(member);
        c.bits = json_int(object, "bits", 1);
    }
    constexpr std::array<std::pair<const char*, std::int32_t>, 3> comparisons = {
        {{"eq", CritCond::op_equal}, {"ne", CritCond::op_not_equal}, {"ge", CritCond::op_at_least}}};
    // The first key found in table order wins, so "eq" beats "ge" when both are present. With none
    // of them op stays op_nonzero, and a bare global tests for any nonzero value.
    for (const auto& [key, op] : comparisons)
        if (object.contains(key)) {
            c.op = op;
            c.value = json_int(object, key, 0);
            break;
        }
}

// The kinds that take one number, in the order they are looked for.
constexpr std::array<std::pair<const char*, std::int32_t>, 6> number_kinds = {{
    {"has_item", CritCond::has_item},
    {"equipped", CritCond::equipped},
    {"on_map", CritCond::on_map},
    {"visited_map", CritCond::visited_map},
    {"npc_dead", CritCond::npc_dead},
    {"spell_known", CritCond::spell_known},
}};

CritCond build_object(const json& object) {
    CritCond c;
    // The key tests run in a fixed order and the first match returns, so an object holds one kind
    // of test. With both "all" and "any" present, just "all" is read.
    if (object.contains("all") || object.contains("any")) {
        const bool all = object.contains("all");
        c.kind = all ? CritCond::all : CritCond::any;
        add_children(c, object.at(all ? "all" : "any"));
        return c;
    }
    if (object.contains("not")) {
        c.kind = CritCond::negation;
        c.children.push_back(build(object.at("not")));
        return c;
    }
    if (object.contains("global")) {
        read_global(c, object);
        return c;
    }
    for (const auto& [key, kind] : number_kinds) {
        if (!object.contains(key)) continue;
        c.kind = kind;
        const json& member = object.at(key);
        // In the object form the nested calls act as fallbacks: "shape" is preferred, then "npc",
        // then "map".
        if (member.is_number())
            c.number = json_to_i32(member);
        else if (member.is_object())
            c.number = json_int(member, "shape", json_int(member, "npc", json_int(member, "map", 0)));
        // These qualifiers are read from the outer object, beside "has_item", not from inside its
        // value.
        if (kind == CritCond::has_item) {
            c.frame = json_int(object, "frame", -1);
            c.qty = json_int(object, "qty", 1);
            c.quality = json_int(object, "quality", -1);
        }
        return c;
    }
    if (object.contains("item_gone")) {
        const json& member = object.at("item_gone");
        c.kind = CritCond::item_gone;
        c.number = json_int(member, "shape", 0);
        c.map = json_int(member, "map", 0);
        c.x = json_int(member, "x", 0);
        c.y = json_int(member, "y", 0);
        c.z = json_int(member, "z", 0);
        return c;
    }
    return unreadable_node(json_one_line_capped(object));
}

// A bare array is shorthand for "all": [true, {"not": false}] becomes an all node with two
// children and holds. Null keeps the default kind none, which eval answers with false.
CritCond build(const json& value) {
    CritCond c;
    if (value.is_null()) return c;
    if (value.is_boolean()) {
        c.kind = value.get<bool>() ? CritCond::always : CritCond::never;
        return c;
    }
    if (value.is_array()) {
        c.kind = CritCond::all;
        add_children(c, value);
        return c;
    }
    if (value.is_object()) return build_object(value);
    return unreadable_node(json_one_line_capped(value));
}

}  // namespace

CritCond CritCond::from_json(const json& value) {
    // Checked once for the whole value, so that the walks below recurse no deeper than the limit.
    if (!json_depth_within(value, json_nesting_limit)) return unreadable_node("[nested too deep]");
    return build(value);
}

CritCond CritCond::parse(std::string_view text) {
    try {
        // Exceptions are switched on so that malformed text reaches the handler below, as do type
        // errors raised while building.
        return from_json(json::parse(text.begin(), text.end(), nullptr, true, false));
    } catch (const std::exception&) {
        return unreadable_node(std::string(text));
    }
}

// Children are tried in file order. Without children, all holds and any does not.
bool CritCond::eval(CritContext& context) const {
    switch (kind) {
        case always:
            return true;
        case all:
            for (const CritCond& child : children)
                if (!child.eval(context)) return false;
            return true;
        case any:
            for (const CritCond& child : children)
                if (child.eval(context)) return true;
            return false;
        case negation:
            // The emptiness test must come first, since front() on an empty vector is undefined.
            return !children.empty() && !children.front().eval(context);
        case global: {
            // A width below 2 is asked for as one bit, which covers the field's default of 0.
            const std::int32_t g = context.global_value(number, bits < 2 ? 1 : bits);
            switch (op) {
                case op_at_least:
                    return g >= value;
                case op_not_equal:
                    return g != value;
                case op_equal:
                    return g == value;
                default:
                    return g != 0;
            }
        }
        case has_item:
            // Quantities below 2 mean at least one, so a qty of 0 cannot hold for an Avatar
            // carrying no such item.
            return context.item_count(static_cast<std::uint32_t>(number), frame, quality) >= (qty < 2 ? 1 : qty);
        case equipped:
            return context.has_equipped(number);
        case on_map:
            return context.current_map() == number;
        case visited_map:
            // The map the Avatar stands on counts as visited even before it is recorded.
            return context.visited_map(number) || context.current_map() == number;
        case npc_dead:
            return context.npc_dead(number);
        case item_gone:
            return context.item_gone(number, map, x, y, z) == 1;
        case spell_known:
            return context.spell_known(number);
        // none, never and unreadable have no case of their own and end here.
        default:
            return false;
    }
}

}  // namespace vr
