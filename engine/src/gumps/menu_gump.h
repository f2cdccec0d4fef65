#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gamedata/palette_transform.h"
#include "world/gump.h"
#include "world/menu_page.h"
#include "world/option_registry.h"

namespace vr {

class Font;

// One line of the laid-out options page.
struct OptionLine {
    std::int32_t row = -1;  // index into option_rows(); -1 a heading, -2 a help line
    std::int32_t page = 0;  // 2k the left and 2k + 1 the right page of spread k
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t w = 0;
    std::int32_t h = 0;
    std::string text;
    std::string value;
    std::int32_t value_x = 0;
    // A label too long for its line goes on here.
    std::string text2;
    // How far below the label's first line the value stands: 0 beside it.
    std::int32_t value_dy = 0;
};

struct OptionsLayout {
    std::vector<OptionLine> lines;
    std::int32_t pages = 1;
    // Per spread, the words of the page corners' tabs: the section that turning back and turning on
    // shows first (empty where that corner is not shown).
    std::vector<std::string> back_tab, next_tab;
};

struct TextArea {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t w = 0;
    std::int32_t h = 0;
};

// The game's menu: a full-screen modal book showing the menu page, the name entry, the load and save
// diaries or the options page. It never starts, loads or saves a game itself; it posts the World's
// menu request, which the game mode carries out. While open the music is suspended and the picture
// shows in true colours; closing gives both back.
class MenuGump : public Gump {
public:
    static constexpr std::uint32_t book_shape = 35;
    static constexpr std::uint32_t title_shape = 32;
    static constexpr std::uint32_t entry_shape = 37;
    static constexpr std::uint32_t corner_shape = 34;
    // Entry codes of the menu page besides the book entries 0 to 7.
    static constexpr std::int32_t map_entry = 10;
    static constexpr std::int32_t controls_entry = 11;
    static constexpr std::int32_t autosave_entry = 20;
    static constexpr std::int32_t continue_entry = 30;
    static constexpr std::int32_t new_game_entry = 31;

    MenuGump(const WorldRoles& world, std::int32_t page);
    static constexpr char kind_name[] = "menu";
    const char* kind() const override { return kind_name; }
    void paint(Surface8& surface) override;
    void tick() override;
    bool mouse_down(std::int32_t button, std::int32_t lx, std::int32_t ly) override;
    void mouse_up(std::int32_t button, std::int32_t lx, std::int32_t ly) override;
    void click(std::int32_t, std::int32_t, std::int32_t) override {}
    void double_click(std::int32_t button, std::int32_t lx, std::int32_t ly) override;
    void mouse_move(std::int32_t lx, std::int32_t ly) override;
    bool key_down(std::int32_t key, std::int32_t modifiers) override;
    bool text_input(const std::string& text) override;
    void on_close() override;

    // Switches to a page, with the page's starting state.
    void build(std::int32_t new_page);
    void activate_code(std::int32_t code);
    void activate_entry(std::int32_t n);
    // The entry code under a local point, -1 for none.
    std::int32_t entry_at(std::int32_t lx, std::int32_t ly) const;
    // The codes that keys can select, in order.
    std::vector<std::int32_t> entry_list() const;
    std::int32_t default_entry() const;
    bool page_corner_hit(std::int32_t side, std::int32_t lx, std::int32_t ly) const;
    void on_wheel(std::int32_t delta);

    // The options page (options_page.cpp).
    std::vector<OptionRow> option_rows();
    void change_option(std::int32_t row, std::int32_t step);
    TextArea options_text_area(std::int32_t side) const;
    OptionsLayout options_layout();
    void paint_options(Surface8& surface);
    std::int32_t option_row_at(std::int32_t lx, std::int32_t ly);
    void select_option_row(std::int32_t row);
    void turn_options_spread(std::int32_t step);
    bool options_key(std::int32_t key);
    void options_mouse_down(std::int32_t lx, std::int32_t ly);
    void options_mouse_up(std::int32_t button, std::int32_t lx, std::int32_t ly);
    // The box of a corner tab's words beside the corner of `side`, window-local.
    TextArea tab_label_rect(std::int32_t side, const std::string& label) const;
    // The corner of `side` or its tab's words under a local point, on the options page.
    bool options_tab_hit(const OptionsLayout& layout, std::int32_t side, std::int32_t lx, std::int32_t ly) const;

    // The diaries (diary_pages.cpp).
    void open_diary();
    void diary_spread(std::int32_t direction);
    void select_slot(std::int32_t slot);
    void commit_save_name();
    std::int32_t diary_slot_at(std::int32_t lx, std::int32_t ly) const;
    std::vector<std::int32_t> spread_slots(std::int32_t s) const;
    std::vector<std::int32_t> autosave_list() const;
    bool cover_exists() const;
    std::int32_t lowest_spread() const;
    void paint_diary(Surface8& surface);
    // A slot's number from the digit pictures, its left edge at local (nx, top).
    void draw_slot_number(Surface8& surface, std::int32_t slot, std::int32_t nx, std::int32_t top) const;
    bool diary_key(std::int32_t key);
    bool diary_text(const std::string& typed);
    void diary_mouse_down(std::int32_t lx, std::int32_t ly);
    void diary_mouse_up(std::int32_t button, std::int32_t lx, std::int32_t ly);
    void diary_double_click(std::int32_t lx, std::int32_t ly);

    bool start_menu = false;
    std::int32_t options_spread = 0;
    std::int32_t spread = 0;
    std::int32_t selected_slot = 0;
    std::int32_t editing_slot = 0;
    std::string typed;  // the name being typed, or the save label being edited
    bool edited = false;
    std::int32_t highlighted_row = -1;
    std::int32_t hovered_row = -1;
    std::int32_t selected_entry = -1;
    bool hover_selected = false;
    std::int32_t pressed_entry = -1;
    std::int32_t last_action_tick = -1000;
    std::int32_t page = MenuPage::menu;
    std::int32_t ticks = 0;
    std::int32_t pressed_target = 0;
    std::int32_t age = 0;
    std::int32_t page_tick = 0;
    PaletteTransform saved_transform;
    WorldFeatures& features;
    WorldSave& save_state;  // named apart from the window's own `save`
    WorldSettings& settings;
    // What the options page's rows are built over.
    WorldRoles option_roles;

private:
    struct TextEntry {
        std::int32_t code = -1;
        std::string label;
        std::int32_t x = 0;
        std::int32_t top = 0;
    };
    std::vector<TextEntry> text_entries() const;
    bool entry_shown(std::int32_t code) const;
    // The book or an entry drawn in words, the game's art having no picture of it.
    bool plain_book() const;
    bool plain_entry(std::int32_t code) const;
    bool avatar_dead() const;
    std::int32_t offered_autosave() const;
    void paint_menu_page(Surface8& surface);
    void paint_name_entry(Surface8& surface);
    bool menu_key(std::int32_t key);
    bool name_key(std::int32_t key);
    void run_hook(const std::function<void()>& hook);
    void select_by_key(std::int32_t code);
    // Says on screen why an entry or a key does nothing now.
    void refuse(const std::string& why) const;

public:
    void draw_corner(Surface8& surface, std::int32_t side) const;
    TextArea corner_rect(std::int32_t side) const;
    void draw_text(Surface8& surface, const Font& font, std::int32_t lx, std::int32_t top,
                   const std::string& text) const;
};

// A volume (0 to 255) as the step 0 to 9 the options page shows, and the volume one step on (a step
// of 0 counts as forward): the ten volumes 0, 28, 56, 85, 113, 141, 170, 198, 226 and 255.
std::int32_t volume_step(std::int32_t volume);
std::int32_t stepped_volume(std::int32_t volume, std::int32_t step);

// The text shortened to fit the width: cut from the end, trailing blanks, full stops and colons
// dropped, and a "." put in their place.
std::string fit_text(const Font& font, const std::string& text, std::int32_t width);

}  // namespace vr
