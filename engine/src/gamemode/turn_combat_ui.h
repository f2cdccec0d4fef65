#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "combat/turn_combat.h"
#include "platform/input_event.h"

namespace vr {

class GameMode;
class Surface8;
class World;

// The player's side of a turn-based fight: the action menu of the combatant whose turn it is, the
// choice of a spot, a target, a spell or an item, the orders these give to `TurnCombat`, fast
// forward through the others' turns, the answer to a usecode target pick during a fight, and what
// the fight draws over the game view (the panel and the markers in the world). It reaches
// `TurnCombat` through the World each time; without one every operation does nothing.
class TurnCombatUI {
public:
    // A rectangle of game pixels; a point lies in it from x to x + w − 1 and y to y + h − 1.
    struct Box {
        std::int32_t x = 0, y = 0, w = 0, h = 0;
        bool contains(std::int32_t px, std::int32_t py) const {
            return x <= px && px < x + w && y <= py && py < y + h;
        }
    };
    // The choosing modes of the player's turn.
    enum Mode : std::int32_t { kMenu = 0, kSpot = 1, kTarget = 2, kList = 3 };
    // The nine actions of the menu and the tenth, party auto, that only the side panel shows.
    static constexpr std::int32_t kActionCount = 9, kPartyAuto = 9;
    // The colour set, by index into `colours`.
    enum Colour : std::int32_t {
        kGold,
        kRed,
        kLightBlue,
        kWhite,
        kBlack,
        kParchment,
        kBrown,
        kGreen,
        kGrey,
        kDarkRed,
        kColourCount
    };

    explicit TurnCombatUI(GameMode& game_mode);
    TurnCombatUI(const TurnCombatUI&) = delete;
    TurnCombatUI& operator=(const TurnCombatUI&) = delete;

    // ---- Queries for the side panel ----
    // The action's menu name and help text; empty outside 0 to 8.
    static const char* action_name(std::int32_t a);
    static const char* action_help(std::int32_t a);
    bool is_player_turn() const;
    // Whether the current combatant could take action a (true for every a but 0 to 3).
    bool action_available(std::int32_t a) const;
    bool available_if_turn(std::int32_t a) const { return is_player_turn() && action_available(a); }
    // The action whose spot, target or list is being chosen; -1 when none.
    std::int32_t active_action() const;
    // One step in a grid of `count` cells `columns` wide, rows wrapping and columns wrapping within
    // their row; an index outside the grid is first clamped to its nearest end. 0 for an empty grid.
    static std::int32_t grid_move(std::int32_t index, std::int32_t count, std::int32_t columns,
                                  std::int32_t dx, std::int32_t dy);

    // ---- Choices and orders ----
    void select_menu_item(std::int32_t a);
    void choose_action(std::int32_t a);
    void confirm();
    void back();
    void navigate(std::int32_t dx, std::int32_t dy);
    void take_back_auto();
    // True when the event was taken; the game gives it to nobody else then.
    bool handle_event(const InputEvent& e);
    bool controller_event(const InputEvent& e);
    // Once per frame, before the frame's world steps, also while the world is paused.
    void tick();
    // World steps the frame runs after its regular one: 0, 1 or 3.
    std::int32_t extra_steps() const;

    // ---- Drawing (turn_panel_draw.cpp, turn_markers.cpp) ----
    void draw(Surface8& s);
    void draw_world_markers(Surface8& s);
    // Washes the surface towards a bright blue-white through `flash_remap`.
    void flash_tint(Surface8& s);
    // The short name of a combatant: the party name, "Avatar", or its kind's name, at most 8 letters.
    std::string short_name(std::uint16_t id) const;
    void init_colours();
    void draw_ring(Surface8& s, std::uint16_t id, std::uint8_t colour, std::int32_t extra, bool dashed);
    // A Bresenham line, end points included; thick adds the pixel below each point. Gives up after
    // 3000 steps, so far-off points cost no more than that.
    static void draw_line(Surface8& s, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                          std::uint8_t colour, bool thick);
    void draw_range_circle(Surface8& s, std::uint16_t id, std::int32_t radius);
    void draw_lightning(Surface8& s);
    void draw_markers(Surface8& s, std::uint16_t current, std::int32_t blink);
    // The range of a companion's aimed or highlighted spell, shown as a dotted circle; false for none.
    bool shown_range(std::int32_t& range) const;

    // ---- Supporting operations ----
    std::vector<std::uint16_t> target_list() const;
    void target_list(std::vector<std::uint16_t>& out) const;
    std::vector<std::uint16_t> pick_candidates() const;
    bool spot_screen_pos(std::int32_t spot, std::int32_t& x, std::int32_t& y) const;
    void world_to_screen(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t& sx,
                         std::int32_t& sy) const;
    std::int32_t nearest_spot(std::int32_t x, std::int32_t y) const;
    std::uint16_t target_at(std::int32_t x, std::int32_t y) const;
    void nudge_spot_cursor(std::int32_t dx, std::int32_t dy);
    void pointer_moved();
    void cycle_pick(std::int32_t delta);
    bool confirm_pick();

    GameMode& game_mode;
    std::int32_t mode = kMenu;
    std::int32_t cursor = 0;
    std::int32_t selected_spot = -1, armed_spot = -1;
    std::uint16_t selected_target = 0, armed_target = 0;
    std::uint16_t pick_candidate = 0;
    std::int32_t target_kind = 0;  // 0 a foe to attack, 1 a target for `aimed_spell`
    std::int32_t list_kind = 0;    // 0 spells, 1 items
    CastOption aimed_spell;
    std::uint16_t turn_owner = 0;
    std::int32_t frame = 0;
    std::array<bool, 3> press_taken{};  // left, middle, right
    bool space_held = false, pad_a_held = false, mouse_held = false;
    std::int32_t stick_x = 0, stick_y = 0, stick_repeat = 0;
    // The first screen row below the fight's bar and round line in the last frame drawn (0 with none).
    std::int32_t free_top() const { return m_free_top; }
    Box menu_box, list_box, party_auto_button, auto_banner;
    std::int32_t spot_cursor_x = 0, spot_cursor_y = 0;
    std::vector<Box> menu_rows, list_rows;
    bool colours_ready = false;
    std::array<std::uint8_t, kColourCount> colours{};
    std::array<std::uint8_t, 256> grey_remap{};
    std::vector<std::uint8_t> flash_remap;

private:
    World& world() const;
    TurnCombat* turns() const;
    // The number of menu entries: nine, ten while the side panel shows.
    std::int32_t menu_entries() const;
    bool pick_pending() const;
    // No modal window, no open atlas, no help page.
    bool input_free() const;
    void choice_reset();
    void turn_reset();
    // At the start of each input of the player's turn: a new combatant starts afresh.
    void check_turn_owner();
    bool key_press(const InputEvent& e);
    bool left_press(const InputEvent& e);
    std::uint8_t nearest_colour(std::int32_t r, std::int32_t g, std::int32_t b) const;
    // Draws the foes' hit points against the most each was seen with.
    std::int32_t bar_maximum(std::uint16_t id, std::int32_t side, std::int32_t hp);
    void draw_label(Surface8& s, std::uint16_t id, bool clamp_whole_width, std::int32_t& label_y,
                    std::int32_t& centre_x);
    // The parts of the fight's panel, in the order `draw` lays them: the auto-mode banner in the
    // corner; the initiative bar at `top` with the round line and the Party Auto button under it
    // (not while the side panel shows the order); the status and announcement lines; in the
    // player's turn the action menu (its header at or below `line_y`), the spell or item list beside
    // it, the hint of aiming at a spot or a target, and the aimed target's label.
    void draw_auto_banner(Surface8& s);
    void draw_initiative_bar(Surface8& s, TurnCombat& t, std::int32_t top);
    void draw_status_lines(Surface8& s, const TurnCombat& t);
    void draw_action_menu(Surface8& s, TurnCombat& t, std::int32_t line_y);
    void draw_choice_list(Surface8& s, TurnCombat& t);
    void draw_aim_hint(Surface8& s);
    void draw_aimed_target(Surface8& s, TurnCombat& t);

    struct ScreenXY {
        std::int32_t x = 0, y = 0;
    };
    // The n + 1 screen points of a circle round the item's footprint centre at its base, the radius
    // widened by half the footprint with `round_footprint`, into `out`; none for an item gone or off
    // the map.
    void circle_points(std::uint16_t id, double radius, bool round_footprint, std::int32_t n,
                       std::vector<ScreenXY>& out) const;
    // Storage the markers drawn every frame reuse: the points of a circle, the targets ringed, and
    // whether each could be struck, worked out again only when the attacker or the target moves.
    std::vector<ScreenXY> m_circle;
    std::vector<std::uint16_t> m_ringed;
    mutable std::vector<std::uint16_t> m_targets;
    struct KnownReach {
        std::uint16_t attacker = 0, target = 0;
        bool moved = false;
        std::int32_t ax = 0, ay = 0, az = 0, tx = 0, ty = 0, tz = 0;
        bool reach = false;
    };
    std::vector<KnownReach> m_reach;
    bool attack_reaches(std::uint16_t target);

    struct SeenFoe {
        std::uint16_t id = 0;
        std::int32_t most = 0;
    };
    std::vector<SeenFoe> m_foe_hp;
    // The chosen spot's route as the markers draw it, kept from frame to frame.
    std::vector<std::int32_t> m_route;
    // The first screen row below the initiative bar and the round line: labels over targets stay below it.
    std::int32_t m_free_top = 0;
};

}  // namespace vr
