#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace vr {

// How deep the engine follows nested JSON values of its story and growth data. Real conditions and
// records go a handful of levels down; a file nested far deeper is damaged or hostile, and every walk
// of such a value (building, evaluating, writing it back as text) recurses once per level.
inline constexpr std::size_t json_nesting_limit = 256;

// A JSON number as a 32-bit signed integer: a fraction is cut toward zero and a value beyond the
// range is held at its nearest end (NaN reads as 0), so that no conversion is out of range. Any
// value that is no number reads as 0. Every number field of the growth and story data goes through
// here.
std::int32_t json_to_i32(const nlohmann::json& number);

// The member `key` of an object read as a number (`json_to_i32`); `fallback` when the value is no
// object, the key is missing or the member is no number (a string, boolean, null, array or object).
std::int32_t json_int(const nlohmann::json& value, std::string_view key, std::int32_t fallback);

// The member `key` of an object read as text: a string member's text, "" for null, and the compact
// JSON text (`compact_json`) of any other member; "" when the value is no object or lacks the key.
std::string json_text(const nlohmann::json& value, std::string_view key);

// The library's one-line text of a value: no blanks, members in key order. A value nested deeper
// than `json_nesting_limit` is not written (the writer would recurse once per level) and gives
// "[nested too deep]".
std::string compact_json(const nlohmann::json& value);

// Whether no path from the value down to a leaf is longer than `limit` arrays and objects. Walks
// without recursion and stops at the first path found too long.
bool json_depth_within(const nlohmann::json& value, std::size_t limit);

}  // namespace vr
