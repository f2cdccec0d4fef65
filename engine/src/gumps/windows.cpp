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

void CreditsGump::on_close() {
    if (on_closed) on_closed();
}

MovieGump::MovieGump(World& w, const Flex& archive, bool intro, std::int32_t lead_in)
    : Gump(w), movie(archive), new_game_intro(intro), transition(lead_in) {
    make_modal(*this, no_pointer);
}

void MovieGump::on_close() {
    if (on_end) on_end();
}

MenuGump::MenuGump(World& w, std::int32_t first_page) : Gump(w), page(first_page) {
    make_modal(*this, -1);
}

void MenuGump::build(std::int32_t new_page) {
    page = new_page;
}

std::vector<OptionRow> MenuGump::option_rows() {
    std::vector<OptionRow> rows = build_option_rows(world);
    for (OptionRow& row : rows)
        if (row.section.empty()) row.section = "Extras";
    return rows;
}

}  // namespace vr
