#include "gamedata/json_field.h"

#include <nlohmann/json.hpp>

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
    return "null";
}

[[noreturn]] void throw_wrong_kind(std::string_view where, std::string_view wanted, const char* found) {
    throw JsonFieldError(std::string(where) + ": expected " + std::string(wanted) + ", found " + found);
}

}  // namespace

const char* json_kind(const nlohmann::json& value) {
    return kind_name(value.type());
}

const char* json_kind(const nlohmann::ordered_json& value) {
    return kind_name(value.type());
}

void throw_wrong_json_type(std::string_view where, std::string_view wanted, const nlohmann::json& value) {
    throw_wrong_kind(where, wanted, json_kind(value));
}

void throw_wrong_json_type(std::string_view where, std::string_view wanted,
                           const nlohmann::ordered_json& value) {
    throw_wrong_kind(where, wanted, json_kind(value));
}

const nlohmann::json* json_member(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object())
        throw_wrong_json_type("the value holding " + std::string(key), "an object", object);
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

const nlohmann::json& json_required(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* value = json_member(object, key);
    if (!value) throw JsonFieldError(std::string(key) + ": missing");
    return *value;
}

std::string json_required_text(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json& value = json_required(object, key);
    if (!value.is_string()) throw_wrong_json_type(key, "text", value);
    return value.get<std::string>();
}

void throw_json_error_within(std::string_view where, const std::exception& inner) {
    throw JsonFieldError(std::string(where) + ": " + inner.what());
}

}  // namespace vr
