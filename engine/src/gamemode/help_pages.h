#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vr {

class Font;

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

// The rows a page of `font` holds: the page's height below its title line over the line spacing.
std::int32_t help_rows_per_page(const Font& font);
// The five sections (Mouse, Keyboard, Controller, Settings, About) cut into pages of at most
// `rows_per_page` rows; an entry is never split over two pages unless it alone fills a page. A
// section of several pages titles each "Name (i/n)".
std::vector<HelpPage> build_help_pages(const HelpState& state, std::int32_t rows_per_page);

}  // namespace vr
