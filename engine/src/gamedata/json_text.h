#pragma once
// Whole JSON documents: parsing the engine's files without an exception leaving the reader, guarding
// against values nested deep enough to exhaust the stack, and the one-line text of a value.
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace vr {

// How deep the engine follows nested JSON values. Real conditions, records and layouts go a handful of
// levels down; a file nested far deeper is damaged or hostile, and every walk of such a value
// (building, copying, evaluating, writing it back as text) recurses once per level.
inline constexpr std::size_t json_nesting_limit = 256;

// Whether no path from the value down to a leaf is longer than `limit` arrays and objects. Walks
// without recursion and stops at the first path found too long.
bool json_depth_within(const nlohmann::json& value, std::size_t limit);

// The library's one-line text of a value: no blanks, an object's members in the value's own order,
// bytes that are not valid UTF-8 replaced rather than thrown.
std::string json_one_line(const nlohmann::json& value);
std::string json_one_line(const nlohmann::ordered_json& value);
// The same, but a value nested deeper than `json_nesting_limit` is not written (the writer would
// recurse once per level) and gives "[nested too deep]".
std::string json_one_line_capped(const nlohmann::json& value);

// Parses with comments allowed and without exceptions, keys in their text's order. A discarded value
// when the text does not parse or opens a value deeper than `json_nesting_limit` levels below the top,
// which then sets `too_deep`.
nlohmann::ordered_json parse_json_with_comments(std::string_view text, bool* too_deep = nullptr);

// Parses a text without comments into `doc`, keys in their text's order. On a parse error gives false
// with `topic` + ": bad JSON: " and the library's message in `error`.
bool parse_json_text(const std::string& text, const char* topic, nlohmann::ordered_json& doc,
                     std::string& error);

}  // namespace vr
