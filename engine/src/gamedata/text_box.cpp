/*
 * Fits text into a box, then draws it on a surface or an enlarged canvas. Text goes through
 * `place_text`, which asks `lines_in` how many rows the box holds, wraps or shortens the text to
 * suit, and gives each line its corner. The surface overload takes a shorter path for one-line
 * labels and makes the same cuts in reused buffers. Both overloads hold a `TextBoxScope` while
 * drawing, so an installed draw log checks the ink against the box, and cuts are reported to that
 * log too.
 */
#include "gamedata/text_box.h"

#include "gamedata/font.h"
#include "gamedata/rgb_canvas.h"
#include "gamedata/text_draw_log.h"

#include <algorithm>

namespace vr {
namespace {

constexpr std::string_view kEllipsis = "...";

std::int32_t aligned_x(const Font& font, std::string_view line, std::int32_t x, std::int32_t w,
                       TextAlign align) {
    const std::int32_t free = w - font.text_width(line);
    switch (align) {
        case TextAlign::centre:
            return x + free / 2;
        case TextAlign::right:
            return x + free;
        case TextAlign::left:
            break;
    }
    return x;
}

// Puts into `out` the text with "..." after it, cut from its end until both fit in `width`; `out`'s
// storage is reused.
constexpr std::size_t kCutLineRoom = 256;

// The dots are added even when the text alone would fit, so callers test the width first, unless
// dropped lines make the dots necessary anyway.
void put_with_ellipsis(const Font& font, std::string_view text, std::int32_t width, std::string& out) {
    std::string_view kept = text;
    const std::int32_t dots_width = font.text_width(kEllipsis);
    while (!kept.empty() && font.text_width(kept) + dots_width > width) kept.remove_suffix(1);
    while (!kept.empty() && kept.back() == ' ') kept.remove_suffix(1);
    // Nothing of the text fits beside the dots, so they stand alone and lose one at a time: with
    // dots 3 wide and `width` 7, ".." is left, and below 3 the result is empty.
    if (kept.empty()) {
        std::string_view dots = kEllipsis;
        while (!dots.empty() && font.text_width(dots) > width) dots.remove_suffix(1);
        out.assign(dots);
        return;
    }
    out.assign(kept);
    out.append(kEllipsis);
}

std::string with_ellipsis(const Font& font, std::string_view text, std::int32_t width) {
    std::string out;
    put_with_ellipsis(font, text, width, out);
    return out;
}

}  // namespace

ClipRect TextBox::rect() const { return ClipRect{x, y, x + std::max(w, 0), y + std::max(h, 0)}; }

std::int32_t lines_height(const Font& font, std::int32_t lines, std::int32_t gap) {
    if (lines <= 0) return 0;
    // The last line counts with its full height, the ones before it with their spacing: height 10,
    // spacing 12 and 3 lines give 10 + 24 = 34. The minimum of 1 keeps a strongly negative gap
    // from stacking lines upwards.
    return font.height() + std::max(font.line_spacing() + gap, 1) * (lines - 1);
}

std::int32_t lines_in(const Font& font, std::int32_t height, std::int32_t gap) {
    if (height < font.height()) return 0;
    // The inverse of `lines_height`: with height 10 and spacing 12, 34 pixels hold 1 + 24 / 12 = 3
    // lines and 33 hold 2. The minimum of 1 also rules out a division by zero.
    return 1 + (height - font.height()) / std::max(font.line_spacing() + gap, 1);
}

std::string shorten_text(const Font& font, std::string_view text, std::int32_t width) {
    if (font.text_width(text) <= width) return std::string(text);
    return with_ellipsis(font, text, width);
}

std::vector<std::string> wrap_lines(const Font& font, std::string_view text, std::int32_t width, TextBytes bytes) {
    if (width <= 0) return {};
    // Page height 0 means no limit, and "*" ends only a line here, so the lines come in one page.
    std::vector<TextPage> pages = layout_text(font, text, width, 0, false, bytes);
    std::vector<std::string> lines;
    for (TextPage& page : pages)
        for (std::string& line : page.lines) {
            // Blanks at a line's end show nothing, but would count against the box.
            while (!line.empty() && line.back() == ' ') line.pop_back();
            lines.push_back(std::move(line));
        }
    return lines;
}

std::vector<BoxLine> place_text(const Font& font, std::string_view source, const TextBox& box) {
    // An engine text's letters that the font lacks are laid out as the stand-ins they are drawn as.
    const std::string shown = box.bytes == TextBytes::engine ? font_text(font, source) : std::string();
    const std::string_view text = box.bytes == TextBytes::engine ? std::string_view(shown) : source;
    // A label gets one row at most; a paragraph gets what the box height allows, with 1 << 20 as a
    // mere ceiling. Either gets 0 when the box is lower than the font.
    const std::int32_t room = std::min<std::int32_t>(lines_in(font, box.h, box.line_gap), box.fit == TextFit::wrap ? 1 << 20 : 1);
    if (room <= 0 || box.w <= 0) return {};
    std::vector<std::string> lines;
    if (box.fit == TextFit::wrap) {
        lines = wrap_lines(font, text, box.w, box.bytes);
        if (static_cast<std::int32_t>(lines.size()) > room) {
            lines.resize(static_cast<std::size_t>(room));
            // The last kept line gets the dots even if it fits whole, as they stand for the lines
            // dropped after it. `room` is at least 1 here, so there is a last line.
            lines.back() = with_ellipsis(font, lines.back(), box.w);
            report_text_cut(text);
        }
    } else {
        const std::string_view first = text.substr(0, text.find('\n'));
        lines.push_back(shorten_text(font, first, box.w));
        if (lines.back() != first) report_text_cut(first);
    }
    std::vector<BoxLine> placed;
    // Must be the same step that `lines_in` counted with, or the last line could run past the
    // bottom of the box.
    const std::int32_t spacing = std::max(font.line_spacing() + box.line_gap, 1);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Measured before the next statement moves the string away.
        const std::int32_t x = aligned_x(font, lines[i], box.x, box.w, box.align);
        placed.push_back(BoxLine{std::move(lines[i]), x, box.y + spacing * static_cast<std::int32_t>(i)});
    }
    return placed;
}

std::int32_t draw_text_box(Surface8& surface, const Font& font, std::string_view text, const TextBox& box,
                           const RemapTable* remap) {
    // A label needs no layout: the texts drawn every frame ask the heap for nothing, also when they
    // are cut (the cut line is made in storage kept for the next).
    if (box.fit == TextFit::ellipsis && box.w > 0 && lines_in(font, box.h, box.line_gap) >= 1) {
        std::string_view line = text.substr(0, text.find('\n'));
        // `line` may view either buffer until the draw is done. There are two because the cut
        // reads from `marked` while it writes `shortened`.
        static thread_local std::string shortened, marked;
        // Room for any label a screen holds, made once: a longer cut line than the last would
        // otherwise grow it again.
        if (shortened.capacity() < kCutLineRoom) shortened.reserve(kCutLineRoom);
        if (box.bytes == TextBytes::engine && needs_stand_ins(font, line)) {
            marked = font_text(font, line);
            line = marked;
        }
        if (font.text_width(line) > box.w) {
            report_text_cut(line);
            put_with_ellipsis(font, line, box.w, shortened);
            line = shortened;
        }
        const TextBoxScope scope(box.rect());
        font.draw_text(surface, aligned_x(font, line, box.x, box.w, box.align), box.y + font.y_offset(), line,
                       remap);
        return lines_height(font, 1, box.line_gap);
    }
    const std::vector<BoxLine> lines = place_text(font, text, box);
    const TextBoxScope scope(box.rect());
    for (const BoxLine& line : lines) font.draw_text(surface, line.x, line.top + font.y_offset(), line.text, remap);
    return lines_height(font, static_cast<std::int32_t>(lines.size()), box.line_gap);
}

std::int32_t draw_text_box(RgbCanvas& canvas, const Font& font, std::string_view text, const TextBox& box,
                           std::int32_t scale) {
    if (scale <= 0) return 0;
    // The lines are laid out in the font's own pixels and drawn enlarged.
    TextBox unscaled = box;
    // Placed at the origin so that only offsets within the box are scaled: with `box.x` 10 and
    // scale 2, a line at 30 lands at 10 + 60 = 70. The sizes round down, so the enlarged layout is
    // no larger than the box.
    unscaled.x = 0;
    unscaled.y = 0;
    unscaled.w = box.w / scale;
    unscaled.h = box.h / scale;
    const std::vector<BoxLine> lines = place_text(font, text, unscaled);
    const TextBoxScope scope(box.rect());
    for (const BoxLine& line : lines) canvas.draw_text(font, box.x + line.x * scale, box.y + line.top * scale, line.text, scale);
    return lines_height(font, static_cast<std::int32_t>(lines.size()), box.line_gap) * scale;
}

}  // namespace vr
