#pragma once
// Reading the party's JSON files: members with defaults, and numbers turned into the engine's
// integer and float types without undefined conversions. Every reader throws JsonFieldError naming
// the key and the type wanted for a value of the wrong type, which the file's loader turns into its
// message.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vr::json_read {

using nlohmann::json;

// The member, or null when the object lacks it; throws when `object` is not an object.
const json* member(const json& object, const char* key);
// The same for a member that must be an object when it is there.
const json* object_member(const json& object, const char* key);

// A number cut toward zero and held to the type's range: 2.7 gives 2, 1e12 the largest i32.
std::int64_t to_i64(const json& value);
std::int32_t to_i32(const json& value);
// Held to the float range.
float to_float(const json& value);

std::int32_t i32_or(const json& object, const char* key, std::int32_t fallback);
float float_or(const json& object, const char* key, float fallback);
bool bool_or(const json& object, const char* key, bool fallback);
std::string string_or(const json& object, const char* key, const std::string& fallback);

// The elements of an array, or the member values of an object in the order of their names;
// throws for anything else, naming the value as `where`.
std::vector<const json*> elements(const json& value, std::string_view where = "a value");

}  // namespace vr::json_read
