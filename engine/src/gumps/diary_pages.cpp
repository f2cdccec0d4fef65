// The load and save diaries of the menu book.
#include "gumps/menu_gump.h"

namespace vr {

void MenuGump::open_diary() {}
void MenuGump::diary_spread(std::int32_t) {}
void MenuGump::select_slot(std::int32_t) {}
void MenuGump::commit_save_name() {}
std::int32_t MenuGump::diary_slot_at(std::int32_t, std::int32_t) const { return 0; }
std::vector<std::int32_t> MenuGump::spread_slots(std::int32_t) const { return {}; }
std::vector<std::int32_t> MenuGump::autosave_list() const { return {}; }
bool MenuGump::cover_exists() const { return false; }
std::int32_t MenuGump::lowest_spread() const { return 0; }
void MenuGump::paint_diary(Surface8&) {}
bool MenuGump::diary_key(std::int32_t key) {
    if (key == 27) build(MenuPage::menu);
    return true;
}
bool MenuGump::diary_text(const std::string&) { return false; }
void MenuGump::diary_mouse_down(std::int32_t, std::int32_t) {}
void MenuGump::diary_mouse_up(std::int32_t, std::int32_t, std::int32_t) {}
void MenuGump::diary_double_click(std::int32_t, std::int32_t) {}

}  // namespace vr
