#pragma once
// Reading the engine's JSON data files: a value of the wrong type gives an error that names the key
// and the type wanted ("hp: expected a number, found text"), never the JSON library's own text.
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace vr {

// A member or element of a data file that is missing or of the wrong type. Thrown inside a reader
// and caught by its loader, which reports the text with the file's name.
class JsonFieldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a message calls a value of this type: "an object", "a list", "text", "a number", "true or
// false" or "null".
const char* json_kind(const nlohmann::json& value);
const char* json_kind(const nlohmann::ordered_json& value);

// Throws JsonFieldError "<where>: expected <wanted>, found <json_kind(value)>".
[[noreturn]] void throw_wrong_json_type(std::string_view where, std::string_view wanted,
                                        const nlohmann::json& value);
[[noreturn]] void throw_wrong_json_type(std::string_view where, std::string_view wanted,
                                        const nlohmann::ordered_json& value);

// The member `key` of an object, or null when it has none; throws "the value holding <key>: expected
// an object, found ..." when `object` is no object.
const nlohmann::json* json_member(const nlohmann::json& object, std::string_view key);
// A member that must be there: throws "<key>: missing" when it is not.
const nlohmann::json& json_required(const nlohmann::json& object, std::string_view key);
// A member that must be there and be text.
std::string json_required_text(const nlohmann::json& object, std::string_view key);

// Throws JsonFieldError "<where>: <message>" for an error met below `where` (a key, an entry's id),
// so that the text leads from the file's top down to the value.
[[noreturn]] void throw_json_error_within(std::string_view where, const std::exception& inner);

}  // namespace vr
