#include "gamedata/font.h"

#include "gamedata/shape.h"
#include "gamedata/text_draw_log.h"

#include <algorithm>
#include <limits>

namespace vr {
namespace {

// Widths add up in 64 bits and stop at the 32-bit limit, so that no text, however long, wraps.
std::int32_t add_width(std::int32_t a, std::int32_t b) {
    const std::int64_t sum = std::int64_t{a} + b;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

void Font::init(const Shape* shape, std::int32_t font_number) {
    m_shape = shape;
    m_height = 0;
    m_y_offset = 0;
    m_line_adjustment = 0;
    m_measured = shape == nullptr;
    if (!shape) return;
    switch (font_number) {
        case 4:
        case 9:
            m_line_adjustment = 0;
            break;
        case 10:
        case 11:
            m_line_adjustment = 4;
            break;
        default:
            m_line_adjustment = -1;
            break;
    }
}

void Font::measure_glyphs() const {
    m_measured = true;
    for (std::uint32_t i = 0; i < m_shape->frame_count(); ++i) {
        if (const ShapeFrame* f = m_shape->frame(i)) {
            m_height = std::max(m_height, f->height);
            m_y_offset = std::max(m_y_offset, f->y_offset);
        }
    }
}

const ShapeFrame* Font::glyph(std::uint8_t c) const {
    if (!m_shape || c >= m_shape->frame_count()) return nullptr;
    // The frames decode in the order the measure takes them, whichever glyph is asked for first.
    measure();
    return m_shape->frame(c);
}

std::int32_t Font::glyph_width(std::uint8_t c) const {
    const ShapeFrame* f = glyph(c);
    return f ? f->width : kMissingGlyphWidth;
}

std::int32_t Font::text_width(std::string_view text) const {
    std::int32_t width = 0;
    for (char c : text) width = add_width(width, glyph_width(static_cast<std::uint8_t>(c)));
    return width;
}

std::int32_t Font::draw_text(Surface8& surface, std::int32_t x, std::int32_t y, std::string_view text,
                             const RemapTable* remap) const {
    if (!m_shape) return x;
    if (TextDrawLog::active()) {
        const std::int32_t top = y - y_offset();
        report_text_draw(&surface, ClipRect{x, top, add_width(x, text_width(text)), add_width(top, height())},
                         surface.clip(), line_spacing(), text);
    }
    for (char c : text) {
        const ShapeFrame* f = glyph(static_cast<std::uint8_t>(c));
        if (f) surface.draw_frame(*f, x, y, false, nullptr, nullptr, remap);
        x = add_width(x, f ? f->width : kMissingGlyphWidth);
    }
    return x;
}

namespace {

constexpr char kStandIn = '?';

// The length of the UTF-8 character at the start of `text`: 1 for ASCII and for a byte that
// starts no valid character.
std::size_t character_length(std::string_view text) {
    const auto lead = static_cast<std::uint8_t>(text[0]);
    const std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
    if (length == 1 || length > text.size() || lead > 0xF4) return 1;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<std::uint8_t>(text[i]) & 0xC0) != 0x80) return 1;
    return length;
}

bool has_glyph(const Font& font, std::uint8_t c) {
    if (!font.shape() || c >= font.shape()->frame_count()) return false;
    font.height();  // every glyph decodes in frame order first, as drawing has them
    return font.shape()->frame(c) != nullptr;
}

// A byte that is drawn as itself: a blank or control byte, or a visible ASCII letter the font has.
bool drawn_as_is(const Font& font, std::uint8_t c) {
    return c <= ' ' || c == 0x7F || (c < 0x80 && has_glyph(font, c));
}

bool has_stand_in(const Font& font) {
    return has_glyph(font, static_cast<std::uint8_t>(kStandIn));
}

}  // namespace

bool needs_stand_ins(const Font& font, std::string_view text) {
    for (char c : text)
        if (!drawn_as_is(font, static_cast<std::uint8_t>(c))) return has_stand_in(font);
    return false;
}

std::string font_text(const Font& font, std::string_view text) {
    if (!needs_stand_ins(font, text)) return std::string(text);
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = character_length(text);
        const auto c = static_cast<std::uint8_t>(text[0]);
        out += length == 1 && drawn_as_is(font, c) ? text[0] : kStandIn;
        text.remove_prefix(length);
    }
    return out;
}

}  // namespace vr
