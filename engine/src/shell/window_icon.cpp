/*
 * Paints the window icon in code, so no image file is needed: a disc coloured by distance from the
 * centre, then two bitmap glyphs over it. The drawing helpers write into one row-major RGBA
 * buffer, where later pixels replace earlier ones, so the disc must come first.
 */
#include <array>
#include <cmath>

#include "shell/platform.h"

namespace vr {
namespace {

constexpr int kSide = 64;

// "U8" in a 5 × 7 pixel font, each glyph row's bits from left to right.
constexpr std::array<std::uint8_t, 7> kGlyphU = {0b10001, 0b10001, 0b10001, 0b10001,
                                                 0b10001, 0b10001, 0b01110};
constexpr std::array<std::uint8_t, 7> kGlyph8 = {0b01110, 0b10001, 0b10001, 0b01110,
                                                 0b10001, 0b10001, 0b01110};

struct Rgba {
    std::uint8_t r, g, b, a;
};

constexpr Rgba kBronze{150, 96, 44, 255};
constexpr Rgba kBronzeDark{96, 58, 24, 255};
constexpr Rgba kDarkRed{104, 14, 18, 255};
constexpr Rgba kGold{236, 190, 64, 255};

void put(std::vector<std::uint8_t>& px, int x, int y, Rgba c) {
    if (x < 0 || y < 0 || x >= kSide || y >= kSide) return;
    const std::size_t at = (static_cast<std::size_t>(y) * kSide + static_cast<std::size_t>(x)) * 4;
    px[at] = c.r;
    px[at + 1] = c.g;
    px[at + 2] = c.b;
    px[at + 3] = c.a;
}

// Each font pixel becomes a square of cell × cell icon pixels. The mask starts at 0x10, the
// leftmost of five bits, and unset bits leave the background alone.
void draw_glyph(std::vector<std::uint8_t>& px, const std::array<std::uint8_t, 7>& glyph, int left, int top,
                int cell) {
    for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col)
            if (glyph[static_cast<std::size_t>(row)] & (0x10 >> col))
                for (int dy = 0; dy < cell; ++dy)
                    for (int dx = 0; dx < cell; ++dx)
                        put(px, left + col * cell + dx, top + row * cell + dy, kGold);
}

}  // namespace

std::vector<std::uint8_t> window_icon_rgba() {
    // A round badge: a bronze rim around a dark red face bearing "U8" in gold; transparent outside.
    std::vector<std::uint8_t> px(static_cast<std::size_t>(kSide) * kSide * 4, 0);
    const double centre = (kSide - 1) / 2.0;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const double d = std::hypot(x - centre, y - centre);
            // Pixel (0, 31) lies about 31.504 from the centre and stays transparent; (1, 31), at
            // 30.504, is the first of the dark edge.
            if (d > 31.5) continue;
            put(px, x, y, d > 29.5 ? kBronzeDark : d > 26.5 ? kBronze : kDarkRed);
        }
    }
    constexpr int kCell = 3;
    constexpr int kGlyphW = 5 * kCell, kGap = 4, kGlyphH = 7 * kCell;
    // The pair is 2 * 15 + 4 = 34 wide, so left is 15 and the second glyph starts at 34; top is 43
    // / 2, rounded down to 21.
    const int left = (kSide - (2 * kGlyphW + kGap)) / 2;
    const int top = (kSide - kGlyphH) / 2;
    draw_glyph(px, kGlyphU, left, top, kCell);
    draw_glyph(px, kGlyph8, left + kGlyphW + kGap, top, kCell);
    return px;
}

}  // namespace vr
