/*
 * Draws a panel and buttons in flat colours for gumps whose art is absent or blank. A gump calls
 * picture_missing before using a picture and, on true, draws the plain form instead. Panel and
 * button share one colour set matched to the current palette, and the button is painted over a
 * panel.
 */
#include "gumps/plain_window.h"

#include <algorithm>
#include <set>
#include <utility>

#include "gamedata/font.h"
#include "gamedata/game_data.h"
#include "gamedata/log_line.h"
#include "gamedata/shape.h"
#include "gamedata/surface8.h"
#include "gamedata/text_box.h"
#include "gumps/ui_colours.h"
#include "world/gump.h"
#include "world/world_objects.h"

namespace vr {

bool picture_missing(const Gump& gump, std::uint32_t shape, std::uint32_t frame, const char* window) {
    const ShapeFrame* f = gump.gump_frame(shape, frame);
    const bool missing = !f || f->width <= 0 || f->height <= 0 ||
                         std::all_of(f->pixels.begin(), f->pixels.end(),
                                     [](std::uint8_t p) { return p == ShapeFrame::transparent; });
    // Once a run for each game's shape.
    static std::set<std::pair<const void*, std::uint32_t>> logged;
    // The key holds the shape but not the frame, so a second blank frame of the same shape adds no
    // line.
    if (missing && logged.insert({&gump.objects.game_data, shape}).second)
        log_line("window: the %s window has no picture %u: drawn plainly", window, shape);
    return missing;
}

const PlainColours& plain_colours(const WorldObjects& world) {
    static PaletteColours built_for{};
    static PlainColours colours;
    static bool built = false;
    // The palette is compared by value; a change refills the one shared set in place, so
    // references returned earlier show the new colours.
    if (!built || built_for != world.game_data.palette8) {
        built = true;
        built_for = world.game_data.palette8;
        colours.face = ui_colour(world, Rgb{70, 58, 44}, kDrawableIndices, true);
        colours.light = ui_colour(world, Rgb{176, 156, 120}, kDrawableIndices, true);
        colours.shadow = ui_colour(world, Rgb{24, 20, 16}, kDrawableIndices, true);
        colours.highlight = ui_colour(world, Rgb{128, 40, 32}, kDrawableIndices, true);
    }
    return colours;
}

void draw_plain_panel(Surface8& surface, const WorldObjects& world, std::int32_t x, std::int32_t y,
                      std::int32_t w, std::int32_t h) {
    if (w <= 0 || h <= 0) return;
    const PlainColours& c = plain_colours(world);
    // Each fill covers part of the last, so their order matters: at 46 by 14 the light fill is 45
    // by 13, leaving a dark right column and bottom row, and the face is 44 by 12.
    surface.fill_rect(x, y, w, h, c.shadow);
    surface.fill_rect(x, y, w - 1, h - 1, c.light);
    surface.fill_rect(x + 1, y + 1, w - 2, h - 2, c.face);
}

void draw_plain_button(Surface8& surface, const WorldObjects& world, const Font& font, std::int32_t x,
                       std::int32_t y, std::int32_t w, std::int32_t h, const std::string& word, bool pressed) {
    draw_plain_panel(surface, world, x, y, w, h);
    if (pressed) surface.fill_rect(x + 1, y + 1, w - 2, h - 2, plain_colours(world).highlight);
    // With h 14 and a font 8 high the word starts 3 rows down; a font taller than the button
    // starts at its top edge.
    draw_text_box(surface, font, word,
                  {x + 1, y + std::max(0, (h - font.height()) / 2), w - 2, std::min(h, font.height()), TextAlign::centre,
                   TextFit::ellipsis});
}

}  // namespace vr
