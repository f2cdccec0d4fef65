/*
 * Sets up the credits and movie windows as blocking modal windows of 320 by 200 and passes their
 * closing on to whoever opened them.
 */
#include "gumps/windows.h"

#include "world/world.h"

namespace vr {
namespace {

// The full-screen modal windows: they stop the game and, by default, hide the pointer.
void make_modal(Gump& g, std::int32_t cursor) {
    g.layer = 12;
    g.modal = true;
    g.blocking = true;
    g.cursor = cursor;
    g.w = 320;
    g.h = 200;
}

constexpr std::int32_t no_pointer = -2;

}  // namespace

CreditsGump::CreditsGump(World& w, std::vector<std::string> text, std::int32_t track)
    : Gump(w), lines(std::move(text)), music_track(track) {
    make_modal(*this, no_pointer);
}

CreditsGump::CreditsGump(World& w, std::int32_t, std::int32_t) : Gump(w), music_track(0) {
    make_modal(*this, no_pointer);
}

// The callback is optional; without one the window just closes.
void CreditsGump::on_close() {
    if (on_closed) on_closed();
}

// The size and modal state are set after the base constructor, so they replace whatever Gump
// chose.
MovieGump::MovieGump(World& w, const Flex& archive, bool intro, std::int32_t lead_in)
    : Gump(w), movie(archive), new_game_intro(intro), transition(lead_in) {
    make_modal(*this, no_pointer);
}

void MovieGump::on_close() {
    if (on_end) on_end();
}

}  // namespace vr
