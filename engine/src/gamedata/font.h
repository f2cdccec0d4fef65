#pragma once
#include "gamedata/surface8.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vr {

class Shape;

// One of the game's fonts: a font shape whose frame n is the glyph of byte n, with the metrics that
// text drawing and layout need. A byte without a glyph (past the frame count, or a frame that does
// not decode) counts 7 pixels wide and draws nothing; without a shape every byte does.
class Font {
public:
    static constexpr std::int32_t kMissingGlyphWidth = 7;

    // Takes the font shape (not owned; it must outlive the font) or none, and its font number. The
    // height and y offset become the largest over the frames that decode (0 when none does). The line
    // adjustment is 0 for fonts 4 and 9, 4 for fonts 10 and 11 and -1 for the others, and 0 without a
    // shape. Every glyph is decoded, in frame order, when the font is first used (most fonts are not
    // needed for the first picture a game draws).
    void init(const Shape* shape, std::int32_t font_number);

    // The width of the byte's glyph, or 7 without one.
    std::int32_t glyph_width(std::uint8_t c) const;
    // The sum of the glyph widths of the text's bytes.
    std::int32_t text_width(std::string_view text) const;
    // Draws the text on one line, each glyph with its hot spot at (pen x, y), through `remap` when
    // given; returns the pen x after the last glyph. Without a shape draws nothing and returns x.
    std::int32_t draw_text(Surface8& surface, std::int32_t x, std::int32_t y, std::string_view text,
                           const RemapTable* remap = nullptr) const;

    const Shape* shape() const { return m_shape; }
    std::int32_t height() const {
        measure();
        return m_height;
    }
    std::int32_t y_offset() const {
        measure();
        return m_y_offset;
    }
    std::int32_t line_adjustment() const { return m_line_adjustment; }
    // The distance from one line to the next.
    std::int32_t line_spacing() const { return height() + m_line_adjustment; }

private:
    const ShapeFrame* glyph(std::uint8_t c) const;
    // Decodes every glyph in frame order and takes the height and y offset from them, once.
    void measure() const {
        if (!m_measured) measure_glyphs();
    }
    void measure_glyphs() const;

    const Shape* m_shape = nullptr;
    // Taken on first use; a copy made before then measures on its own, from the same decoded frames.
    mutable bool m_measured = true;
    mutable std::int32_t m_height = 0;
    mutable std::int32_t m_y_offset = 0;
    std::int32_t m_line_adjustment = 0;
};

// An engine text (UTF-8: messages, labels, file names) in the bytes `font` draws. Each visible
// character the font has no glyph for becomes the font's "?" glyph, once per character: a
// character of several bytes (any beyond ASCII, as the game's fonts hold no known letters there)
// and each byte that is not UTF-8 alike. Blanks and control bytes stay as they are, and so does
// everything when the font has no "?". So a letter the font lacks shows as a mark, never as
// nothing or as several glyphs of the wrong letters.
std::string font_text(const Font& font, std::string_view text);
// True when `font_text` would change `text`.
bool needs_stand_ins(const Font& font, std::string_view text);

}  // namespace vr
