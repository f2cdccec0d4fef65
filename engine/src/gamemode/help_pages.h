#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/input_event.h"

namespace vr {

class Font;
class GameMode;
class Surface8;

// One line of a help page: the key or button, and what it does. A row with an empty key and a
// description goes on with the entry above it.
struct HelpRow {
    std::string key, description;
};

struct HelpPage {
    std::string title;
    std::vector<HelpRow> rows;
};

// What the help pages report besides the bindings: the controllers, the player's settings, the zoom
// and the copy of the game.
struct HelpState {
    std::int32_t controllers = 0;
    std::string controller_name;
    bool responsive = false, smooth_scroll = false, click_text = true, movement_assist = true;
    std::int32_t zoom_percent = 100;
    std::string copy_description;
    bool copy_known = true;
};

// Where a page's texts go in a font: the rows begin below the title (wrapped when it is wide), and the
// description column starts at x 88, or further right where the widest key needs it.
struct HelpLayout {
    std::int32_t rows_top = 0;
    std::int32_t description_x = 0;
    // From one line of a row to the next, and the lines a page holds.
    std::int32_t line_step = 1;
    std::int32_t lines_per_page = 1;
};
HelpLayout help_layout(const Font& font, std::int32_t widest_key);
// The lines a row takes: its key and its description each wrap in their column.
std::int32_t help_row_lines(const Font& font, const HelpLayout& layout, const HelpRow& row);

// The five sections (Mouse, Keyboard, Controller, Settings, About) cut into pages of at most
// `rows_per_page` rows; an entry is never split over two pages unless it alone fills a page, and a
// section's pages are evened out. A section of several pages titles each "Name (i/n)".
std::vector<HelpPage> build_help_pages(const HelpState& state, std::int32_t rows_per_page);
// The same with each row as many lines as it wraps into in `font`, and pages as long as the font allows.
std::vector<HelpPage> build_help_pages(const HelpState& state, const Font& font);

// The help shown over the game: the pages of the running game's controls and settings, paged by
// the keys, the mouse and the pad.
class HelpScreen {
public:
    explicit HelpScreen(GameMode& game) : m_game(game) {}
    HelpScreen(const HelpScreen&) = delete;
    HelpScreen& operator=(const HelpScreen&) = delete;

    // The page shown; -1 while the help is closed.
    std::int32_t page = -1;
    bool shown() const { return page >= 0; }
    std::vector<HelpPage> pages() const;
    std::int32_t page_count() const;
    // Draws the open page over the 320 × 200 interface picture.
    void draw(Surface8& surface);
    // Pages or closes the help; true (every event is taken) while a page is open.
    bool event(const InputEvent& event);
    // Turns the open help one page on (1) or back (-1), round from the last page to the first.
    void turn(std::int32_t step);

private:
    GameMode& m_game;
    // The parchment's frame and ground, picked from the palette on the first drawing.
    std::optional<std::pair<std::uint8_t, std::uint8_t>> m_colours;
};

}  // namespace vr
