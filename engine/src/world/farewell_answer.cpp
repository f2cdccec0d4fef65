/*
 * Sorts an answer into a kind by reducing its text to a plain form and matching that against fixed
 * phrases. Topic changes are tried first, then whole farewells, then farewell openings; what
 * matches none is ordinary.
 */
#include "world/farewell_answer.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>

namespace vr {
namespace {

// Entries must be in the reduced form, lower case with single blanks and no closing marks, or they
// can never match.
constexpr std::array<std::string_view, 26> topic_changes = {
    "back", "go back", "something else", "talk about something else", "let's talk about something else",
    "let us talk about something else", "other topics", "another topic", "never mind", "nevermind",
    "never mind, thank you", "nevermind, thank you", "nothing", "nothing, thank you", "nothing, nevermind",
    "nothing. nevermind", "nothing, never mind", "nothing right now", "umm... nothing right now", "done",
    "none", "no more", "that is all", "that's all", "enough", "cancel"};

constexpr std::array<std::string_view, 12> farewells = {
    "bye", "exit", "leave", "goodbye", "good bye", "good day", "farewell", "i must go", "i must be going",
    "good day to you", "no, sorry. goodbye", "uhm, ... i've got to leave now"};

constexpr std::array<std::string_view, 3> farewell_openings = {"goodbye, ", "farewell, ", "good day to you, "};

bool listed(std::string_view text, std::span<const std::string_view> list) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

}  // namespace

AnswerKind answer_kind(std::string_view text) {
    std::string s;
    // "  Never  mind!! " becomes "never mind". Punctuation inside the text stays, so phrases with
    // commas are listed separately.
    for (char c : text) {
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower == ' ' && (s.empty() || s.back() == ' ')) continue;
        s += lower;
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '!' || s.back() == '.' || s.back() == '?')) s.pop_back();
    if (listed(s, topic_changes) || s.starts_with("enough about ")) return AnswerKind::topic_change;
    if (listed(s, farewells)) return AnswerKind::farewell;
    // The openings include the comma and blank: "Farewell, friend." is a farewell, but "Farewell
    // friend" is ordinary.
    for (std::string_view opening : farewell_openings)
        if (s.starts_with(opening)) return AnswerKind::farewell;
    return AnswerKind::ordinary;
}

}  // namespace vr
