/*
 * Runs the modal book of the main menu, which holds the entry list, the name entry, the options
 * and the diaries as pages of one window. build switches the page and resets its selection state;
 * keys, mouse and painting are then routed by the page number. Entries go by codes: entry_shown
 * decides which can be chosen now, the keyboard and the hit test follow it, and activate_code
 * carries out the choice. Loading the last autosave or starting a new game is left as a request on
 * the screen. Music and palette fade are held from construction until on_close.
 */
#include "gumps/menu_gump.h"

#include <algorithm>
#include <memory>

#include "gamedata/font.h"
#include "gamedata/log_line.h"
#include "gamedata/settings.h"
#include "gamedata/shape.h"
#include "gamedata/surface8.h"
#include "gamedata/text_box.h"
#include "gumps/key_codes.h"
#include "gumps/plain_window.h"
#include "gumps/quit_gump.h"
#include "gumps/slot_view.h"
#include "gumps/windows.h"
#include "world/actor.h"
#include "world/sound_hooks.h"
#include "world/world_features.h"
#include "world/world_objects.h"
#include "world/world_save.h"
#include "world/world_screen.h"
#include "world/world_settings.h"

namespace vr {
namespace {

constexpr std::int32_t text_font = 4;
constexpr std::int32_t name_font = 6;
constexpr std::int32_t menu_pointer = 36;
constexpr std::int32_t no_pointer = -2;
constexpr std::int32_t credits_lead_in = 30;
constexpr std::int32_t double_click_guard = 16;
constexpr std::int32_t caret_blink = 22;
// The left page's text lies within x 20 to 160, centred on x 90.
constexpr std::int32_t kLeftPageCentre = 90, kLeftPageWidth = 140;
constexpr std::int32_t auto_ui_ticks = 19;
constexpr std::size_t max_name_length = 15;
constexpr std::int32_t max_name_width = 110;
constexpr std::uint8_t ink = 0;
constexpr const char* dead_refusal = "The Avatar is dead: load a save or start anew.";
// What the menu of a game that is over says when no save is offered.
constexpr const char* no_save_way_on = "No save yet: choose Load Diary, then The Beginning...";
constexpr std::int32_t kWayOnWidth = 120;
constexpr const char* saves_way_on = "Choose Load Diary to go on from a save.";

// Rows are 14 pixels apart, so code 0 starts at 18 and code 7 at 116. Drawing and hit testing both
// use this, which keeps them aligned.
std::int32_t entry_top(std::int32_t code) {
    return 18 + 14 * code;
}

// The book's entries in words, for a game whose art has no pictures of them.
constexpr const char* kEntryWords[8] = {"Intro Movie (1)", "Load Diary (2)", "Save Diary (3)", "Options (4)",
                                        "Credits (5)",     "Quit (6)",       "Quotes (7)",     "End Game (8)"};
constexpr std::int32_t kPlainEntryWidth = 110, kPlainEntryHeight = 13;

}  // namespace

MenuGump::MenuGump(const WorldRoles& world, std::int32_t first_page)
    : Gump(world),
      features(world.features),
      save_state(world.save),
      settings(world.settings),
      option_roles(world) {
    layer = 12;
    shape = book_shape;
    frame = 0;
    modal = true;
    blocking = true;
    // Without the book's picture the window takes a fixed size, which the centring below turns
    // into x 6 and y 21 on the 320 by 200 screen.
    if (!gump_shape_size(objects, book_shape, this->w, h)) {
        this->w = 307;
        h = 158;
    }
    x = (320 - this->w) / 2;
    y = (200 - h) / 2;
    build(first_page);
    if (features.sound) features.sound->suspend_music();
    // The fade in force is put aside and replaced by a neutral one, so that the menu is not tinted
    // by it; on_close puts it back.
    saved_transform = screen.fade.current;
    screen.fade.current = PaletteTransform{};
}

void MenuGump::on_close() {
    screen.fade.current = saved_transform;
    if (features.sound) features.sound->resume_music();
}

// Turns the book to a page and drops the selection, press and edit state of the page before. It is
// also the way to reset a page that is already open.
void MenuGump::build(std::int32_t new_page) {
    page = new_page;
    editing_slot = 0;
    selected_entry = -1;
    hover_selected = false;
    pressed_entry = -1;
    // Counts the page change as an action, so a double click that began on the old page is not
    // taken by the new one.
    last_action_tick = ticks;
    page_tick = age;
    edited = false;
    switch (page) {
        case MenuPage::menu:
            selected_entry = default_entry();
            cursor = menu_pointer;
            break;
        case MenuPage::name_entry:
            typed.clear();
            cursor = no_pointer;
            break;
        case MenuPage::options:
            options_spread = 0;
            highlighted_row = hovered_row = -1;
            cursor = menu_pointer;
            select_option_row(-1);
            break;
        case MenuPage::load_diary:
        case MenuPage::save_diary:
            open_diary();
            break;
        default:
            break;
    }
}

bool MenuGump::avatar_dead() const {
    // A world without an avatar, or whose avatar item is not an actor, counts as alive; the menu
    // can then be closed as usual.
    const Item* item = objects.objects.avatar_item();
    const Actor* actor = item ? item->as_actor() : nullptr;
    return actor && (actor->actor_flags & actor_flag::dead);
}

std::int32_t MenuGump::offered_autosave() const {
    return slot_view(screen).autosave();
}

// Codes 0 to 5 are the book's fixed entries, while 6 and 7 appear once the settings record that
// they were earned. The others depend on the hooks set, on a dead avatar with an autosave to
// offer, or on this being the start menu. An unknown code is not shown.
bool MenuGump::entry_shown(std::int32_t code) const {
    const Settings& store = Settings::instance();
    if (code >= 0 && code <= 5) return true;
    if (code == 6) return store.get_bool("quotes_seen", false);
    if (code == 7) return store.get_bool("endgame_seen", false);
    if (code == map_entry) return static_cast<bool>(screen.open_atlas_hook);
    if (code == controls_entry) return screen.open_atlas_hook && screen.open_help_hook;
    if (code == autosave_entry) return avatar_dead() && offered_autosave() != 0;
    if (code == continue_entry || code == new_game_entry) return start_menu;
    return false;
}

std::vector<std::int32_t> MenuGump::entry_list() const {
    std::vector<std::int32_t> list;
    // This order is the one the arrow keys walk, and its first shown entry is what Home selects.
    // It also settles which entry wins when two hit areas overlap.
    for (std::int32_t code : {autosave_entry, continue_entry, new_game_entry, 0, 1, 2, 3, 4, 5, 6, 7,
                              map_entry, controls_entry})
        if (entry_shown(code)) list.push_back(code);
    return list;
}

// What is selected when nothing has been pointed at: the autosave for a dead avatar, else Continue
// on the start menu. Otherwise it is -1, which means no selection.
std::int32_t MenuGump::default_entry() const {
    if (entry_shown(autosave_entry)) return autosave_entry;
    if (start_menu) return continue_entry;
    return -1;
}

std::vector<MenuGump::TextEntry> MenuGump::text_entries() const {
    const Font& font = screen.font(text_font);
    std::vector<TextEntry> entries;
    if (screen.open_atlas_hook) {
        entries.push_back({map_entry, "Map (M)", 170, 136});
        entries.push_back({controls_entry, "Controls (F1)", 228, 136});
    }
    // The left page's entries stand one under another, centred on the page and shortened to it, and
    // move up together when the font is too tall for them to end above the page's foot.
    std::vector<std::pair<std::int32_t, const char*>> left;
    if (entry_shown(autosave_entry)) left.emplace_back(autosave_entry, "Load last autosave (Enter)");
    if (start_menu) {
        left.emplace_back(continue_entry, "Continue (Enter)");
        left.emplace_back(new_game_entry, "New Game (N)");
    }
    const std::int32_t step = font.height() + 4;
    const auto count = static_cast<std::int32_t>(left.size());
    // The lower bound leaves room for the last label and its underline above the foot. With a font
    // 10 high and h 158, two entries on the start menu allow 124, so they stay at 120 and 134.
    // Three entries allow only 110 and stand at 110, 124 and 138, the last ending at 150.
    std::int32_t top = std::min(start_menu ? 120 : 134,
                                h - 8 - (count - 1) * step - font.height() - 2);
    for (const auto& [code, label] : left) {
        const std::string shown = shorten_text(font, label, kLeftPageWidth);
        entries.push_back({code, shown, kLeftPageCentre - font.text_width(shown) / 2, top});
        top += step;
    }
    return entries;
}

// Takes window coordinates and returns the code of the entry there, or -1. Worded entries use a
// fixed box, pictures the size of their unselected frame, and text labels their measured width
// with a small margin.
std::int32_t MenuGump::entry_at(std::int32_t lx, std::int32_t ly) const {
    const Font& font = screen.font(text_font);
    const std::vector<TextEntry> texts = text_entries();
    for (std::int32_t code : entry_list()) {
        if (code >= 0 && code <= 7) {
            if (plain_entry(code)) {
                if (lx >= 167 && lx < 167 + kPlainEntryWidth && ly >= entry_top(code) &&
                    ly < entry_top(code) + kPlainEntryHeight)
                    return code;
                continue;
            }
            const ShapeFrame* f = gump_frame(entry_shape, static_cast<std::uint32_t>(2 * code));
            if (f && lx >= 167 && lx < 167 + f->width && ly >= entry_top(code) && ly < entry_top(code) + f->height)
                return code;
            continue;
        }
        for (const TextEntry& t : texts) {
            if (t.code != code) continue;
            const std::int32_t width = font.text_width(t.label);
            if (lx >= t.x - 2 && lx < t.x + width + 2 && ly >= t.top - 1 && ly <= t.top + font.height() + 2)
                return code;
        }
    }
    // The strip around the autosave label counts as the label too. It is tried last, so an entry
    // that was hit exactly comes first.
    if (entry_shown(autosave_entry) && lx >= 20 && lx <= 159 && ly >= 130 && ly <= 147) return autosave_entry;
    return -1;
}

// Takes a position within the window and the top of the line, and adds the font's own offset to
// get the y that the font draws at.
void MenuGump::draw_text(Surface8& surface, const Font& font, std::int32_t lx, std::int32_t top,
                         const std::string& line) const {
    font.draw_text(surface, x + lx, y + top + font.y_offset(), line);
}

bool MenuGump::plain_book() const {
    return picture_missing(*this, book_shape, 0, "menu");
}

bool MenuGump::plain_entry(std::int32_t code) const {
    return picture_missing(*this, entry_shape, static_cast<std::uint32_t>(2 * code), "menu");
}

void MenuGump::paint(Surface8& surface) {
    if (plain_book()) {
        // Two pages side by side, as the book has them.
        draw_plain_panel(surface, objects, x, y, w / 2, h);
        // The right page takes the rest of the width, so an odd width loses no column: 307 gives
        // pages of 153 and 154.
        draw_plain_panel(surface, objects, x + w / 2, y, w - w / 2, h);
    } else {
        draw_gump_frame(surface, book_shape, 0, 0, 0);
    }
    switch (page) {
        case MenuPage::menu:
            paint_menu_page(surface);
            break;
        case MenuPage::name_entry:
            paint_name_entry(surface);
            break;
        case MenuPage::options:
            paint_options(surface);
            break;
        default:
            paint_diary(surface);
            break;
    }
}

void MenuGump::paint_menu_page(Surface8& surface) {
    const Font& big = screen.font(name_font);
    const Font& font = screen.font(text_font);
    if (picture_missing(*this, title_shape, 0, "menu"))
        draw_text_box(surface, big, "Menu",
                      {x + kLeftPageCentre - kLeftPageWidth / 2, y + 20, kLeftPageWidth, big.height(), TextAlign::centre,
                       TextFit::ellipsis});
    else
        draw_gump_frame(surface, title_shape, 0, 42, 10);
    // The codes run past the last fixed entry so that the two earned ones keep their own rows; a
    // hidden entry leaves its row blank instead of moving the others up.
    for (std::int32_t code = 0; code <= 7; ++code) {
        if (!entry_shown(code)) continue;
        if (plain_entry(code)) {
            if (selected_entry == code)
                surface.fill_rect(x + 167, y + entry_top(code), kPlainEntryWidth, kPlainEntryHeight,
                                  plain_colours(objects).highlight);
            draw_text_box(surface, font, kEntryWords[code],
                          {x + 171, y + entry_top(code) + (kPlainEntryHeight - font.height()) / 2, kPlainEntryWidth - 4,
                           font.height(), TextAlign::left, TextFit::ellipsis});
            continue;
        }
        // Pictures come in pairs, the plain one at twice the code and the selected one after it:
        // code 2 uses frame 4, or 5 when selected.
        draw_gump_frame(surface, entry_shape, static_cast<std::uint32_t>(2 * code + (selected_entry == code ? 1 : 0)),
                        167, entry_top(code));
    }
    draw_text_box(surface, big, save_state.avatar_name,
                  {x + kLeftPageCentre - kLeftPageWidth / 2, y + (start_menu ? 108 : 118), kLeftPageWidth,
                   big.height(), TextAlign::centre, TextFit::ellipsis});
    if (avatar_dead() && !entry_shown(autosave_entry)) {
        // The game is over and no autosave is offered: under the book's entries the page says how
        // the player goes on.
        const std::string way_on = slot_view(screen).newest() == 0 ? no_save_way_on : saves_way_on;
        std::int32_t below = entry_top(0);
        // Ends just below the last shown entry: 102 with only the fixed six, 116 with code 6 shown
        // and 130 with code 7.
        for (std::int32_t code = 0; code <= 7; ++code)
            if (entry_shown(code)) below = entry_top(code + 1);
        const std::int32_t top = below + 2;
        // The text must stop above the Map and Controls labels, which stand at 136 when the atlas
        // hook is set. The height is held at 0 or more in case the entries already reach that far.
        const std::int32_t bottom = screen.open_atlas_hook ? 134 : h - 8;
        draw_text_box(surface, font, way_on, {x + 170, y + top, kWayOnWidth, std::max(0, bottom - top), TextAlign::left});
    }
    for (const TextEntry& t : text_entries()) {
        draw_text(surface, font, t.x, t.top, t.label);
        const std::int32_t width = font.text_width(t.label);
        // The autosave entry is underlined even when it is not selected, so it stands out as the
        // way on.
        if (t.code == selected_entry || t.code == autosave_entry)
            surface.fill_rect(x + t.x, y + t.top + font.height() + 1, width, 1, ink);
        // The arrow relies on the order of the code constants: only codes from autosave_entry
        // upward get it.
        if (t.code == selected_entry && t.code >= autosave_entry)
            draw_text(surface, font, t.x - font.text_width(">") - 2, t.top, ">");
    }
}

void MenuGump::paint_name_entry(Surface8& surface) {
    draw_gump_frame(surface, title_shape, 0, 42, 10);
    const Font& font = screen.font(name_font);
    draw_text(surface, font, 159, 10, "Give thy name:");
    const std::int32_t line_top = 12 + font.line_spacing();
    draw_text(surface, font, 159, line_top, typed);
    // The caret shows for 22 ticks and hides for the next 22, placed right after the typed text.
    if ((ticks / caret_blink) % 2 == 0)
        surface.fill_rect(x + 159 + font.text_width(typed), y + line_top, 1, font.height(), ink);
}

void MenuGump::tick() {
    ++ticks;
    ++age;
    // For runs without a player the name page finishes by itself. As ticks has already been
    // raised, this first holds when it reaches 21. build does not reset ticks, so time spent on an
    // earlier page counts too.
    if (page == MenuPage::name_entry && settings.auto_ui && ticks - 1 > auto_ui_ticks) {
        const std::string name = typed.empty() ? "Avatar" : typed;
        save_state.avatar_name = name;
        // The name is kept both in the save state and on the avatar's actor, so both must be set
        // together. An avatar that does not exist yet is skipped.
        if (Item* item = objects.objects.avatar_item(); item && item->as_actor())
            item->as_actor()->name = name;
        closed = true;
    }
}

// Closes the menu and then runs the hook; an empty hook does nothing and leaves the menu open.
void MenuGump::run_hook(const std::function<void()>& hook) {
    if (!hook) return;
    closed = true;
    // The reference may point at a hook of the screen. Calling a copy keeps the function alive
    // even if the call replaces that hook.
    const std::function<void()> copy = hook;
    copy();
}

void MenuGump::activate_code(std::int32_t code) {
    if (code >= 0 && code <= 7) {
        // Codes count from 0 and the numbered entries from 1, matching the digit keys, so code 1
        // runs entry 2, Load Diary.
        activate_entry(code + 1);
    } else if (code == map_entry) {
        run_hook(screen.open_atlas_hook);
    } else if (code == controls_entry) {
        run_hook(screen.open_help_hook);
    } else if (code == autosave_entry) {
        // The conditions are tested again at the moment of choosing, and the slot goes out with
        // the request. The menu does not close itself here.
        if (avatar_dead() && offered_autosave() != 0) screen.menu_request = {2, offered_autosave(), {}};
    } else if (code == continue_entry) {
        log_line("menu: continue");
        closed = true;
    } else if (code == new_game_entry) {
        log_line("menu: new game");
        screen.menu_request = {1, -1, {}};
    }
}

void MenuGump::activate_entry(std::int32_t n) {
    log_line("menu: entry %d", n);
    const Settings& store = Settings::instance();
    switch (n) {
        case 1:
            screen.play_movie(WorldScreen::movie_intro, true);
            break;
        case 2:
            build(MenuPage::load_diary);
            break;
        case 3:
            // Saving is refused while the screen does not allow this window to act, and the
            // message tells a dead avatar apart from an unfinished action.
            if (screen.may_act(this)) {
                build(MenuPage::save_diary);
            } else {
                log_line("menu: saving is not allowed now");
                refuse(avatar_dead() ? "No saving now: the Avatar is dead." : "No saving now: finish what is going on first.");
            }
            break;
        case 4:
            build(MenuPage::options);
            break;
        case 5:
            screen.gumps.add(std::make_unique<CreditsGump>(option_roles, 0, credits_lead_in));
            break;
        case 6:
            screen.gumps.add(std::make_unique<QuitGump>(option_roles));
            break;
        case 7:
            // The digit keys reach this even while the entry is hidden, so the setting has to be
            // tested here as well; the same goes for entry 8.
            if (store.get_bool("quotes_seen", false))
                screen.gumps.add(std::make_unique<CreditsGump>(option_roles, 1, credits_lead_in));
            else
                refuse("The quotes open once the game is won.");
            break;
        case 8:
            if (store.get_bool("endgame_seen", false))
                screen.play_movie(WorldScreen::movie_endgame, true);
            else
                refuse("The ending opens once the game is won.");
            break;
        default:
            break;
    }
}

void MenuGump::refuse(const std::string& why) const {
    if (screen.toast_hook) screen.toast_hook(why);
}

// Marks the selection as made by key, so that moving the mouse over blank page does not clear it.
void MenuGump::select_by_key(std::int32_t code) {
    selected_entry = code;
    hover_selected = false;
}

// Handles a key on the entry page and reports it as taken even when it did nothing, so that no key
// passes through the menu.
bool MenuGump::menu_key(std::int32_t key) {
    const std::vector<std::int32_t> list = entry_list();
    const auto at = std::find(list.begin(), list.end(), selected_entry);
    const bool listed = at != list.end();
    const auto n = static_cast<std::int32_t>(list.size());
    const std::int32_t pos = listed ? static_cast<std::int32_t>(at - list.begin()) : -1;
    if (key == keys::escape) {
        // A dead avatar has no game to return to, so Escape explains this instead of closing the
        // book.
        if (avatar_dead())
            refuse(dead_refusal);
        else
            closed = true;
    } else if (key >= '1' && key <= '8') {
        activate_entry(key - '0');
    } else if ((key == keys::up || key == keys::left) && n > 0) {
        // Adding n before the remainder wraps the first entry to the last: with 8 entries,
        // position 0 gives 7. With nothing selected, up starts at the last entry and down at the
        // first.
        select_by_key(list[listed ? (pos + n - 1) % n : n - 1]);
    } else if ((key == keys::down || key == keys::right) && n > 0) {
        select_by_key(list[listed ? (pos + 1) % n : 0]);
    } else if (key == keys::home && n > 0) {
        select_by_key(list.front());
    } else if (key == keys::end && n > 0) {
        select_by_key(list.back());
    } else if ((key == keys::enter || key == ' ') && n > 0) {
        // With nothing selected, Enter or space only selects the first entry, and a second press
        // activates it. This keeps a stray key from starting anything.
        if (listed)
            activate_code(selected_entry);
        else
            select_by_key(list.front());
    } else if (key == 'n') {
        if (start_menu) activate_code(new_game_entry);
    } else if (key == keys::tab || key == 'm') {
        if (avatar_dead())
            refuse(dead_refusal);
        else if (screen.open_atlas_hook)
            activate_code(map_entry);
    } else if (key == keys::f1) {
        if (screen.open_help_hook) activate_code(controls_entry);
    }
    return true;
}

// Enter is ignored while the name is empty, and Escape has no effect here, so a player leaves this
// page only with a name.
bool MenuGump::name_key(std::int32_t key) {
    if (key == keys::backspace || key == keys::del) {
        if (!typed.empty()) typed.pop_back();
    } else if (key == keys::enter && !typed.empty()) {
        save_state.avatar_name = typed;
        if (Item* item = objects.objects.avatar_item(); item && item->as_actor())
            item->as_actor()->name = typed;
        closed = true;
    }
    return true;
}

bool MenuGump::key_down(std::int32_t key, std::int32_t) {
    switch (page) {
        case MenuPage::menu:
            return menu_key(key);
        case MenuPage::name_entry:
            return name_key(key);
        case MenuPage::options:
            // Escape turns back to the entries instead of closing the book; other keys go to the
            // options.
            if (key == keys::escape)
                build(MenuPage::menu);
            else
                options_key(key);
            return true;
        default:
            return diary_key(key);
    }
}

// Takes typed text on the save diary and name pages, and returns false on the others so that it
// counts as not handled.
bool MenuGump::text_input(const std::string& text_in) {
    if (page == MenuPage::save_diary) return diary_text(text_in);
    if (page != MenuPage::name_entry) return false;
    const Font& font = screen.font(name_font);
    for (unsigned char c : text_in) {
        // Only printable ASCII is kept; the bytes of other characters are dropped one by one.
        if (c < 32 || c > 126) continue;
        const std::string candidate = typed + static_cast<char>(c);
        // Both limits are tested for each character, 15 in number and 110 pixels in width. After a
        // wide letter is refused, a narrower one later in the same text may still fit.
        if (candidate.size() <= max_name_length && font.text_width(candidate) <= max_name_width) typed = candidate;
    }
    return true;
}

void MenuGump::mouse_move(std::int32_t lx, std::int32_t ly) {
    if (page == MenuPage::options) {
        hovered_row = option_row_at(lx, ly);
        // The highlight stays on the last row when the pointer leaves the rows, while hovered_row
        // falls back to -1.
        if (hovered_row >= 0) highlighted_row = hovered_row;
        return;
    }
    if (page != MenuPage::menu) return;
    if (const std::int32_t code = entry_at(lx, ly); code >= 0) {
        selected_entry = code;
        hover_selected = true;
    } else if (hover_selected) {
        // Only a selection made by hovering falls back to the default when the pointer leaves the
        // entries; one made by key stays.
        selected_entry = default_entry();
        hover_selected = false;
    }
}

// Remembers what was pressed and leaves the action to mouse_up. The old press is cleared first, so
// a press on another page or with another button cannot complete an earlier click.
bool MenuGump::mouse_down(std::int32_t button, std::int32_t lx, std::int32_t ly) {
    pressed_target = 0;
    pressed_entry = -1;
    if (page == MenuPage::menu && button == 1)
        pressed_entry = entry_at(lx, ly);
    else if (page == MenuPage::options)
        options_mouse_down(lx, ly);
    else if (page == MenuPage::load_diary || page == MenuPage::save_diary)
        diary_mouse_down(lx, ly);
    return true;
}

void MenuGump::mouse_up(std::int32_t button, std::int32_t lx, std::int32_t ly) {
    if (page == MenuPage::options) {
        options_mouse_up(button, lx, ly);
        return;
    }
    if (page == MenuPage::load_diary || page == MenuPage::save_diary) {
        diary_mouse_up(button, lx, ly);
        return;
    }
    if (page != MenuPage::menu) return;
    const std::int32_t pressed = pressed_entry;
    pressed_entry = -1;
    // A click counts only if the button is released over the entry it was pressed on, so the
    // player can slide off to cancel.
    if (button == 1 && pressed >= 0 && entry_at(lx, ly) == pressed) {
        selected_entry = pressed;
        // Set before activating, so that the second click of a fast pair is not read as a double
        // click on whatever opens. Where a new page is built, build sets it again.
        last_action_tick = ticks;
        activate_code(pressed);
    }
}

void MenuGump::double_click(std::int32_t, std::int32_t lx, std::int32_t ly) {
    // A double click is ignored for 16 ticks after an action: after a click at tick 100, the first
    // one heeded is at tick 116.
    if (ticks - last_action_tick < double_click_guard) return;
    if (page == MenuPage::menu) {
        // A double click on blank page closes the book, except for a dead avatar, who must choose
        // an entry.
        if (entry_at(lx, ly) < 0 && !avatar_dead()) closed = true;
    } else if (page == MenuPage::load_diary || page == MenuPage::save_diary) {
        diary_double_click(lx, ly);
    }
}

// The box of a page corner within the window, side 0 at the left and any other at the right.
// Without a picture it is 24 by 20, and with w 307 the right one then starts at 245.
TextArea MenuGump::corner_rect(std::int32_t side) const {
    const ShapeFrame* f = gump_frame(corner_shape, static_cast<std::uint32_t>(side));
    const std::int32_t cw = f ? f->width : 24;
    const std::int32_t ch = f ? f->height : 20;
    return side == 0 ? TextArea{34, 3, cw, ch} : TextArea{w - cw - 38, 3, cw, ch};
}

void MenuGump::draw_corner(Surface8& surface, std::int32_t side) const {
    const TextArea r = corner_rect(side);
    if (picture_missing(*this, corner_shape, static_cast<std::uint32_t>(side), "menu"))
        draw_plain_button(surface, objects, screen.font(text_font), x + r.x, y + r.y, r.w, r.h, side == 0 ? "<" : ">",
                          false);
    else
        draw_gump_frame(surface, corner_shape, static_cast<std::uint32_t>(side), r.x, r.y);
}

bool MenuGump::page_corner_hit(std::int32_t side, std::int32_t lx, std::int32_t ly) const {
    const TextArea r = corner_rect(side);
    const ShapeFrame* f = gump_frame(corner_shape, static_cast<std::uint32_t>(side));
    if (!f || picture_missing(*this, corner_shape, static_cast<std::uint32_t>(side), "menu"))
        return lx >= r.x && lx < r.x + r.w && ly >= r.y && ly < r.y + r.h;
    // Any visible pixel within two pixels of the pointer is enough, which makes the ragged edge of
    // the corner easier to hit.
    for (std::int32_t dy = -2; dy <= 2; ++dy)
        for (std::int32_t dx = -2; dx <= 2; ++dx) {
            const std::int32_t col = lx + dx - r.x;
            const std::int32_t row = ly + dy - r.y;
            // Neighbours outside the frame are skipped, as they would index the wrong row or run
            // past the pixels.
            if (col < 0 || row < 0 || col >= f->width || row >= f->height) continue;
            if (f->pixels[static_cast<std::size_t>(row * f->width + col)] != ShapeFrame::transparent) return true;
        }
    return false;
}

}  // namespace vr
