/*
 * Draws enlarged text, enlarged shape frames, lines and blended rectangles onto pixels the caller
 * owns. Text and frames are broken into palette indices, each coloured by the palette and passed
 * to one block fill that cuts it to the canvas; lines and blends do their own cutting. Positions
 * are worked out in 64 bits, so coordinates near the 32-bit limits cannot wrap before they are
 * cut. Text draws and strong blends are also reported, together with the address of the canvas's
 * pixels.
 */
#include "gamedata/rgb_canvas.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "gamedata/font.h"
#include "gamedata/shape.h"
#include "gamedata/surface8.h"
#include "gamedata/text_draw_log.h"

namespace vr {

namespace {

// Blends at least this opaque hide what lies under them.
constexpr std::uint8_t kHidingAlpha = 200;
// How far beyond an edge a line's two ends may both lie before it is skipped unseen.
constexpr std::int64_t kLineMargin = 4096;
// The most points one line visits; enough for any picture the engine draws on.
constexpr int kMaxLinePoints = 20000;

std::int32_t clamp32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

RgbCanvas::RgbCanvas(std::span<std::uint32_t> pixels, std::int32_t width, std::int32_t height,
                     const PaletteColours& palette8)
    : m_palette8(palette8) {
    // An early return leaves the empty span and zero size of the member defaults, and no drawing
    // method then finds a pixel inside the bounds.
    if (width < 0 || height < 0) return;
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > pixels.size()) return;
    m_pixels = pixels;
    m_width = width;
    m_height = height;
}

std::uint32_t RgbCanvas::palette_colour(std::uint8_t index) const {
    const Rgb& c = m_palette8[index];
    return 0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}

void RgbCanvas::fill_block(std::int64_t x, std::int64_t y, std::int64_t scale, std::uint32_t colour) {
    const std::int64_t x0 = std::max<std::int64_t>(x, 0), x1 = std::min<std::int64_t>(x + scale, m_width);
    const std::int64_t y0 = std::max<std::int64_t>(y, 0), y1 = std::min<std::int64_t>(y + scale, m_height);
    for (std::int64_t row = y0; row < y1; ++row) {
        std::uint32_t* line = m_pixels.data() + row * m_width;
        // A block wholly off one side has x1 below x0, which the max turns into an empty fill. At
        // width 100, a block of 4 at x = 103 gives x0 = 103 and x1 = 100; at x = 98 it fills
        // columns 98 and 99.
        std::fill(line + x0, line + std::max(x0, x1), colour);
    }
}

std::int32_t RgbCanvas::draw_text(const Font& font, std::int32_t x, std::int32_t y, std::string_view text,
                                  std::int32_t scale) {
    const std::int64_t w = font.text_width(text);
    const std::int64_t h = std::int64_t{font.height()} + font.line_adjustment();
    const std::int32_t advance = clamp32(std::int64_t{scale} * (w + 2));
    // The advance is worked out first, so it is returned even when nothing is drawn. Past this
    // test both sides of the scratch surfaces are at least 1.
    if (w < -1 || h < -1 || scale <= 0) return advance;

    // Drawn over two backgrounds, only the glyphs' own pixels agree.
    Surface8 on_black(clamp32(w + 2), clamp32(h + 2));
    Surface8 on_white(clamp32(w + 2), clamp32(h + 2));
    if (on_black.pixels().empty()) return advance;
    if (TextDrawLog::active() && font.shape())
        report_text_draw(m_pixels.data(),
                         ClipRect{x, y, clamp32(x + scale * w), clamp32(y + std::int64_t{scale} * font.height())},
                         ClipRect{0, 0, m_width, m_height}, clamp32(std::int64_t{scale} * font.line_spacing()), text);
    // Declared after the report and kept to the end of the function, so its scope takes in both
    // scratch draws but not the report for the canvas itself.
    TextDrawMute scratch;
    on_white.fill(255);
    font.draw_text(on_black, 0, font.y_offset(), text);
    font.draw_text(on_white, 0, font.y_offset(), text);
    for (std::int32_t r = 0; r < on_black.height(); ++r) {
        for (std::int32_t c = 0; c < on_black.width(); ++c) {
            std::uint8_t index = on_black.at(c, r);
            // A glyph pixel of index 5 reads 5 on both surfaces and is drawn; where the two
            // differ, only background shows.
            if (index != on_white.at(c, r)) continue;
            fill_block(x + std::int64_t{c} * scale, y + std::int64_t{r} * scale, scale,
                       palette_colour(index));
        }
    }
    return advance;
}

void RgbCanvas::draw_frame_scaled(const ShapeFrame& frame, std::int32_t x, std::int32_t y,
                                  std::int32_t scale) {
    if (scale <= 0 || frame.width <= 0 || frame.height <= 0) return;
    const auto count = static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
    if (frame.pixels.size() < count) return;
    // The hot spot stays put at any scale: with x = 100, scale 2 and an x_offset of 10, left is
    // 80, and column 10 begins at 80 + 20 = 100.
    const std::int64_t left = x - std::int64_t{scale} * frame.x_offset;
    const std::int64_t top = y - std::int64_t{scale} * frame.y_offset;
    for (std::int32_t r = 0; r < frame.height; ++r) {
        for (std::int32_t c = 0; c < frame.width; ++c) {
            std::uint8_t index = frame.pixels[static_cast<std::size_t>(r) * frame.width + c];
            if (index == ShapeFrame::transparent) continue;
            fill_block(left + std::int64_t{c} * scale, top + std::int64_t{r} * scale, scale,
                       palette_colour(index));
        }
    }
}

void RgbCanvas::draw_line(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                          std::uint32_t colour) {
    if (std::max(x0, x1) < -kLineMargin || std::max(y0, y1) < -kLineMargin ||
        std::min(x0, x1) > m_width + kLineMargin || std::min(y0, y1) > m_height + kLineMargin) {
        return;
    }
    // 64-bit, because the ends may be any 32-bit values.
    std::int64_t x = x0, y = y0;
    const std::int64_t dx = std::abs(std::int64_t{x1} - x0), dy = std::abs(std::int64_t{y1} - y0);
    const std::int64_t step_x = x0 < x1 ? 1 : -1, step_y = y0 < y1 ? 1 : -1;
    std::int64_t error = dx - dy;
    // Points off the canvas count towards the limit too.
    for (int points = 0; points < kMaxLinePoints; ++points) {
        if (x >= 0 && x < m_width && y >= 0 && y < m_height) m_pixels[y * m_width + x] = colour;
        if (x == x1 && y == y1) return;
        // Both tests below use this one value, so a pass may step in x, in y or in both. From (0,
        // 0) to (3, 1) `error` starts at 2 and the line visits (0, 0), (1, 0), (2, 1) and (3, 1).
        const std::int64_t e = 2 * error;
        if (e >= -dy) {
            error -= dy;
            x += step_x;
        }
        if (e <= dx) {
            error += dx;
            y += step_y;
        }
    }
}

void RgbCanvas::blend_rect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                           std::uint32_t colour, std::uint8_t alpha) {
    // A zero or negative width or height gives an empty range, so nothing is blended or reported.
    const std::int64_t x0 = std::max(x, 0), x1 = std::min<std::int64_t>(std::int64_t{x} + w, m_width);
    const std::int64_t y0 = std::max(y, 0), y1 = std::min<std::int64_t>(std::int64_t{y} + h, m_height);
    const std::uint32_t keep = 255u - alpha;
    // A blend this dark hides the texts under it: they no longer count as drawn on what comes next.
    if (alpha >= kHidingAlpha && x0 < x1 && y0 < y1)
        report_cover(m_pixels.data(), ClipRect{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
                                               static_cast<std::int32_t>(x1), static_cast<std::int32_t>(y1)});
    for (std::int64_t row = y0; row < y1; ++row) {
        for (std::int64_t col = x0; col < x1; ++col) {
            std::uint32_t& p = m_pixels[row * m_width + col];
            std::uint32_t out = 0xFF000000u;
            for (int shift : {0, 8, 16}) {
                // At alpha 128, a colour channel of 200 over 100 gives (25600 + 12700) / 255 =
                // 150. The two weights add up to 255, so no channel can pass 255 and spill into
                // the next.
                std::uint32_t mixed =
                    (alpha * ((colour >> shift) & 0xFF) + keep * ((p >> shift) & 0xFF)) / 255u;
                out |= mixed << shift;
            }
            p = out;
        }
    }
}

}  // namespace vr
