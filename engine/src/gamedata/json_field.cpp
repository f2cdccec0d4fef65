/*
 * Turns members and values of a parsed JSON document into C++ values, in three degrees of
 * strictness. The strict readers go through json_member, which refuses a holder that is no object,
 * then check the type before converting, so a bad value ends in throw_wrong_json_type and a
 * JsonFieldError. The json_read_ functions report a bad member by returning false, and json_int
 * and json_text fall back quietly. Small templates carry the work that is the same for both
 * document kinds, and the public overloads pick the instantiation. Pointers and references handed
 * out point into the caller's document, which must outlive them.
 */
#include "gamedata/json_field.h"

#include <nlohmann/json.hpp>

#include "gamedata/json_number.h"
#include "gamedata/json_text.h"

namespace vr {

namespace {

// Both kinds of document share the library's list of value types.
const char* kind_name(nlohmann::json::value_t type) {
    switch (type) {
        case nlohmann::json::value_t::object:
            return "an object";
        case nlohmann::json::value_t::array:
            return "a list";
        case nlohmann::json::value_t::string:
            return "text";
        case nlohmann::json::value_t::boolean:
            return "true or false";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
        case nlohmann::json::value_t::number_float:
            return "a number";
        case nlohmann::json::value_t::null:
        case nlohmann::json::value_t::binary:
        case nlohmann::json::value_t::discarded:
            break;
    }
    // Null, binary and discarded values all end here, so a message calls each of them "null".
    return "null";
}

[[noreturn]] void throw_wrong_kind(std::string_view where, std::string_view wanted, const char* found) {
    throw JsonFieldError(std::string(where) + ": expected " + std::string(wanted) + ", found " + found);
}

// The library's find gives end() for a value that is no object, so one comparison covers both that
// case and a missing key. The pointer refers to the element inside the document; adding members to
// an ordered document can move its elements and leave it dangling.
template <typename Json>
const Json* find_member(const Json& object, std::string_view key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// The type is checked before get because the library would otherwise throw its own exception type,
// which json_within does not catch and which would not name the place.
template <typename Json>
std::string text_of(const Json& value, std::string_view where) {
    if (!value.is_string()) throw_wrong_json_type(where, "text", value);
    return value.template get<std::string>();
}

template <typename Json>
bool flag_of(const Json& value, std::string_view where) {
    if (!value.is_boolean()) throw_wrong_json_type(where, "true or false", value);
    return value.template get<bool>();
}

// The member of an object when it is there; throws naming the key when it is not of the kind wanted.
const nlohmann::json* typed_member(const nlohmann::json& object, std::string_view key,
                                   bool (nlohmann::json::*is_kind)() const noexcept, const char* wanted) {
    const nlohmann::json* v = json_member(object, key);
    // An absent member passes through as null for the caller to replace with its fallback. A
    // member that is present but holds JSON null is not absent: {"hp": null} read as a number
    // throws "hp: expected a number, found null".
    if (v && !(v->*is_kind)()) throw_wrong_json_type(key, wanted, *v);
    return v;
}

// An optional whole-number member of the kind `is` accepts, read by `as`.
template <typename T>
bool read_whole(const OrderedJson& object, const char* key, T& out, bool (*is)(const OrderedJson&),
                T (*as)(const OrderedJson&)) {
    // json_find rather than json_member keeps this path free of throws: an `object` that is no
    // object counts as lacking the key, which gives true with `out` untouched.
    const OrderedJson* v = json_find(object, key);
    if (!v) return true;
    // This must come before `as`, which converts without checking type or range itself.
    if (!is(*v)) return false;
    out = as(*v);
    return true;
}

}  // namespace

const char* json_kind(const nlohmann::json& value) {
    return kind_name(value.type());
}

const char* json_kind(const OrderedJson& value) {
    return kind_name(value.type());
}

void throw_wrong_json_type(std::string_view where, std::string_view wanted, const nlohmann::json& value) {
    throw_wrong_kind(where, wanted, json_kind(value));
}

void throw_wrong_json_type(std::string_view where, std::string_view wanted, const OrderedJson& value) {
    throw_wrong_kind(where, wanted, json_kind(value));
}

const nlohmann::json* json_find(const nlohmann::json& object, std::string_view key) {
    return find_member(object, key);
}

const OrderedJson* json_find(const OrderedJson& object, std::string_view key) {
    return find_member(object, key);
}

const nlohmann::json* json_member(const nlohmann::json& object, std::string_view key) {
    // Without this check a list or a number would look like an object that merely lacks the key,
    // and callers would silently use their fallbacks.
    if (!object.is_object())
        throw_wrong_json_type("the value holding " + std::string(key), "an object", object);
    return find_member(object, key);
}

const nlohmann::json* json_object_member(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* v = json_member(object, key);
    if (v && !v->is_object()) throw_wrong_json_type(key, "an object", *v);
    return v;
}

// Only absence counts as missing. A member holding null is returned like any other, so
// json_required_text reports it as "expected text, found null". The reference is into `object`.
const nlohmann::json& json_required(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* value = json_member(object, key);
    if (!value) throw JsonFieldError(std::string(key) + ": missing");
    return *value;
}

std::string json_required_text(const nlohmann::json& object, std::string_view key) {
    return text_of(json_required(object, key), key);
}

std::string json_text_of(const OrderedJson& value, std::string_view where) {
    return text_of(value, where);
}

// Integers are accepted too and converted; beyond 2^53 a double can no longer hold each of them
// exactly.
double json_number_of(const OrderedJson& value, std::string_view where) {
    if (!value.is_number()) throw_wrong_json_type(where, "a number", value);
    return value.get<double>();
}

bool json_flag_of(const OrderedJson& value, std::string_view where) {
    return flag_of(value, where);
}

void json_require_object(const OrderedJson& value, std::string_view where) {
    if (!value.is_object()) throw_wrong_json_type(where, "an object", value);
}

void json_require_array(const OrderedJson& value, std::string_view where) {
    if (!value.is_array()) throw_wrong_json_type(where, "a list", value);
}

// Null passes as an object without members: json_find on it finds nothing, so its optional members
// read as absent.
void json_require_object_or_null(const OrderedJson& value, std::string_view where) {
    if (!value.is_object() && !value.is_null()) throw_wrong_json_type(where, "an object", value);
}

std::string json_text_or(const nlohmann::json& object, std::string_view key, const std::string& fallback) {
    const nlohmann::json* v = typed_member(object, key, &nlohmann::json::is_string, "text");
    return v ? v->get<std::string>() : fallback;
}

bool json_flag_or(const nlohmann::json& object, std::string_view key, bool fallback) {
    const nlohmann::json* v = typed_member(object, key, &nlohmann::json::is_boolean, "true or false");
    return v ? v->get<bool>() : fallback;
}

std::int32_t json_i32_or(const nlohmann::json& object, std::string_view key, std::int32_t fallback) {
    const nlohmann::json* v = typed_member(object, key, &nlohmann::json::is_number, "a number");
    // typed_member has already settled that this is a number, so the conversion cannot throw for
    // its type. It drops fractions and clamps: 2.9 gives 2, and 3000000000 gives 2147483647.
    return v ? json_saturated_i32(*v) : fallback;
}

float json_float_or(const nlohmann::json& object, std::string_view key, float fallback) {
    const nlohmann::json* v = typed_member(object, key, &nlohmann::json::is_number, "a number");
    return v ? json_saturated_float(*v) : fallback;
}

// `out` is assigned only after the type check, so a false return leaves the caller's default in
// place.
bool json_read_text(const OrderedJson& object, const char* key, std::string& out) {
    const OrderedJson* v = json_find(object, key);
    if (!v) return true;
    if (!v->is_string()) return false;
    out = v->get<std::string>();
    return true;
}

// Stricter than json_i32_or: a number stored as floating point, even 3.0, or one outside the range
// gives false instead of being truncated or clamped.
bool json_read_i32(const OrderedJson& object, const char* key, std::int32_t& out) {
    return read_whole(object, key, out, &json_is_i32, &json_as_i32);
}

bool json_read_u32(const OrderedJson& object, const char* key, std::uint32_t& out) {
    return read_whole(object, key, out, &json_is_u32, &json_as_u32);
}

// The fallback stands in for a wrong type, not for a number out of range, which is clamped. With a
// fallback of 7, the text "5" gives 7, while 3000000000 gives 2147483647.
std::int32_t json_int(const nlohmann::json& value, std::string_view key, std::int32_t fallback) {
    if (!value.is_object()) return fallback;
    const auto member = value.find(key);
    if (member == value.end() || !member->is_number()) return fallback;
    return json_to_i32(*member);
}

std::string json_text(const nlohmann::json& value, std::string_view key) {
    if (!value.is_object()) return {};
    const auto member = value.find(key);
    if (member == value.end() || member->is_null()) return {};
    // Strings are returned whole and without JSON quoting; only the other kinds go through the
    // capped one-line form, so the number 5 becomes "5".
    if (member->is_string()) return member->get<std::string>();
    return json_one_line_capped(*member);
}

std::vector<const nlohmann::json*> json_elements(const nlohmann::json& value, std::string_view where) {
    if (!value.is_object() && !value.is_array()) throw_wrong_json_type(where, "a list", value);
    std::vector<const nlohmann::json*> out;
    // Binding by reference matters, since the addresses kept must be those of the document's own
    // elements. They hold only while `value` lives and is not changed. An empty list or object
    // gives an empty vector.
    for (const nlohmann::json& element : value) out.push_back(&element);  // an object's in name order
    return out;
}

// Throwing the same type again lets each enclosing json_within add its own prefix: "frame:
// missing" inside "tiles 1" becomes "tiles 1: frame: missing". The text is copied, so `inner` need
// not outlive the call.
void throw_json_error_within(std::string_view where, const std::exception& inner) {
    throw JsonFieldError(std::string(where) + ": " + inner.what());
}

}  // namespace vr
