#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gamedata/palette.h"
#include "world/gump.h"

namespace vr {

// One row of a debug page: a label with an optional hint and value, and what Enter, the arrows and a
// typed number do on it.
struct DebugRow {
    std::string label;
    std::string hint;
    std::function<std::string()> text;     // the value at the right end; empty: none
    std::function<void(std::int32_t)> act;  // 0 Enter, -1 Left, +1 Right; empty: none
    std::function<void(std::int32_t)> set;  // takes a typed number; empty: none
    bool separator = false;                 // a section heading, never selected by the arrows
    bool close_after_enter = false;
};

// One page of the debug menu: its title and the filler that builds its rows afresh.
struct DebugPage {
    std::string title;
    std::function<std::vector<DebugRow>()> rows;
};

// The debug menu: a modal window on layer 12 that shows the top page of a stack of pages. It takes no
// input through the ordinary window routing: the debug tools hand it keys, pointer, buttons and the
// wheel while it is open. Rows are rebuilt after every activation and on every world tick.
class DebugMenuGump : public Gump {
public:
    static constexpr std::int32_t title_height = 16;
    static constexpr std::int32_t footer_height = 14;
    static constexpr std::int32_t rows_height = 156;

    DebugMenuGump(WorldObjects& objects, WorldScreen& screen, DebugPage root);

    static constexpr char kind_name[] = "debugmenu";
    const char* kind() const override { return kind_name; }
    void paint(Surface8& surface) override;
    bool hit_test(std::int32_t, std::int32_t) override { return true; }
    void tick() override;
    bool mouse_down(std::int32_t button, std::int32_t lx, std::int32_t ly) override;
    void mouse_move(std::int32_t lx, std::int32_t ly) override;
    // Every key is taken.
    bool key_down(std::int32_t key, std::int32_t modifiers) override;

    void push_page(DebugPage page);
    // One page back; on the root page the menu closes.
    void back();
    // Rebuilds the rows from the top page's filler; returns the clamped selection.
    std::int32_t refresh();
    void move_selection(std::int32_t delta);
    // Selects the first selectable row whose label begins with the prefix; false when none does.
    bool select_label(const std::string& prefix);
    void activate(std::int32_t delta);
    // Positive: scroll up three rows; zero or negative: down three.
    void wheel(std::int32_t amount);
    std::int32_t visible_rows() const;
    // The title's lines: one beside the closing hint when both fit, else the title wrapped over the
    // whole bar (at most two lines), the hint then standing in the footer.
    std::vector<std::string> title_lines() const;
    // Where the rows begin below the title bar, which grows by a line for a two-line title.
    std::int32_t rows_top() const;
    // The height of one row: the font's tallest glyph plus its line adjustment plus 1, at least 1.
    std::int32_t row_height() const;

    std::string message;
    std::vector<DebugPage> pages;
    std::vector<std::int32_t> saved_selection;
    std::vector<DebugRow> rows;
    std::int32_t selection = 0;
    std::int32_t scroll = 0;
    std::string typed;
    // Palette indexes of the background, the selection bar, the light lines, the edge and the title bar.
    std::uint8_t colour_back = 0, colour_bar = 0, colour_light = 0, colour_edge = 0, colour_title = 0;

private:
    void apply_scroll_rule();
    // The shown row under a local point, -1 for none.
    std::int32_t row_at(std::int32_t ly) const;
    bool selected_takes_number() const;
};

// The palette entry among 1 to 255 nearest the colour by the distance wr·dr² + wg·dg² + wb·db²; the
// lower index on a tie.
std::uint8_t nearest_palette_entry(const PaletteColours& palette, std::int32_t r, std::int32_t g, std::int32_t b,
                                   std::int32_t wr = 1, std::int32_t wg = 1, std::int32_t wb = 1);

// The menu's colours weigh green most and blue least.
inline std::uint8_t nearest_menu_colour(const PaletteColours& palette, std::int32_t r, std::int32_t g, std::int32_t b) {
    return nearest_palette_entry(palette, r, g, b, 3, 4, 2);
}

}  // namespace vr
