#include "party/json_read.h"

#include <cmath>
#include <limits>

namespace vr::json_read {

const json* member(const json& object, const char* key) {
    if (!object.is_object()) (void)object.at(key);  // the library's "cannot use at() with ..."
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::int64_t to_i64(const json& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : static_cast<std::int64_t>(u);
    }
    const double d = std::trunc(value.get<double>());  // throws for anything but a number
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
    const double d = value.get<double>();
    constexpr double hi = std::numeric_limits<float>::max();
    if (std::isnan(d)) return 0;
    return static_cast<float>(d > hi ? hi : d < -hi ? -hi : d);
}

std::int32_t i32_or(const json& object, const char* key, std::int32_t fallback) {
    const json* v = member(object, key);
    return v ? to_i32(*v) : fallback;
}

float float_or(const json& object, const char* key, float fallback) {
    const json* v = member(object, key);
    return v ? to_float(*v) : fallback;
}

bool bool_or(const json& object, const char* key, bool fallback) {
    const json* v = member(object, key);
    return v ? v->get<bool>() : fallback;
}

std::string string_or(const json& object, const char* key, const std::string& fallback) {
    const json* v = member(object, key);
    return v ? v->get<std::string>() : fallback;
}

std::vector<const json*> elements(const json& value) {
    if (!value.is_object() && !value.is_array()) (void)value.get<json::array_t>();  // "must be array"
    std::vector<const json*> out;
    for (const json& element : value) out.push_back(&element);  // an object's in name order
    return out;
}

}  // namespace vr::json_read
