#include "layout/layout_text.h"

#include <cstdarg>
#include <cstdio>

namespace vr {

std::string cut_at_character(std::string text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) return text;
    std::size_t end = max_bytes;
    // Continuation bytes (10xxxxxx) belong to the character that starts before them.
    std::size_t start = end;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    if (start < end) {
        const unsigned char lead = static_cast<unsigned char>(text[start]);
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // A lead byte whose character would run past the cut goes with it; stray continuation bytes
        // without a lead count one each and stay.
        if (lead >= 0xC0 && start + length > end) end = start;
    }
    text.resize(end);
    return text;
}

std::string format_piece(const char* pattern, ...) {
    std::va_list args;
    va_start(args, pattern);
    std::va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, pattern, args);
    va_end(args);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), pattern, again);
        text.resize(static_cast<std::size_t>(length));
    }
    va_end(again);
    return cut_at_character(std::move(text));
}

}  // namespace vr
