#pragma once
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vr {

// Reads a dialogue data file whole; false with "cannot open <path>" (or the size refusal).
bool read_dialog_text(const std::string& path, std::string& text, std::string& error);

// The text without its trailing blanks and line breaks: how a scripted line or menu answer is compared
// with the one a dialogue file names.
std::string_view without_line_end(std::string_view text);

// One find-and-replace rule for the texts of a usecode class's scripts.
struct SpeechRule {
    std::string find;
    std::string replace;
    bool word = true;    // match only where the find text stands as a whole word
    bool exact = false;  // match only a text that is, as a whole, the find text
};

// How the game's people speak once the story has made the Avatar known to them: per usecode class a
// list of rules applied to its scripts' texts, and the title that replaces the Avatar's name in
// barks. Read from avatar_title.json once at start-up.
struct SpeechRules {
    std::string mark = "known_avatar";  // the story mark that switches the rules on
    std::string title = "Avatar";
    bool name_in_speech = true;
    std::map<std::string, std::vector<SpeechRule>> classes;

    // Reads the file whole and parses it; false with "cannot open <path>" or "<path>: <message>".
    bool load_file(const std::string& path, std::string& error);
    // Parses the text (comments allowed). A failure keeps what was stored before it: the new mark,
    // title and switch, and the classes and rules read so far.
    bool parse(std::string_view text, std::string& error);
    // Applies the rules listed for the class name to the text, in order.
    void apply(const std::string& class_name, std::string& text) const;
    // The first position at or after `from` where `find` (or, when it begins with a lower-case
    // letter, its capitalised form, which sets `capitalised`) matches; with `whole_word` a match
    // touching a letter, digit or apostrophe on a side where the find text has one is refused.
    static std::optional<std::size_t> find_match(std::string_view text, std::string_view find, bool whole_word,
                                                 std::size_t from, bool& capitalised);
    // Every whole-word occurrence of the name replaced by the title; unchanged for an empty name or
    // one equal to the title.
    std::string substitute_name(const std::string& text, const std::string& name) const;
};

}  // namespace vr
