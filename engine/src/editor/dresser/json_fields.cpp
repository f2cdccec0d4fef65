#include "editor/dresser/json_fields.h"

#include <cmath>

namespace vr::dresser_json {

namespace {

// 2^63: the first double beyond the signed 64-bit range.
constexpr double kTwoTo63 = 9223372036854775808.0;

[[noreturn]] void raise_type_error(const OrderedJson& value, const char* wanted) {
    throw OrderedJson::type_error::create(
        302, std::string("type must be ") + wanted + ", but is " + value.type_name(), &value);
}

}  // namespace

std::optional<std::int64_t> whole_number(const OrderedJson& value) {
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
            raise_type_error(value, "number");
    }
}

std::int64_t whole_in(const OrderedJson& value, std::int64_t lo, std::int64_t hi) {
    const std::optional<std::int64_t> n = whole_number(value);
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

void require_object(const OrderedJson& value) {
    if (!value.is_object()) raise_type_error(value, "object");
}

void require_array(const OrderedJson& value) {
    if (!value.is_array()) raise_type_error(value, "array");
}

void require_object_or_null(const OrderedJson& value) {
    if (!value.is_object() && !value.is_null()) raise_type_error(value, "object");
}

std::int32_t int_or(const OrderedJson& object, const char* key, std::int32_t fallback) {
    const OrderedJson* v = member(object, key);
    return v ? to_int32(*v) : fallback;
}

double number_or(const OrderedJson& object, const char* key, double fallback) {
    const OrderedJson* v = member(object, key);
    return v ? v->get<double>() : fallback;
}

std::string text_or(const OrderedJson& object, const char* key, const std::string& fallback) {
    const OrderedJson* v = member(object, key);
    return v ? v->get<std::string>() : fallback;
}

}  // namespace vr::dresser_json
