/*
 * Loads the speech rules from JSON and rewrites script texts with them. `load_file` reads the text
 * and passes it to `parse`, which fills the title, the switches and the rule lists per class.
 * `apply` then runs one class's list over a text, and `substitute_name` swaps a name for the
 * title. Both leave the searching to `find_match` and resume behind what they have just inserted,
 * so replaced text is not searched again by the same rule.
 */
#include "story/speech_rules.h"

#include <exception>

#include <nlohmann/json.hpp>

#include "gamedata/file_read.h"
#include "gamedata/json_field.h"
#include "gamedata/json_number.h"

namespace vr {
namespace {

using nlohmann::json;

// The dialogue's files are a few kilobytes of hand-written JSON; anything this large is not one.
constexpr std::uint64_t max_dialog_file = 16u << 20;

bool is_word_char(char c) {
    // Bytes from 128 up fall in none of these ranges, so a letter outside ASCII counts as a word
    // boundary.
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '\'';
}

std::string strip_trailing_spaces(std::string_view s) {
    std::size_t end = s.size();
    while (end > 0 && s[end - 1] == ' ') --end;
    return std::string(s.substr(0, end));
}

}  // namespace

bool read_dialog_text(const std::string& path, std::string& text, std::string& error) {
    std::vector<std::uint8_t> bytes;
    const FileRead result = read_file_capped(path, max_dialog_file, bytes);
    // The size refusal has its own message; every other failure is reported as a file that cannot
    // be opened. In both cases `text` keeps its old content.
    if (result == FileRead::too_large) {
        error = file_read_error(result, path);
        return false;
    }
    if (result != FileRead::ok) {
        error = "cannot open " + path;
        return false;
    }
    text.assign(bytes.begin(), bytes.end());
    return true;
}

// The result is a view into the caller's text and is valid just as long as that text is.
std::string_view without_line_end(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\n' || text[end - 1] == '\r')) --end;
    return text.substr(0, end);
}

bool SpeechRules::load_file(const std::string& path, std::string& error) {
    std::string text;
    if (!read_dialog_text(path, text, error)) return false;
    std::string parse_error;
    if (!parse(text, parse_error)) {
        error = path + ": " + parse_error;
        return false;
    }
    return true;
}

bool SpeechRules::parse(std::string_view text, std::string& error) {
    try {
        // The arguments after the text mean no callback, exceptions on and comments skipped. The
        // handler below turns a syntax error into the returned message.
        const json root = json::parse(text, nullptr, true, true);
        if (!root.is_object()) {
            error = "not an object";
            return false;
        }
        // The current value is passed as the fallback for each of these three fields.
        mark = json_text_or(root, "mark", mark);
        title = json_text_or(root, "title", title);
        name_in_speech = json_flag_or(root, "name_in_speech", name_in_speech);
        // The old rules go before the new ones are looked up, so a file without a "classes" object
        // succeeds and leaves no rules at all.
        classes.clear();
        const json* listed = json_member(root, "classes");
        if (!listed || !listed->is_object()) return true;
        for (const auto& [name, rules] : listed->items()) {
            if (!rules.is_array()) {
                error = "class " + name + ": not a list";
                return false;
            }
            std::vector<SpeechRule>& list = classes[name];
            for (const json& element : rules) {
                SpeechRule rule;
                rule.find = json_text_or(element, "find", "");
                rule.replace = json_text_or(element, "replace", "");
                rule.word = json_flag_or(element, "word", true);
                rule.exact = json_flag_or(element, "exact", false);
                // An empty find text could match nothing, since `find_match` refuses it, so the
                // rule is reported here instead.
                if (rule.find.empty()) {
                    error = "class " + name + ": a rule without \"find\"";
                    return false;
                }
                list.push_back(std::move(rule));
            }
        }
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

std::optional<std::size_t> SpeechRules::find_match(std::string_view text, std::string_view find, bool whole_word,
                                                   std::size_t from, bool& capitalised) {
    capitalised = false;
    if (find.empty()) return std::nullopt;
    std::string upper;
    // `upper` stays empty unless the find text starts with a to z, and that emptiness switches the
    // second comparison off.
    if (find[0] >= 'a' && find[0] <= 'z') {
        upper = std::string(find);
        upper[0] = static_cast<char>(upper[0] - 'a' + 'A');
    }
    const bool first_word = is_word_char(find.front());
    const bool last_word = is_word_char(find.back());
    // Adding to `p` rather than subtracting from the text's size keeps the unsigned arithmetic
    // from wrapping when the find text is the longer one.
    for (std::size_t p = from; p + find.size() <= text.size(); ++p) {
        bool caps = false;
        if (text.compare(p, find.size(), find) != 0) {
            if (upper.empty() || text.compare(p, upper.size(), upper) != 0) continue;
            caps = true;
        }
        // With "stranger", the text "Strangers" matches at 0 in its capitalised form, but the "s"
        // at index 8 touches the match and it is refused.
        if (whole_word) {
            if (p > 0 && is_word_char(text[p - 1]) && first_word) continue;
            const std::size_t after = p + find.size();
            if (after < text.size() && is_word_char(text[after]) && last_word) continue;
        }
        capitalised = caps;
        return p;
    }
    return std::nullopt;
}

void SpeechRules::apply(const std::string& class_name, std::string& text) const {
    const auto it = classes.find(class_name);
    if (it == classes.end()) return;
    // Each rule sees the result of those before it: with "sir" to "friend" and then "friend" to
    // "Avatar", "sir" ends up as "Avatar".
    for (const SpeechRule& rule : it->second) {
        if (rule.exact) {
            const std::string stripped = strip_trailing_spaces(text);
            // The text's own trailing spaces are put back behind the replacement, so its padding
            // survives the exchange.
            if (stripped == strip_trailing_spaces(rule.find)) text = rule.replace + text.substr(stripped.size());
            continue;
        }
        std::size_t from = 0;
        bool caps = false;
        while (const auto at = find_match(text, rule.find, rule.word, from, caps)) {
            std::string put = rule.replace;
            // A capitalised match gets a capitalised replacement: "stranger" to "friend" turns
            // "Stranger" into "Friend".
            if (caps && !put.empty() && put[0] >= 'a' && put[0] <= 'z') put[0] = static_cast<char>(put[0] - 'a' + 'A');
            text.replace(*at, rule.find.size(), put);
            // Without this step a rule such as "old" to "old man" would find its own output again
            // and never finish.
            from = *at + put.size();
        }
    }
}

std::string SpeechRules::substitute_name(const std::string& text, const std::string& name) const {
    // A name equal to the title would just be replaced by itself, and an empty one has nothing to
    // search for.
    if (name.empty() || name == title) return text;
    std::string out = text;
    std::size_t from = 0;
    bool caps = false;
    while (const auto at = find_match(out, name, true, from, caps)) {
        out.replace(*at, name.size(), title);
        from = *at + title.size();
    }
    return out;
}

}  // namespace vr
