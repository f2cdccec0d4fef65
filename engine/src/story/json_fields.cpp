/*
 * Reads numbers and text out of JSON values whose shape is not known beforehand, giving a fallback
 * or a fixed text where the value does not fit. json_int finds a member and leaves the range to
 * json_to_i32; json_text hands members that are not strings to compact_json, which measures the
 * depth before it lets the library write.
 */
#include "story/json_fields.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace vr {

namespace {

constexpr std::int64_t i32_min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t i32_max = std::numeric_limits<std::int32_t>::max();

}  // namespace

std::int32_t json_to_i32(const nlohmann::json& number) {
    // Unsigned numbers come first because the library's is_number_integer also accepts them, and
    // reading one above the signed 64-bit range as signed would turn it negative. For example,
    // 3000000000 gives 2147483647.
    if (number.is_number_unsigned()) {
        const auto u = number.get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(i32_max) ? static_cast<std::int32_t>(i32_max)
                                                        : static_cast<std::int32_t>(u);
    }
    if (number.is_number_integer()) {
        const auto i = number.get<std::int64_t>();
        return static_cast<std::int32_t>(i < i32_min ? i32_min : i > i32_max ? i32_max : i);
    }
    if (number.is_number_float()) {
        const double d = number.get<double>();
        // NaN fails both range comparisons below and would reach the cast, which is undefined for
        // it.
        if (std::isnan(d)) return 0;
        if (d <= static_cast<double>(i32_min)) return static_cast<std::int32_t>(i32_min);
        if (d >= static_cast<double>(i32_max)) return static_cast<std::int32_t>(i32_max);
        return static_cast<std::int32_t>(d);  // in range: truncates toward zero
    }
    return 0;
}

std::int32_t json_int(const nlohmann::json& value, std::string_view key, std::int32_t fallback) {
    if (!value.is_object()) return fallback;
    const auto member = value.find(key);
    if (member == value.end() || !member->is_number()) return fallback;
    return json_to_i32(*member);
}

std::string json_text(const nlohmann::json& value, std::string_view key) {
    if (!value.is_object()) return {};
    const auto member = value.find(key);
    if (member == value.end() || member->is_null()) return {};
    if (member->is_string()) return member->get<std::string>();
    return compact_json(*member);
}

std::string compact_json(const nlohmann::json& value) {
    if (!json_depth_within(value, json_nesting_limit)) return "[nested too deep]";
    // Bytes that are not valid UTF-8 are written as the replacement character; the library's
    // default would throw.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool json_depth_within(const nlohmann::json& value, std::size_t limit) {
    // Each entry is a value still to look into and the number of arrays and objects above it.
    std::vector<std::pair<const nlohmann::json*, std::size_t>> open{{&value, 0}};
    while (!open.empty()) {
        const auto [node, depth] = open.back();
        // The entry was copied out above, so the pop and the growth of the vector below cannot
        // invalidate it.
        open.pop_back();
        if (!node->is_structured()) continue;
        // With a limit of 1, [5] passes, while the inner array of [[5]] is at depth 1 and fails as
        // 2 > 1. A plain number passes even with a limit of 0.
        if (depth + 1 > limit) return false;
        for (const auto& child : *node) open.emplace_back(&child, depth + 1);
    }
    return true;
}

}  // namespace vr
