#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "samples/palette_writer.h"
#include "samples/shape_writer.h"

namespace vr::kit {

// The sample palette: index = ramp × 16 + shade, shade 0 darkest to 15 lightest, every colour distinct.
// Ramp 0 holds black (0), dark greys (1 to 7), the translucent colours (8 to 14) and white (15);
// index 255 is the transparent pixel and is never painted.
enum class Ramp : std::uint8_t {
    system = 0,
    grey,
    red,
    green,
    blue,
    gold,
    wood,
    skin,
    stone,
    grass,
    purple,
    orange,
    cyan,
    pink,
    teal,
    leather
};

constexpr std::uint8_t colour(Ramp ramp, int shade) {
    return static_cast<std::uint8_t>(static_cast<int>(ramp) * 16 + shade);
}

// The translucent indices: drawn through transform table (index − 7) over what lies beneath.
inline constexpr std::uint8_t kShadowColour = 8;  // darkens
inline constexpr std::uint8_t kGlassColour = 11;  // tints blue

PaletteDesc sample_palette();
// Table 1 marks 8 to 14 translucent (values 1 to 7) and every other index opaque (0xFF); tables 2 to 8
// darken, tint or lighten the colour beneath; table 0 is the identity.
XformPalDesc sample_xformpal();

// A frame from character art: one string per row, '.' transparent, other characters through `legend`.
// Throws std::invalid_argument for a character the legend lacks or rows of unequal length.
FrameDesc art_frame(const std::vector<std::string>& rows, const std::map<char, std::uint8_t>& legend,
                    std::int32_t x_offset, std::int32_t y_offset);

// Surface patterns of an isometric box.
enum class BoxPattern { plain, tiles, bricks, planks };

struct BoxStyle {
    Ramp top = Ramp::grey;
    Ramp left = Ramp::grey;   // the face towards +y (lower left on screen)
    Ramp right = Ramp::grey;  // the face towards +x (lower right on screen)
    BoxPattern pattern = BoxPattern::plain;
};

// An isometric box of footprint fx × fy × fz world units, its hot spot at the reference corner (largest
// x and y, lowest z), so that it lines up with the world view's projection.
FrameDesc iso_box_frame(std::int32_t fx, std::int32_t fy, std::int32_t fz, const BoxStyle& style);

// A character's colours.
struct CharacterLook {
    std::uint8_t hair = colour(Ramp::gold, 9);
    std::uint8_t skin = colour(Ramp::skin, 11);
    std::uint8_t eyes = colour(Ramp::system, 0);
    std::uint8_t tunic = colour(Ramp::blue, 10);
    std::uint8_t belt = colour(Ramp::leather, 5);
    std::uint8_t legs = colour(Ramp::wood, 7);
    std::uint8_t boots = colour(Ramp::leather, 3);
};

// Character frames: direction d (0 to 7) uses frames d × 5 to d × 5 + 4: standing, then four walking.
// After the 40 of the eight directions come the death's, the same from every side: kneeling, then
// lying on the ground, the frame a body rests on.
inline constexpr std::uint32_t kCharacterFramesPerDir = 5;
inline constexpr std::uint32_t kCharacterKneelFrame = 8 * kCharacterFramesPerDir;
inline constexpr std::uint32_t kCharacterLyingFrame = kCharacterKneelFrame + 1;
ShapeDesc character_shape(const CharacterLook& look);

// A font shape: frame c is the glyph of byte value c for 0 to 126, a 5 × 7 design with a shadow
// (control characters get the blank's glyph), followed by `spacing` empty columns.
ShapeDesc font_shape(std::uint8_t ink, std::uint8_t shadow, int spacing = 1);

// Words written into a picture with the fonts' glyphs (spacing 1): the top left of the first glyph at
// (x, y), 8 rows high with the shadow; pixels off the frame are dropped.
void draw_art_text(FrameDesc& f, std::int32_t x, std::int32_t y, std::string_view text, std::uint8_t ink,
                   std::uint8_t shadow);
std::int32_t art_text_width(std::string_view text);

// The mouse cursors: 48 frames; 0 to 7 direction arrows (0 = up-right, clockwise), 34 the aiming
// cross-hair (outlined, 15 × 15), 36 the pointer, 40 the refusal cross, the rest a small crosshair.
ShapeDesc cursor_shape();

// A framed window background of w × h pixels, hot spot at its top left.
FrameDesc panel_frame(std::int32_t w, std::int32_t h, Ramp ramp);

}  // namespace vr::kit
