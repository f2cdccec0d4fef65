#include "gumps/windows.h"

#include "usecode/uc_process.h"
#include "world/world.h"

namespace vr {

SliderGump::SliderGump(World& w, std::int16_t lo, std::int16_t hi, std::int16_t by, std::int16_t start)
    : world(w), min(lo), max(hi < lo ? lo : hi), step(by), value(start) {
    modal = true;
}

void SliderGump::on_close() {
    auto* script = dynamic_cast<UCProcess*>(world.kernel.get_process(answer_pid));
    if (!script || !script->live()) return;
    script->retval = static_cast<std::uint16_t>(value);
    script->wake(static_cast<std::uint16_t>(value));
}

ReaderGump::ReaderGump(World& w, std::int32_t k, std::uint16_t id, std::uint16_t gump_shape,
                       std::string words)
    : world(w), kind(k), item(id), shape(gump_shape), text(std::move(words)) {
    modal = true;
}

CreditsGump::CreditsGump(World& w, std::vector<std::string> text, std::int32_t track)
    : world(w), lines(std::move(text)), music_track(track) {}

MovieGump::MovieGump(World& w, const Flex& archive, bool intro, std::int32_t lead_in)
    : world(w), movie(archive), new_game_intro(intro), transition(lead_in) {
    modal = true;
}

MenuGump::MenuGump(World& w, std::int32_t first_page) : world(w), page(first_page) {}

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
