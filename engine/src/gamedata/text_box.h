#pragma once
#include "gamedata/surface8.h"
#include "gamedata/text_layout.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vr {

class Font;
class RgbCanvas;

enum class TextAlign : std::uint8_t { left, centre, right };

// What becomes of a text too wide for its box: a paragraph wraps onto more lines, and its last line
// that still fits ends in "..." when the box has no room for the rest; a label stays on one line and
// ends in "...".
enum class TextFit : std::uint8_t { wrap, ellipsis };

// The place a text is drawn in: no pixel of its lines ever lands outside (x, y, w, h).
struct TextBox {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t w = 0;
    std::int32_t h = 0;
    TextAlign align = TextAlign::left;
    TextFit fit = TextFit::wrap;
    TextBytes bytes = TextBytes::engine;
    // Pixels added to the font's own distance between lines.
    std::int32_t line_gap = 0;

    ClipRect rect() const;
};

// One line of a text placed in its box: its bytes and the top-left corner of its line box.
struct BoxLine {
    std::string text;
    std::int32_t x = 0;
    std::int32_t top = 0;
};

// The height that `lines` lines of the font take (0 for none), `gap` pixels more apart than the font sets.
std::int32_t lines_height(const Font& font, std::int32_t lines, std::int32_t gap = 0);
// How many lines of the font, `gap` pixels more apart than the font sets, fit in `height` pixels.
std::int32_t lines_in(const Font& font, std::int32_t height, std::int32_t gap = 0);
// The text cut from its end and followed by "..." so that it is no wider than `width`; the text as it
// is when it fits; as much of "..." as fits when nothing of the text does.
std::string shorten_text(const Font& font, std::string_view text, std::int32_t width);
// The lines `text` wraps into at `width` pixels.
std::vector<std::string> wrap_lines(const Font& font, std::string_view text, std::int32_t width,
                                    TextBytes bytes = TextBytes::engine);
// The lines of `text` placed in `box`, top first; a box too low for one line gets none.
std::vector<BoxLine> place_text(const Font& font, std::string_view text, const TextBox& box);

// Draws `text` in `box` through `remap` when given, and gives the height its lines take.
std::int32_t draw_text_box(Surface8& surface, const Font& font, std::string_view text, const TextBox& box,
                           const RemapTable* remap = nullptr);
// The same on a canvas whose glyph pixels are `scale` × `scale` blocks; the box is in canvas pixels.
std::int32_t draw_text_box(RgbCanvas& canvas, const Font& font, std::string_view text, const TextBox& box,
                           std::int32_t scale);

}  // namespace vr
