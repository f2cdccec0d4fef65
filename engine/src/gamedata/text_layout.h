#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vr {

class Font;

// One page of laid-out text.
struct TextPage {
    // The lines, top to bottom, as bytes of the source text (blanks and tabs already expanded).
    std::vector<std::string> lines;
    // How many bytes of the source text the page covers, up to where the next page starts.
    std::int32_t length = 0;
    // The width of the widest line (`Font::text_width`).
    std::int32_t width = 0;
    // 0 without lines, else the font height + line spacing × (lines − 1).
    std::int32_t height = 0;
};

// Whose text is laid out: the game's own, where "%", "^", "~" and "*" are control bytes, or the
// engine's (messages, labels, help), where they are plain characters.
enum class TextBytes : std::uint8_t { game, engine };

// Breaks `text` into lines no wider than `max_width` pixels and groups them into pages no taller than
// `page_height` (0: no limit). The game's own control bytes count: "^" and "%" are blanks ("%" and a
// tab add four), "~" and a newline end the line, and "*" ends the page when `star_starts_page` is
// set, else the line. A word too wide for a line of its own is cut. Always gives at least one page.
std::vector<TextPage> layout_text(const Font& font, std::string_view text, std::int32_t max_width,
                                  std::int32_t page_height, bool star_starts_page);
// The same for either kind of text; an engine text breaks only at blanks, tabs and newlines.
std::vector<TextPage> layout_text(const Font& font, std::string_view text, std::int32_t max_width,
                                  std::int32_t page_height, bool star_starts_page, TextBytes bytes);

}  // namespace vr
