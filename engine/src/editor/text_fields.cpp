// Cutting texts at whole UTF-8 characters: area names, notes and layer names come from files and may
// hold any character, and half of one must never reach a file or the screen.
#include "editor/text_fields.h"

namespace vr {

namespace {

bool continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

// The byte count a lead byte announces: 1 for ASCII, 2 to 4 for a lead byte, 0 for anything else.
std::size_t sequence_length(char c) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x80u) return 1;
    if (b >= 0xF0u && b <= 0xF7u) return 4;
    if (b >= 0xE0u) return b <= 0xEFu ? 3 : 0;
    if (b >= 0xC0u) return 2;
    return 0;
}

}  // namespace

void drop_last_character(std::string& text) {
    if (text.empty()) return;
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && continuation(text[start])) --start;
    if (sequence_length(text[start]) == text.size() - start)
        text.erase(start);
    else
        text.pop_back();
}

std::string utf8_prefix(const std::string& text, std::size_t bytes) {
    if (bytes >= text.size()) return text;
    std::size_t end = bytes;
    // A cut before a continuation byte would split its character: cut before the lead byte instead.
    while (end > 0 && continuation(text[end])) --end;
    return text.substr(0, end);
}

}  // namespace vr
