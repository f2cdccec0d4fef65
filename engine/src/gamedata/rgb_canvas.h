#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "gamedata/palette.h"

namespace vr {

class Font;
struct ShapeFrame;

// A 32-bit colour picture drawn directly, for pictures that are not made on an 8-bit surface (the
// zoomed-out map, the atlas, editor overlays). The canvas only refers to pixels and palette that the
// caller owns; both must outlive it. Nothing outside the canvas is ever written, and no operation fails.
class RgbCanvas {
public:
    // Refers to `pixels`, width × height 0xAARRGGBB colours row by row from the top; palette indices
    // are coloured with `palette8` (0xFF000000 | r << 16 | g << 8 | b, no transform). A negative size,
    // or fewer pixels than width × height, gives an empty canvas that draws nothing.
    RgbCanvas(std::span<std::uint32_t> pixels, std::int32_t width, std::int32_t height,
              const PaletteColours& palette8);

    std::int32_t width() const { return m_width; }
    std::int32_t height() const { return m_height; }
    // The pixels drawn on, for drawing of the caller's own; empty for an empty canvas.
    std::span<std::uint32_t> pixels() const { return m_pixels; }
    const PaletteColours& palette() const { return m_palette8; }

    // Draws the text's glyph pixels, each enlarged to a scale × scale block, with the text's top-left
    // corner at (x, y). Returns scale × (the font's text width + 2), held within the 32-bit range.
    // A scale of 0 or less draws nothing.
    std::int32_t draw_text(const Font& font, std::int32_t x, std::int32_t y, std::string_view text,
                           std::int32_t scale);
    // Draws the frame's opaque pixels (not mirrored), each enlarged to a scale × scale block, with its
    // hot spot at (x, y). A scale of 0 or less, an empty frame or one with fewer pixels than its size
    // draws nothing.
    void draw_frame_scaled(const ShapeFrame& frame, std::int32_t x, std::int32_t y, std::int32_t scale);
    // Draws a line from (x0, y0) to (x1, y1) inclusive with `colour` stored as it is. Stops after
    // 20000 points; draws nothing when both ends lie more than 4096 pixels beyond the same edge.
    void draw_line(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::uint32_t colour);
    // Moves every pixel of (x, y, w, h) inside the canvas `alpha`/255 of the way towards `colour`
    // (per channel, rounded down) and makes it opaque.
    void blend_rect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint32_t colour,
                    std::uint8_t alpha);

private:
    // Fills the scale × scale block whose top-left corner is (x, y), cut to the canvas.
    void fill_block(std::int64_t x, std::int64_t y, std::int64_t scale, std::uint32_t colour);
    std::uint32_t palette_colour(std::uint8_t index) const;

    std::span<std::uint32_t> m_pixels;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    const PaletteColours& m_palette8;
};

}  // namespace vr
