#pragma once
// Texts typed into the editor's dialogs and shown in its lines: a note without its surrounding
// blanks, a list of tags, and cutting texts that may hold UTF-8 at whole characters.
#include <string>
#include <vector>

namespace vr {

// The text without leading and trailing blanks and tabs; all blanks give the empty text.
std::string trim_blanks(const std::string& text);
// The pieces between ',' and ';', each trimmed, empty ones left out, in order (repeats stay).
std::vector<std::string> split_tags(const std::string& text);
// Removes the whole last character of a UTF-8 text (one byte when the end is not well formed), so
// that no half character is left behind; an empty text stays empty.
void drop_last_character(std::string& text);
// The longest start of the text of at most `bytes` bytes that does not end inside a character.
std::string utf8_prefix(const std::string& text, std::size_t bytes);

}  // namespace vr
