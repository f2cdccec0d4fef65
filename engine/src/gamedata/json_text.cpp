/*
 * Reads JSON text into ordered documents and writes values back as one line, with nesting depth as
 * the shared concern. The depth walk keeps its own stack, so it can vet a value before the
 * recursive writer touches it. One parser enforces the depth limit while reading; the other
 * reports library errors as text and applies no limit.
 */
#include "gamedata/json_text.h"

#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace vr {

bool json_depth_within(const nlohmann::json& value, std::size_t limit) {
    // Each entry is a value still to look into and the number of arrays and objects above it.
    std::vector<std::pair<const nlohmann::json*, std::size_t>> open{{&value, 0}};
    while (!open.empty()) {
        const auto [node, depth] = open.back();
        open.pop_back();
        if (!node->is_structured()) continue;
        // A scalar adds no level: with a limit of 1, [1] passes, while [[1]] fails when its inner
        // array arrives with depth 1.
        if (depth + 1 > limit) return false;
        for (const auto& child : *node) open.emplace_back(&child, depth + 1);
    }
    return true;
}

std::string json_one_line(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string json_one_line(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string json_one_line_capped(const nlohmann::json& value) {
    if (!json_depth_within(value, json_nesting_limit)) return "[nested too deep]";
    return json_one_line(value);
}

nlohmann::ordered_json parse_json_with_comments(std::string_view text, bool* too_deep) {
    using Json = nlohmann::ordered_json;
    constexpr int max_depth = static_cast<int>(json_nesting_limit);
    bool deep = false;
    const Json::parser_callback_t limit = [&deep](int depth, Json::parse_event_t event, Json&) {
        const bool opens =
            event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        // The parser passes depth 0 for the outermost value, so an opening at depth 256 still
        // passes and one at 257 sets the flag. From then on every event is refused, so nothing
        // deeper is stored.
        if (opens && depth > max_depth) deep = true;
        return !deep;
    };
    Json root;
    try {
        root = Json::parse(text.begin(), text.end(), limit, false, true);
    } catch (...) {  // only allocation can still fail here
        root = Json(Json::value_t::discarded);
    }
    if (too_deep) *too_deep = deep;
    return deep ? Json(Json::value_t::discarded) : root;
}

bool parse_json_text(const std::string& text, const char* topic, nlohmann::ordered_json& doc,
                     std::string& error) {
    try {
        // A throwing parse never reaches the assignment, so `doc` keeps its earlier content on
        // failure.
        doc = nlohmann::ordered_json::parse(text, nullptr, true, false);
    } catch (const nlohmann::ordered_json::exception& e) {
        error = std::string(topic) + ": bad JSON: " + e.what();
        return false;
    }
    return true;
}

}  // namespace vr
