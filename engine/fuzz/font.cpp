// A font shape: its metrics from every glyph, and a line of text measured and drawn.
#include "gamedata/font.h"
#include "fuzz_input.h"
#include "gamedata/shape.h"
#include "gamedata/surface8.h"

VR_FUZZ_TARGET {
    vr::Shape shape;
    if (!shape.parse(std::span<const std::uint8_t>(data, size))) return 0;
    vr::Font font;
    font.init(&shape, 0);
    vr::Surface8 surface(64, 16);
    font.draw_text(surface, 2, 10, "Ab 0!");
    return font.text_width("Ab 0!") == -1 ? 1 : 0;
}
