#include "editor/dresser/json_fields.h"

#include <cmath>

#include "gamedata/json_field.h"

namespace vr::dresser_json {

namespace {

// 2^63: the first double beyond the signed 64-bit range.
constexpr double kTwoTo63 = 9223372036854775808.0;

}  // namespace

std::optional<std::int64_t> whole_number(const OrderedJson& value, std::string_view where) {
    switch (value.type()) {
        case OrderedJson::value_t::number_integer:
            return value.get<std::int64_t>();
        case OrderedJson::value_t::number_unsigned: {
            const auto u = value.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
            return static_cast<std::int64_t>(u);
        }
        case OrderedJson::value_t::number_float: {
            const double d = std::trunc(value.get<double>());
            if (!(d >= -kTwoTo63 && d < kTwoTo63)) return std::nullopt;
            return static_cast<std::int64_t>(d);
        }
        case OrderedJson::value_t::boolean:
            return value.get<bool>() ? 1 : 0;
        default:
            throw_wrong_json_type(where, "a number", value);
    }
}

std::int64_t whole_in(const OrderedJson& value, std::int64_t lo, std::int64_t hi, std::string_view where) {
    const std::optional<std::int64_t> n = whole_number(value, where);
    if (!n || *n < lo || *n > hi) throw OutOfRange("number " + value.dump() + " out of range");
    return *n;
}

bool parse_text(const std::string& text, const char* topic, OrderedJson& doc, std::string& error) {
    try {
        doc = OrderedJson::parse(text, nullptr, true, false);
    } catch (const OrderedJson::exception& e) {
        error = std::string(topic) + ": bad JSON: " + e.what();
        return false;
    }
    return true;
}

const OrderedJson* member(const OrderedJson& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

void require_object(const OrderedJson& value, std::string_view where) {
    if (!value.is_object()) throw_wrong_json_type(where, "an object", value);
}

void require_array(const OrderedJson& value, std::string_view where) {
    if (!value.is_array()) throw_wrong_json_type(where, "a list", value);
}

void require_object_or_null(const OrderedJson& value, std::string_view where) {
    if (!value.is_object() && !value.is_null()) throw_wrong_json_type(where, "an object", value);
}

std::string text_of(const OrderedJson& value, std::string_view where) {
    if (!value.is_string()) throw_wrong_json_type(where, "text", value);
    return value.get<std::string>();
}

double number_of(const OrderedJson& value, std::string_view where) {
    if (!value.is_number()) throw_wrong_json_type(where, "a number", value);
    return value.get<double>();
}

bool flag_of(const OrderedJson& value, std::string_view where) {
    if (!value.is_boolean()) throw_wrong_json_type(where, "true or false", value);
    return value.get<bool>();
}

std::int32_t int_or(const OrderedJson& object, const char* key, std::int32_t fallback) {
    const OrderedJson* v = member(object, key);
    return v ? to_int32(*v, key) : fallback;
}

double number_or(const OrderedJson& object, const char* key, double fallback) {
    const OrderedJson* v = member(object, key);
    return v ? number_of(*v, key) : fallback;
}

std::string text_or(const OrderedJson& object, const char* key, const std::string& fallback) {
    const OrderedJson* v = member(object, key);
    return v ? text_of(*v, key) : fallback;
}

}  // namespace vr::dresser_json
