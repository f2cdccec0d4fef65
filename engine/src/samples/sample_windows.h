#pragma once
// The sample game's window art (the paperdoll figure, the menu book with its entries, corners and
// digits, the skip question), a wearable helmet, the scrambled credits and quotes, and a tiny intro
// movie.
#include "samples/flex_writer.h"

namespace vr::kit {

struct SampleGameDesc;

namespace sample {
inline constexpr std::uint16_t helmet = 44;  // worn in slot 3; frame 1 is the worn picture
}  // namespace sample

void add_window_art(SampleGameDesc& g);
// The quantity slider's pictures: its question, the arrows and OK.
void add_slider_art(SampleGameDesc& g);
// Takes the windows' pictures out of the gump archive again (the menu book and its entries, corners
// and digits, the quit question, the paperdoll, the containers, the slider, the stats window and the
// spellbook), as in
// a game whose art has none of them: the windows are then drawn plainly.
void remove_window_art(SampleGameDesc& g);
// The intro: a palette, a gradient, a square moving over it and a subtitle, in five frames.
FlexDesc sample_movie();

}  // namespace vr::kit
