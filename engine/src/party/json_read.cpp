#include "party/json_read.h"

#include <cmath>
#include <limits>

#include "gamedata/json_field.h"

namespace vr::json_read {

const json* member(const json& object, const char* key) {
    return json_member(object, key);
}

const json* object_member(const json& object, const char* key) {
    const json* v = member(object, key);
    if (v && !v->is_object()) throw_wrong_json_type(key, "an object", *v);
    return v;
}

std::int64_t to_i64(const json& value) {
    // The library counts an unsigned number as an integer too: it is looked at first, so that one
    // past the signed range is held there rather than wrapped below zero.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (!value.is_number()) throw_wrong_json_type("a value", "a number", value);
    const double d = std::trunc(value.get<double>());
    // 2^63 is exact as a double; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (std::isnan(d)) return 0;
    if (d >= limit) return std::numeric_limits<std::int64_t>::max();
    if (d < -limit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
}

std::int32_t to_i32(const json& value) {
    const std::int64_t v = to_i64(value);
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v < lo ? lo : v > hi ? hi : v);
}

float to_float(const json& value) {
    if (!value.is_number()) throw_wrong_json_type("a value", "a number", value);
    const double d = value.get<double>();
    constexpr double hi = std::numeric_limits<float>::max();
    if (std::isnan(d)) return 0;
    return static_cast<float>(d > hi ? hi : d < -hi ? -hi : d);
}

// The member of an object when it is there; throws naming the key when it is not of the kind wanted.
const json* typed_member(const json& object, const char* key, bool (json::*is_kind)() const noexcept,
                         const char* wanted) {
    const json* v = member(object, key);
    if (v && !((*v).*is_kind)()) throw_wrong_json_type(key, wanted, *v);
    return v;
}

std::int32_t i32_or(const json& object, const char* key, std::int32_t fallback) {
    const json* v = typed_member(object, key, &json::is_number, "a number");
    return v ? to_i32(*v) : fallback;
}

float float_or(const json& object, const char* key, float fallback) {
    const json* v = typed_member(object, key, &json::is_number, "a number");
    return v ? to_float(*v) : fallback;
}

bool bool_or(const json& object, const char* key, bool fallback) {
    const json* v = typed_member(object, key, &json::is_boolean, "true or false");
    return v ? v->get<bool>() : fallback;
}

std::string string_or(const json& object, const char* key, const std::string& fallback) {
    const json* v = typed_member(object, key, &json::is_string, "text");
    return v ? v->get<std::string>() : fallback;
}

std::vector<const json*> elements(const json& value, std::string_view where) {
    if (!value.is_object() && !value.is_array()) throw_wrong_json_type(where, "a list", value);
    std::vector<const json*> out;
    for (const json& element : value) out.push_back(&element);  // an object's in name order
    return out;
}

}  // namespace vr::json_read
