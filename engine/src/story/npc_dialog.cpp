/*
 * Answers the dialogue hooks passively: script texts come back unchanged, no answer is claimed and
 * no scene process is named, while both `reset` and `end` set `conversation` back to -1.
 */
#include "story/npc_dialog.h"

#include "world/world.h"

namespace vr {

void NpcDialog::add_menu_entries(std::uint16_t, std::uint16_t, AskMenu&) {}
void NpcDialog::check_end() {}
void NpcDialog::reset() {
    conversation = -1;
}
void NpcDialog::end(std::string_view) {
    conversation = -1;
}
void NpcDialog::load_dir() {}
bool NpcDialog::on_answer(std::int32_t) {
    return false;
}
std::string NpcDialog::rewrite_speech(std::uint16_t, const std::string& text) const {
    return text;
}
std::uint16_t NpcDialog::scene_patch(std::uint16_t, const std::string&) {
    return 0;
}
void NpcDialog::register_options() {}

}  // namespace vr
