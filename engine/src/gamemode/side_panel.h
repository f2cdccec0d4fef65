#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gamedata/surface8.h"
#include "platform/input_event.h"

namespace vr {

class GameMode;
class Surface8;
class World;

// A rectangle of panel pixels; a point lies in it from x to x + w − 1 and y to y + h − 1.
struct PanelRect {
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    bool contains(std::int32_t px, std::int32_t py) const { return x <= px && px < x + w && y <= py && py < y + h; }
};

// One wrapped line of the message feed.
struct PanelLine {
    std::string text;
    std::uint32_t kind = 0;
    bool first = false;  // the first line of its message
};

// One scrollable list of a feed channel, with its own scroll and thumb drag.
struct PanelList {
    std::int32_t channel = 0;
    PanelRect rect, track, thumb;
    // Lines scrolled back from the newest (0: the newest line is at the bottom).
    std::int32_t scroll = 0;
    std::int32_t wrap_key = -1;
    std::int32_t seen_count = 0;
    std::vector<PanelLine> lines;
    bool dragging = false;
    std::int32_t drag_y = 0, drag_scroll = 0;

    std::int32_t visible_rows() const { return std::max((rect.h - 4) / 8, 1); }
    std::int32_t highest_scroll() const {
        return std::max(static_cast<std::int32_t>(lines.size()) - visible_rows(), 0);
    }
    // Scrolls toward older lines (positive) or newer ones, kept within the list.
    void scroll_by(std::int32_t lines_back);
};

struct PartySlot {
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    std::uint16_t id = 0;
};

// An action button of a turn-based fight: actions 0 to 8 in the fight menu's order, 9 party auto.
struct IconButton {
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    std::int32_t action = 0;
};

// The HUD strip to the right of the game view: the party with their bars and the narration in
// peace, the fighters, the foe, the fight's buttons and the combat log in a fight. Laid out anew at
// every render for the width it is given; before its first render no hit test finds anything.
class SidePanel {
public:
    static constexpr std::int32_t kHeight = 200;
    static constexpr std::int32_t kActions = 10;
    static constexpr std::int32_t kColourCount = 13;
    enum Colour : std::int32_t {
        kBackground, kWell, kLight, kBright, kBlack, kYellow, kBrown, kHpColour, kManaColour, kDarkRed, kGrey,
        kButton, kButtonOn,
    };

    explicit SidePanel(GameMode& game_mode);

    // Lays the panel out for the surface's width and draws it completely.
    void render(Surface8& surface);
    void tick();
    // A button press at a panel point (1 left, 2 middle, 3 right); true once the panel is laid out.
    bool mouse_down(std::int32_t button, std::int32_t x, std::int32_t y);
    void mouse_up(std::int32_t button);
    void mouse_move(std::int32_t x, std::int32_t y);
    void pointer_left();
    bool wheel(std::int32_t amount);
    void set_focus(bool on);
    // A controller event while the panel has the focus; true when taken.
    bool controller_event(const InputEvent& e);
    // The party member whose slot holds the panel point; 0 for none.
    std::uint16_t actor_at(std::int32_t x, std::int32_t y) const;

    void layout(std::int32_t width);
    void wrap_list(PanelList& list);
    // The most hit points the actor is shown with (1 for no actor).
    std::int32_t max_hp(std::uint16_t id);
    bool fight_view() const;
    // The Avatar, then the companions in the party; the list is made again at each call, in
    // storage kept from frame to frame.
    const std::vector<std::uint16_t>& members() const;
    PanelList& active_list() { return fight_view() ? combat_log : messages; }

    std::int32_t icon_columns = 5;
    GameMode& game_mode;
    std::int32_t width = 0;
    PanelList messages, combat_log;
    std::vector<PartySlot> slots;
    std::vector<IconButton> icons;
    PanelRect combatants_rect, foe_rect, header_rect;
    std::int32_t combatant_count = 0;
    std::uint16_t foe = 0;
    std::map<std::uint16_t, std::int32_t> max_hp_seen;
    std::int32_t hover_x = -1, hover_y = -1;
    std::int32_t hover_frames = 0;
    // -1 none, 0 to 9 an action button, 100 + i party slot i.
    std::int32_t hover_index = -1;
    bool focus = false;
    // 0 to n − 1 a party slot, n the list, n + 1 + k action button k.
    std::int32_t focus_index = 0;
    std::int32_t frame_counter = 0;
    std::int32_t stick_y = 0, stick_repeat = 0;
    bool colours_built = false;
    std::array<std::uint8_t, kColourCount> colours{};
    std::array<std::array<std::uint8_t, 256>, 8> text_remaps{};
    std::map<char, std::uint8_t> icon_colours;

private:
    World& world() const;
    bool fight_running() const;
    // The fight buttons (side_panel_buttons.cpp): whether action a can be chosen now, a press on
    // its button, its drawing, and the foe the fight view shows.
    bool action_available(std::int32_t action) const;
    void press_action(std::int32_t action);
    void draw_action_button(Surface8& s, const IconButton& b, std::int32_t focused);
    std::uint16_t fight_foe() const;
    // The combatant whose turn it is while a fight runs; 0 otherwise.
    std::uint16_t turn_actor() const;
    // Where the controller's focus starts: on the fight menu's button while the menu shows, else
    // on the list.
    std::int32_t focus_on_entry() const;
    // The fight's controls are choosing a spot, a target or a list entry: the panel lets go then.
    bool fight_choice_open() const;
    // What the fight view shows of the turns: "AUTO" in the header, the row of the combatant whose
    // turn it is, and a mark on each member who plays by himself.
    void draw_turn_marks(Surface8& s);
    void press_slot(std::size_t index);

    void glyph_tables();
    void draw_party_view(Surface8& s, std::int32_t focused);
    void draw_fight_view(Surface8& s, std::int32_t focused);
    void draw_list(Surface8& s, PanelList& list, const char* title);
    void draw_portrait(Surface8& s, std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
    void draw_foe_portrait(Surface8& s, std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
    void draw_icon(Surface8& s, std::int32_t action, std::int32_t x, std::int32_t y, bool available);
    std::string fitted_name(std::uint16_t id, std::int32_t limit) const;
    void draw_tooltip(Surface8& s, std::int32_t focused);
    void text(Surface8& s, std::int32_t x, std::int32_t y, const std::string& t, std::int32_t colour) const;
    std::int32_t text_width(const std::string& t) const;
    void outline(Surface8& s, const PanelRect& r, std::uint8_t colour) const;
    std::int32_t highest_mana(std::uint16_t id) const;

    mutable std::vector<std::uint16_t> m_members;
    // Where a portrait is drawn at full size before it is scaled into its slot.
    Surface8 m_portrait;
    // The scratch column each column of the portrait being drawn shows.
    std::vector<std::int32_t> m_portrait_columns;
};

// The names of the fight's actions 0 to 8 as the buttons label them; empty past 8.
const char* panel_action_name(std::int32_t action);

}  // namespace vr
