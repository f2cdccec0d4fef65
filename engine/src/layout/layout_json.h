#pragma once
// The checked reads that the layout readers share. Hand-edited files may hold any JSON value under
// any key, so every value's type and range is checked before it is read: nothing here throws.
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace vr::layout_json {

// Objects keep the text order of their keys, which decides between layer keys that read as one number.
using json = nlohmann::ordered_json;

// Deeper values are refused: copying and writing JSON recurse once per level, and a layout's values
// nest a few levels at most.
constexpr int max_depth = 256;

// Parses with comments allowed and without exceptions; a discarded value when the text does not parse
// or nests deeper than max_depth, which then sets `too_deep`.
inline json parse(std::string_view text, bool* too_deep = nullptr) {
    bool deep = false;
    const json::parser_callback_t limit = [&deep](int depth, json::parse_event_t event, json&) {
        const bool opens = event == json::parse_event_t::object_start || event == json::parse_event_t::array_start;
        if (opens && depth > max_depth) deep = true;
        return !deep;
    };
    json root;
    try {
        root = json::parse(text.begin(), text.end(), limit, false, true);
    } catch (...) {  // only allocation can still fail here
        root = json(json::value_t::discarded);
    }
    if (too_deep) *too_deep = deep;
    return deep ? json(json::value_t::discarded) : root;
}

// An integer (no fraction, no exponent) within the signed 32-bit range.
inline bool is_i32(const json& v) {
    if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= std::numeric_limits<std::int32_t>::max();
    if (!v.is_number_integer()) return false;
    const std::int64_t n = v.get<std::int64_t>();
    return n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max();
}

// A non-negative integer within the unsigned 32-bit range.
inline bool is_u32(const json& v) {
    return v.is_number_unsigned() && v.get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max();
}

inline std::int32_t as_i32(const json& v) {
    return static_cast<std::int32_t>(v.is_number_unsigned() ? static_cast<std::int64_t>(v.get<std::uint64_t>())
                                                            : v.get<std::int64_t>());
}

inline std::uint32_t as_u32(const json& v) {
    return static_cast<std::uint32_t>(v.get<std::uint64_t>());
}

// The member, or null when the object has none.
inline const json* member(const json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// An optional text member: false when present but not a string; absent leaves `out` as it is.
inline bool text_member(const json& object, const char* key, std::string& out) {
    const json* v = member(object, key);
    if (!v) return true;
    if (!v->is_string()) return false;
    out = v->get<std::string>();
    return true;
}

// Optional number members of the given kind: false when present but not such a number.
inline bool i32_member(const json& object, const char* key, std::int32_t& out) {
    const json* v = member(object, key);
    if (!v) return true;
    if (!is_i32(*v)) return false;
    out = as_i32(*v);
    return true;
}

inline bool u32_member(const json& object, const char* key, std::uint32_t& out) {
    const json* v = member(object, key);
    if (!v) return true;
    if (!is_u32(*v)) return false;
    out = as_u32(*v);
    return true;
}

// Compact JSON text of a value, invalid UTF-8 replaced rather than thrown.
inline std::string compact(const json& v) {
    return v.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace vr::layout_json
