#pragma once
// Reading the engine's JSON data files: a value of the wrong type gives an error that names the key
// and the type wanted ("hp: expected a number, found text"), never the JSON library's own text.
// Numbers are read in gamedata/json_number.h, whole documents parsed and written in
// gamedata/json_text.h.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vr {

// Files that the editor and the layouts write keep their keys in the order they were added.
using OrderedJson = nlohmann::ordered_json;

// A member or element of a data file that is missing or of the wrong type. Thrown inside a reader
// and caught by its loader, which reports the text with the file's name.
class JsonFieldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a message calls a value of this type: "an object", "a list", "text", "a number", "true or
// false" or "null".
const char* json_kind(const nlohmann::json& value);
const char* json_kind(const OrderedJson& value);

// Throws JsonFieldError "<where>: expected <wanted>, found <json_kind(value)>".
[[noreturn]] void throw_wrong_json_type(std::string_view where, std::string_view wanted,
                                        const nlohmann::json& value);
[[noreturn]] void throw_wrong_json_type(std::string_view where, std::string_view wanted,
                                        const OrderedJson& value);

// The member `key`, or null when there is none; a value that is no object has none. Never throws.
const nlohmann::json* json_find(const nlohmann::json& object, std::string_view key);
const OrderedJson* json_find(const OrderedJson& object, std::string_view key);

// The member `key` of an object, or null when it has none; throws "the value holding <key>: expected
// an object, found ..." when `object` is no object.
const nlohmann::json* json_member(const nlohmann::json& object, std::string_view key);
// The same for a member that must be an object when it is there ("<key>: expected an object").
const nlohmann::json* json_object_member(const nlohmann::json& object, std::string_view key);
// A member that must be there: throws "<key>: missing" when it is not.
const nlohmann::json& json_required(const nlohmann::json& object, std::string_view key);
// A member that must be there and be text.
std::string json_required_text(const nlohmann::json& object, std::string_view key);

// A value that must be text, a number, or true or false; throws naming `where` otherwise.
std::string json_text_of(const OrderedJson& value, std::string_view where);
double json_number_of(const OrderedJson& value, std::string_view where);
bool json_flag_of(const OrderedJson& value, std::string_view where);

// Throws naming `where` unless the value is of the kind named.
void json_require_object(const OrderedJson& value, std::string_view where);
void json_require_array(const OrderedJson& value, std::string_view where);
void json_require_object_or_null(const OrderedJson& value, std::string_view where);

// Optional members of an object (json_member): `fallback` when absent, the member's value when it is
// of the kind named, and a throw naming the key when it is not. Numbers are held to the type's range
// as json_saturated_i32 and json_saturated_float hold them.
std::string json_text_or(const nlohmann::json& object, std::string_view key, const std::string& fallback);
bool json_flag_or(const nlohmann::json& object, std::string_view key, bool fallback);
std::int32_t json_i32_or(const nlohmann::json& object, std::string_view key, std::int32_t fallback);
float json_float_or(const nlohmann::json& object, std::string_view key, float fallback);

// Optional members read without throwing: true and `out` set when the member is there and of the kind
// named, true and `out` left as it is when the member is absent, false when it is there but of another
// kind (the i32 and u32 readers take whole numbers only, json_is_i32 and json_is_u32).
bool json_read_text(const OrderedJson& object, const char* key, std::string& out);
bool json_read_i32(const OrderedJson& object, const char* key, std::int32_t& out);
bool json_read_u32(const OrderedJson& object, const char* key, std::uint32_t& out);

// The member `key` of an object read leniently: a number as json_to_i32 reads it, else `fallback`
// (no object, no such key, or a member that is no number). Never throws.
std::int32_t json_int(const nlohmann::json& value, std::string_view key, std::int32_t fallback);
// The member `key` of an object read as text: a string member's text, "" for null, and the one-line
// JSON text (`json_one_line_capped`) of any other member; "" when the value is no object or lacks the
// key. Never throws.
std::string json_text(const nlohmann::json& value, std::string_view key);

// The elements of an array, or the member values of an object in the order of their names;
// throws for anything else, naming the value as `where`.
std::vector<const nlohmann::json*> json_elements(const nlohmann::json& value,
                                                 std::string_view where = "a value");

// Throws JsonFieldError "<where>: <message>" for an error met below `where` (a key, an entry's id),
// so that the text leads from the file's top down to the value.
[[noreturn]] void throw_json_error_within(std::string_view where, const std::exception& inner);

// Runs `read`, putting `where` in front of the text of a wrongly shaped value met inside, so that the
// text leads from the file's top down to the value ("floors 2: tiles 1: frame: ...").
template <typename Read>
auto json_within(std::string_view where, Read&& read) -> decltype(read()) {
    try {
        return read();
    } catch (const JsonFieldError& e) {
        throw_json_error_within(where, e);
    }
}

// The name of the place `index` (from 0) in the list `key`: "origin 1" for the first.
inline std::string json_place(std::string_view key, std::size_t index) {
    return std::string(key) + " " + std::to_string(index + 1);
}

}  // namespace vr
