#pragma once
// Windows drawn without the game's pictures. Where a window's picture is missing from the game's
// gump shapes, or has no pixel, the window is drawn plainly: a framed panel, its words in the
// engine's font, buttons as small framed panels; it takes the same clicks and keys as the pictured
// one.
#include <cstdint>
#include <string>

namespace vr {

class Font;
class Gump;
class Surface8;
class WorldObjects;

// True when frame `frame` of gump shape `shape` is missing or has no visible pixel. The first time a
// run finds a shape so, it logs "window: the WINDOW window has no picture SHAPE: drawn plainly".
bool picture_missing(const Gump& gump, std::uint32_t shape, std::uint32_t frame, const char* window);

// The panel's colours, nearest to fixed RGB colours in the game's palette.
struct PlainColours {
    std::uint8_t face = 0;       // the panel's body: dark enough for the fonts' light letters
    std::uint8_t light = 0;      // the frame's lit edge
    std::uint8_t shadow = 0;     // the frame's dark edge
    std::uint8_t highlight = 0;  // behind a selected entry or a pressed button
};
const PlainColours& plain_colours(const WorldObjects& world);

// A framed panel over (x, y, w, h), screen pixels.
void draw_plain_panel(Surface8& surface, const WorldObjects& world, std::int32_t x, std::int32_t y,
                      std::int32_t w, std::int32_t h);
// A button: a framed panel with its word centred on it, lit while pressed.
void draw_plain_button(Surface8& surface, const WorldObjects& world, const Font& font, std::int32_t x,
                       std::int32_t y, std::int32_t w, std::int32_t h, const std::string& word, bool pressed);

}  // namespace vr
