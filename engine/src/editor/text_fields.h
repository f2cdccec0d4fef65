#pragma once
// Texts typed into the editor's dialogs: a note without its surrounding blanks, and a list of tags.
#include <string>
#include <vector>

namespace vr {

// The text without leading and trailing blanks and tabs; all blanks give the empty text.
std::string trim_blanks(const std::string& text);
// The pieces between ',' and ';', each trimmed, empty ones left out, in order (repeats stay).
std::vector<std::string> split_tags(const std::string& text);

}  // namespace vr
