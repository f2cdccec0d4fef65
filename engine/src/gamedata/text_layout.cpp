#include "gamedata/text_layout.h"

#include "gamedata/font.h"

#include <algorithm>

namespace vr {
namespace {

// The engine's own texts (messages, labels, help) show "%", "^", "~" and "*" as they are; only the
// game's texts give them their control meaning.
bool is_blank(char c, TextBytes bytes) {
    return c == ' ' || c == '\t' || c == '\r' || (bytes == TextBytes::game && (c == '%' || c == '^'));
}
bool is_break(char c, TextBytes bytes) {
    return c == '\n' || (bytes == TextBytes::game && (c == '~' || c == '*'));
}

// The running state of one layout: the pages so far and the line being filled.
struct Layout {
    Layout(const Font& f, std::int32_t limit) : font(f), page_height(limit) {}

    const Font& font;
    std::int32_t page_height;
    std::vector<TextPage> pages{1};
    std::string line;
    std::size_t line_start = 0;
    std::size_t page_start = 0;

    std::int32_t height_with(std::size_t lines) const {
        if (lines == 0) return 0;
        return font.height() + font.line_spacing() * static_cast<std::int32_t>(lines - 1);
    }

    void start_page(std::size_t at) {
        pages.back().length = static_cast<std::int32_t>(at - page_start);
        page_start = at;
        pages.emplace_back();
    }

    // Ends the current line at byte `pos`, first starting a new page when the line would not fit on
    // the current one. A page that has no line yet takes the line whatever its height, so that a font
    // taller than the limit gives one line a page rather than empty pages between the lines.
    void layout_text_break(std::size_t pos) {
        auto& page = pages.back();
        if (page_height > 0 && !page.lines.empty() && height_with(page.lines.size() + 1) > page_height)
            start_page(line.empty() ? pos : line_start);
        pages.back().width = std::max(pages.back().width, font.text_width(line));
        pages.back().lines.push_back(std::move(line));
        line.clear();
    }
};

}  // namespace

std::vector<TextPage> layout_text(const Font& font, std::string_view text, std::int32_t max_width,
                                  std::int32_t page_height, bool star_starts_page) {
    return layout_text(font, text, max_width, page_height, star_starts_page, TextBytes::game);
}

std::vector<TextPage> layout_text(const Font& font, std::string_view text, std::int32_t max_width,
                                  std::int32_t page_height, bool star_starts_page, TextBytes bytes) {
    Layout l{font, page_height};
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (is_blank(c, bytes)) {
            if (!l.line.empty()) l.line += (c == '\t' || c == '%') ? "    " : " ";
            ++pos;
            continue;
        }
        if (is_break(c, bytes)) {
            l.layout_text_break(pos);
            if (c == '*' && star_starts_page) l.start_page(pos + 1);
            ++pos;
            continue;
        }
        std::size_t end = pos;
        while (end < text.size() && !is_blank(text[end], bytes) && !is_break(text[end], bytes)) ++end;
        const std::string_view word = text.substr(pos, end - pos);
        if (l.line.empty()) l.line_start = pos;
        std::string candidate = l.line;
        candidate += word;
        if (font.text_width(candidate) <= max_width) {
            l.line = std::move(candidate);
            pos = end;
        } else if (!l.line.empty()) {
            while (!l.line.empty() && l.line.back() == ' ') l.line.pop_back();
            l.layout_text_break(pos);  // the word is read again at the start of the next line
        } else {
            // A text's width is the sum of its glyph widths, so the piece grows one glyph at a time.
            std::size_t piece = 1;
            std::int64_t width = font.glyph_width(static_cast<std::uint8_t>(word[0]));
            while (piece < word.size()) {
                width += font.glyph_width(static_cast<std::uint8_t>(word[piece]));
                if (width > max_width) break;
                ++piece;
            }
            l.line.assign(word.substr(0, piece));
            l.layout_text_break(pos);
            pos += piece;
        }
    }
    if (!l.line.empty()) l.layout_text_break(text.size());
    l.pages.back().length = static_cast<std::int32_t>(text.size() - l.page_start);
    for (auto& page : l.pages) page.height = l.height_with(page.lines.size());
    while (l.pages.size() > 1 && l.pages.back().lines.empty()) l.pages.pop_back();
    return std::move(l.pages);
}

}  // namespace vr
