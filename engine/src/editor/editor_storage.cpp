#include "editor/editor_storage.h"

#include <ctime>
#include <string_view>

#include <nlohmann/json.hpp>

#include "gamedata/json_field.h"
#include "gamedata/json_text.h"

namespace vr {

namespace {

constexpr std::size_t kMaxIdLength = 64;
constexpr std::size_t kTimestampBytes = 32;

// A "revision" member found in a layout text: where it starts, how long it is (key, colon and
// number) and the number's text.
struct RevisionMember {
    std::size_t at = 0, length = 0;
    std::string digits;
};

bool json_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// `"revision"`, spaces, a colon, spaces and a whole number, starting exactly at `at`.
bool revision_member_at(const std::string& text, std::size_t at, RevisionMember& out) {
    constexpr std::string_view key = "\"revision\"";
    if (text.compare(at, key.size(), key) != 0) return false;
    std::size_t i = at + key.size();
    while (i < text.size() && json_space(text[i])) ++i;
    if (i >= text.size() || text[i] != ':') return false;
    for (++i; i < text.size() && json_space(text[i]);) ++i;
    const std::size_t number = i;
    if (i < text.size() && text[i] == '-') ++i;
    const std::size_t first_digit = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == first_digit) return false;
    out = {at, i - at, text.substr(number, i - number)};
    return true;
}

// Where the top-level "revision" member (key, colon and number) stands, found by walking the text's
// nesting so that a group or marker carrying a "revision" of its own is passed over. Comments are
// skipped as the readers skip them.
bool find_top_level_revision(const std::string& text, RevisionMember& match) {
    std::int32_t depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '/' && i + 1 < text.size() && (text[i + 1] == '/' || text[i + 1] == '*')) {
            const bool line = text[i + 1] == '/';
            const std::size_t end = text.find(line ? "\n" : "*/", i + 2);
            if (end == std::string::npos) return false;
            i = line ? end : end + 1;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == '"') {
            if (depth == 1 && revision_member_at(text, i, match)) return true;
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
        }
    }
    return false;
}

}  // namespace

std::string set_revision(const std::string& text, std::int32_t n) {
    const std::string member = "\"revision\": " + std::to_string(n);
    RevisionMember match;
    if (find_top_level_revision(text, match))
        return text.substr(0, match.at) + member + text.substr(match.at + match.length);
    const std::size_t brace = text.find('{');
    if (brace == std::string::npos) return text;
    const std::size_t next = text.find_first_not_of(" \t\r\n", brace + 1);
    const std::string separator = next != std::string::npos && text[next] == '}' ? "" : ",";
    return text.substr(0, brace + 1) + "\n  " + member + separator + text.substr(brace + 1);
}

std::int32_t stored_revision(const std::string& text) {
    RevisionMember match;
    if (!find_top_level_revision(text, match)) return 0;
    // Base 10 and cut to 32 bits; a number longer than 64 bits keeps its last digits' worth.
    std::uint64_t value = 0;
    const std::string& digits = match.digits;
    const bool negative = !digits.empty() && digits[0] == '-';
    for (std::size_t i = negative ? 1 : 0; i < digits.size(); ++i)
        value = value * 10 + static_cast<std::uint64_t>(digits[i] - '0');
    if (negative) value = ~value + 1;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

bool valid_area_id(const std::string& id) {
    if (id.empty() || id.size() > kMaxIdLength || id[0] == '.' || id[0] == '_') return false;
    for (const char c : id) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-';
        if (!ok) return false;
    }
    return true;
}

std::function<std::int64_t()>& storage_clock() {
    static std::function<std::int64_t()> clock = [] { return static_cast<std::int64_t>(std::time(nullptr)); };
    return clock;
}

std::string utc_timestamp() {
    const std::time_t now = static_cast<std::time_t>(storage_clock()());
    std::tm parts{};
    if (!gmtime_r(&now, &parts)) return {};
    char text[kTimestampBytes] = {};
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return std::string(text, n);
}

std::string json_name(const std::string& text) {
    const OrderedJson root = parse_json_with_comments(text);
    if (!root.is_object()) return {};
    const OrderedJson* name = json_find(root, "name");
    return name && name->is_string() ? name->get<std::string>() : std::string();
}

}  // namespace vr
