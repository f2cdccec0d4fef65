#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "debug/debug_tools.h"
#include "gamedata/colour_table.h"
#include "gamedata/font.h"
#include "gamedata/view_item.h"
#include "gamemode/answer_focus.h"
#include "gamemode/bark_skip.h"
#include "gamemode/drag_and_drop.h"
#include "gamemode/far_view.h"
#include "gamemode/game_atlas.h"
#include "gamemode/help_pages.h"
#include "gamemode/overlay_layout.h"
#include "gamemode/pad_holds.h"
#include "gamemode/pointer_steering.h"
#include "gamemode/scripted_input.h"
#include "gamemode/view_mapping.h"
#include "gamemode/walk_to_act.h"
#include "platform/input_event.h"
#include "saves/save_slots.h"
#include "world/current_map.h"

namespace vr {

class AtlasView;
struct KeyBinding;
enum class PointerContext : std::uint8_t;
class GameData;
class MapTiles;
class SidePanel;
class TurnCombatUI;
class Gump;
class Surface8;
class World;
class WorldView;
class WorldStages;

// The game being played: owns the World and the debug tools, turns input into player actions,
// steps the game and draws the game view with its windows, texts and pointer, or the world atlas over
// it.
class GameMode : public DebugHost {
public:
    explicit GameMode(const GameData& game_data);
    GameMode(const GameMode&) = delete;
    GameMode& operator=(const GameMode&) = delete;
    ~GameMode() override;

    // Saves, loads and warps asked for by the input script or the command line that failed; a
    // headless run with any ends with exit code 1.
    std::int32_t failed_requests = 0;
    // The user's files (screenshots, the settings file) that could not be written; each has said so
    // in the log and on screen, and a headless run with any ends with exit code 1.
    std::int32_t failed_writes = 0;
    // Shows `line` ("Could not save PATH: REASON") as a toast long enough to read and counts it in
    // `failed_writes`. The settings store reports its failed writes here while this game mode lives.
    void report_write_failure(const std::string& line);
    // The game world; created first, since the debug tools work on it.
    std::unique_ptr<World> world;
    // The diary, autosave and quick-save slots.
    SaveSlots save_slots;
    DebugTools debug_tools;

    // What the debug tools ask of the game (DebugHost).
    World& host_world() override { return *world; }
    SaveSlots& host_save_slots() override { return save_slots; }
    void pointer_position(std::int32_t& x, std::int32_t& y) const override;
    void set_pointer_position(std::int32_t x, std::int32_t y) override;
    bool atlas_shown() const override { return atlas.shown; }
    AtlasView* atlas_view() override { return atlas.view.get(); }
    void open_atlas_view() override { atlas.open(); }
    std::int32_t shown_help_page() const override { return help.page; }
    bool dragging() const override { return drag.state != kDragNone; }
    bool pick_point(std::int32_t x, std::int32_t y, WorldPoint& at) override { return pick_at(x, y, at); }
    std::uint16_t pick_object(std::int32_t x, std::int32_t y) override { return pick_item_at(x, y); }
    bool save_to_slot(std::int32_t slot, const std::string& description) override {
        return save_slot(slot, description);
    }
    bool load_from_slot(std::int32_t slot) override { return load_slot(slot); }
    bool load_image(const std::vector<std::uint8_t>& bytes, const std::string& label) override {
        return load_bytes(bytes, label);
    }
    void show_toast(const std::string& text, std::int32_t frames) override { toast(text, frames); }
    bool& status_line_switch() override { return debug_info; }
    bool& hide_roofs_switch() override { return hide_roofs; }
    bool& editor_items_switch() override { return show_editor_items; }
    // The status line is shown (H toggles it).
    bool debug_info = false;
    // Roofs over the Avatar are hidden (Shift+R toggles); eggs and markers are shown (E toggles).
    bool hide_roofs = true;
    bool show_editor_items = false;
    // The next picture prints the items it paints on the standard output (--list-items).
    bool list_frame = false;
    // Piles dropped ask how many first, through the quantity slider; headless runs drop them whole.
    bool ask_quantity = false;
    // The status line shows how long the world picture took. Headless runs leave the wall-clock figure
    // out, so that one script always gives the same frames.
    bool show_timings = true;
    // Set when the player asks to end the run; the main loop reads it.
    bool quit_requested = false;
    // The newest window serial at each key's last fresh press: a held key's repeats do not reach a
    // modal window opened after it.
    std::map<std::int32_t, std::uint32_t> key_press_serials;

    BarkSkip bark_skip{*this};
    // The pointer in game pixels, and with its fraction (negative: not known).
    std::int32_t pointer_x = 200, pointer_y = 60;
    float fine_x = -1.0f, fine_y = -1.0f;
    PointerSteering pointer{*this};
    // Game updates run since the game mode was made; never reset by loads or new games.
    std::int64_t frame = 0;
    // Each mouse button's last press, in game milliseconds (`frame` × 1000 / 30).
    struct ButtonPress {
        bool down = false;
        bool handled = true;  // used up: no single click follows
        bool is_double = false;
        std::int64_t down_time = 0, previous_down_time = 0, up_time = 0;
        std::int32_t down_x = 0, down_y = 0;
        Gump* gump = nullptr;  // the window pressed, while it is open
        std::uint16_t item = 0;
        std::int32_t local_x = 0, local_y = 0;
    };
    ButtonPress buttons[3];
    // The world item of the last left press.
    std::uint16_t selected_object = 0;
    DragAndDrop drag{*this};
    WalkToAct walk_act{*this};
    // The view between world steps: each actor's last move, the view centre at the last two steps
    // (of the map `camera_map`; -1 before the first), the smoothing of its jumps, the fraction of
    // the step at the last frame and the geometry of that frame (scale 1 until scaled frames come).
    std::map<std::uint16_t, ActorTrack> actor_tracks;
    WorldPoint camera_prev, camera_now;
    std::int32_t camera_map = -1;
    CameraSmoothing camera_smoothing;
    // The stitched world's last re-basing of coordinates that the camera took over.
    std::uint32_t map_shift_serial = 0;
    double frame_alpha = 0.0;
    ViewGeometry view_geometry;
    // Stores the World's settings; called when a zoom step changed the level.
    std::function<void()> on_settings_changed;
    // After each world step: the actors' tracks and the view centre move on.
    void camera_follow();
    // Moves the remembered points of the view along when the stitched world has re-based them.
    void take_map_shift(std::int32_t map);
    // An actor's point blended for the current frame; false when it has no track.
    bool smoothed_position(std::uint16_t id, WorldPoint& at) const;
    // Zooms out (+1) or in (-1) by one level, as far as the window allows.
    void zoom_step(std::int32_t delta);
    // Places the view for a frame drawn at output `scale`, `alpha` of the way through the world
    // step and `dt` seconds after the last frame; the World learns the view's size.
    void place_camera(std::int32_t scale, double alpha, double dt);
    // A game-screen point to a pixel of the view surface of the last frame.
    ScreenPoint screen_to_view(double x, double y) const;

    ScriptedInput scripted_input{*this};

    // The setting `hud` (default "panel"): false only for "classic".
    static bool hud_panel_enabled();
    // The setting `on_start`: the start menu over the newest save (also for an unknown text), that
    // save at once, or a new game with its opening.
    static constexpr std::int32_t kStartMenu = 0, kStartContinue = 1, kStartIntro = 2;
    static std::int32_t on_start_choice();
    // Adds the "On Start:" row to the options page, once a run.
    static void register_options();

    // Sets a new game up; with `allow_menu` the setting `on_start` may go on from the newest save
    // instead. Returns the save slot loaded, or 0 for a new game.
    std::int32_t start(bool allow_menu);

    // Input: each event of the platform or of the script, in order.
    void handle_event(const InputEvent& event);
    void key_down(const InputEvent& event);

    // ---- Commands refused (command_refusals.cpp) ----
    // Why the Avatar cannot be given a command now (none, dead, held in stasis); empty when he can.
    std::string avatar_refusal() const;
    // Why a command that opens a window waits: a modal window, the atlas or the help is open.
    std::string window_refusal() const;
    // Says `why` in a toast (which the log and the message feed also get) with the refusal pointer;
    // false (and nothing shown) for an empty text.
    bool refuse(const std::string& why);
    // The backpack's window (I, the pad), or why not.
    void open_backpack();
    // The paperdoll (Z, the pad's LB, the side panel's Avatar), raised when open, or why not; the
    // pad and the panel open it through the Avatar's use event.
    enum class PaperdollWay : std::uint8_t { window, use_event };
    void open_paperdoll(PaperdollWay way);
    // One game step, 30 a second: due scripted events, then the world steps once.
    void tick();
    // Once the Avatar's death has run its course: a new game when the interface answers itself,
    // else the menu on its main page (unless it is open already).
    void game_over_tick();
    // New games started by a game over.
    std::int32_t restarts = 0;
    bool game_over_told = false;
    // The picture of one frame at `scale` (1 to 4) output pixels per game pixel: the world painted at
    // that density with a camera that moves in fractions of a game pixel, `alpha` of the way through
    // the world step and `dt` seconds after the last frame, and every window, text and mark over it
    // at game-pixel size. `pixels` gets width × height 0xAARRGGBB values, row by row.
    void render_frame(std::vector<std::uint32_t>& pixels, std::int32_t& width, std::int32_t& height,
                      std::int32_t scale, double alpha, double dt);
    // `render_frame` in two halves, for a caller that wants the colours of only some frames: the
    // first draws the frame (and moves its looks on by `dt`) and tells whether `compose_frame` is
    // still to turn it into `pixels`; the atlas and the far view draw into `pixels` straight away,
    // but the far view also owes its composition. Only the last frame drawn can be composed.
    bool draw_frame(std::vector<std::uint32_t>& pixels, std::int32_t& width, std::int32_t& height,
                    std::int32_t scale, double alpha, double dt);
    void compose_frame(std::vector<std::uint32_t>& pixels);
    // The last drawn frame at the game's size into `pixels`, each game pixel repeated `across` times
    // across and `down` times down (each 1 or the frame's scale): 320·across × 200·down pixels.
    // Only when the composed frame is exactly that picture enlarged to scale × scale blocks: the
    // view at a whole magnification equal to the scale and on a whole game pixel, with no stage
    // light (which changes from output pixel to output pixel). Otherwise false, `pixels` left
    // alone. A window hands this picture to its renderer to enlarge: a ninth of the colours at a
    // scale of 3 when both are 1.
    bool compose_game_frame(std::vector<std::uint32_t>& pixels, std::int32_t across, std::int32_t down);
    // The scale of the frame drawn last.
    std::int32_t drawn_scale() const { return m_drawn_scale; }
    // What the last drawn frame is composed of: the world view at the output's density (null before
    // the first frame), the 320 × 200 interface and the mask of the interface pixels drawn.
    struct FrameLayers {
        const Surface8* view = nullptr;
        const Surface8* interface = nullptr;
        std::span<const std::uint8_t> interface_mask;
    };
    FrameLayers frame_layers() const {
        return {m_view_surface.get(), m_overlay_surface.get(), m_overlay_mask};
    }
    // The same at one game pixel per pixel into the 320 × 200 surface, with no zoom and no smoothing.
    void render(Surface8& surface);
    // Milliseconds the last frame took to paint the world, and to compose the whole picture.
    double world_ms = 0.0, compose_ms = 0.0;

    // The short message at the top of the view, for `frames` game updates; a text that differs
    // from the last one also goes to the message feed.
    void toast(const std::string& text, std::int32_t frames);
    // Whether an open window lies on any pixel of the screen rectangle.
    bool window_meets(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) const;
    std::string toast_text, last_toast;
    std::int32_t toast_frames = 0;
    // The boxes of the barks drawn in the last frame (a click on one skips it) and the corner of the
    // answer menu.
    struct BarkBox {
        std::uint16_t id = 0;
        std::int32_t x = 0, y = 0, w = 0, h = 0;
    };
    std::vector<BarkBox> bark_boxes;
    std::int32_t answer_origin_x = 0, answer_origin_y = 0;
    // The layers over the world, each onto the 320 × 200 picture of the interface.
    void draw_barks(Surface8& surface);
    // Levelling's notes over characters ("Level up"), after the barks.
    void draw_float_notes(Surface8& surface);
    void draw_answer_menu(Surface8& surface);
    void draw_hud(Surface8& surface);
    void draw_cursor(Surface8& surface);
    // A dead character whose shape has no frames for dying or lying knocked down: the view draws
    // it fallen (fallen_bodies.cpp). `any_drawn_fallen` asks it of every character.
    bool drawn_fallen(std::uint16_t id) const;
    bool any_drawn_fallen() const;
    // The item painted topmost at a point of the game picture in the last render; 0 for none. A
    // whole pixel is taken at its centre.
    std::uint16_t pick_item_at(std::int32_t x, std::int32_t y);
    std::uint16_t pick_item_at(double x, double y);
    // The item painted at a point of the picture and the point on its top face there.
    bool pick_at(std::int32_t x, std::int32_t y, WorldPoint& at);
    // The view of the last render (its records and picking).
    const WorldView& view() const { return *m_view; }

    // Puts the Avatar at x, y, z on the map, the camera with him. A point outside the world or a map
    // without items is refused with one line naming `who` asked; false then.
    bool warp_avatar(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t map, std::string_view who);

    // Saving and loading through the slots. A failed save keeps the slot's old file; a load whose
    // image fails part-way starts a new game rather than leaving a half-loaded world.
    bool save_slot(std::int32_t slot, const std::string& description);
    bool load_slot(std::int32_t slot);
    bool load_bytes(const std::vector<std::uint8_t>& bytes, const std::string& label);
    bool quick_save();
    bool quick_load();
    // Carries out what a menu window asked of the game: a new game, a load, a save or the quit.
    void serve_world_request();
    // Before a load or a new game: no drag, no walk and no press on a window goes on into it.
    void forget_pending_input() override;

    // Moves an item into the Avatar's backpack, onto a like pile there when one has room; false
    // with the refusal shown beside the pointer. Also what container windows call to take an item.
    bool take_item(std::uint16_t id);
    // Piles a contained item onto the first like pile in its container; the pile's id, 0 for none.
    std::uint16_t join_stack(std::uint16_t id);
    // Adds the item's pieces to the pile, up to 666; the item keeps the rest or is gone.
    void add_to_pile(std::uint16_t id, std::uint16_t pile);

    // Game steps run since the game started.
    std::int64_t steps() const { return m_steps; }
    const GameData& game_data() const { return m_game_data; }

    GameAtlas atlas{*this};

    // The player's controls and drawing of turn-based fights (turn_*.cpp).
    std::unique_ptr<TurnCombatUI> turn_combat_ui;

    // ---- The side panel beside the game view (side_panel*.cpp) ----
    // Its width in game pixels; 0 while it is hidden. The shell sets it every frame.
    std::int32_t panel_width = 0;
    std::unique_ptr<SidePanel> side_panel;
    void set_panel_width(std::int32_t width);
    // Draws the panel and the pointer over it into a surface of `panel_width` × 200.
    void draw_side_panel(Surface8& surface);
    // The panel's picture as 0xAARRGGBB pixels; width and height 0 while it is hidden.
    void render_side_panel(std::vector<std::uint32_t>& pixels, std::int32_t& width, std::int32_t& height);
    // Offers a pointer event to the panel; true when the panel took it.
    bool side_panel_event(const InputEvent& event);
    bool panel_buttons[3] = {};
    // The pointer is drawn into the panel's picture, not the game's.
    bool cursor_in_panel = false;

    HelpScreen help{*this};

    // ---- Game controllers (controller_input.cpp, controller_tick.cpp) ----
    static constexpr std::int32_t kPadButtons = 15, kPadAxes = 6;
    std::string controller_name;
    PadHolds pad_holds;
    std::int32_t controllers_active = 0;
    bool button_held[kPadButtons] = {};
    std::int32_t axis[kPadAxes] = {};
    std::map<std::int32_t, std::array<std::int32_t, kPadAxes>> controller_axes;
    // Connected controllers that are inert until their first button press.
    std::set<std::int32_t> waiting_controllers;
    std::int64_t button_pressed_at[kPadButtons] = {};
    AnswerFocus answer_focus{*this};
    void controller_event(const InputEvent& event);
    void controller_tick();
    // A mouse button event (button 1 to 3) at the pointer, through the input dispatch.
    void send_button(std::int32_t button, bool down);
    // A key pressed and released, as if typed.
    void press_key(std::int32_t key);
    bool in_scene() const;
    void open_debug_menu();

    // ---- The far view (far_view.cpp) ----
    // Past the whole zoom levels the map's cached tiles stand for the ground and scenery, with the
    // live items over them as sprites shrunk by 2^k; `far_picks` keeps those sprites for picking.
    // Draws the world picture of one frame at `scale` into `pixels`, replacing all of it.
    void draw_far_view(std::vector<std::uint32_t>& pixels, std::int32_t scale, std::int32_t k, bool smooth_all);
    std::unique_ptr<MapTiles> far_tiles;
    // The time one frame may spend making missing tiles; negative: no limit (headless runs).
    double far_budget_ms = 6.0;
    std::vector<FarPick> far_picks;
    // The item drawn topmost at a game-screen point in the last far frame; 0 for none.
    std::uint16_t far_pick(double x, double y) const;

private:
    // The commands of the keys, the pad and the mouse (command_executor.cpp).
    friend class CommandExecutor;
    void key_up(const InputEvent& event);
    // Runs the first binding of the key table that matches the key and does not decline it; false when
    // none took the key.
    bool run_key_table(std::span<const KeyBinding> table, const InputEvent& event);
    // The World's notify process gets result 0 and ends: the window or scene it waits on goes on.
    void end_notify_wait();
    bool answers_shown() const;
    // A mouse button (0 left, 1 middle, 2 right) pressed or released at the pointer.
    void button_down(int index);
    // Whether a target cursor is up: the World's notify process waits for a pick.
    bool target_pick_open() const;
    // A press while the target cursor is up: the left button picks the item or character under the
    // pointer (in a window or on the ground), the right one cancels the pick.
    void answer_target_pick(int index);
    void button_up(int index);
    // Runs every binding of the context that the press of button `index` (a double click when `pairs`)
    // matches; true when one took the press.
    bool run_pointer_gestures(PointerContext context, ButtonPress& press, int index, bool pairs);
    // The middle click: the pathfinder walks the Avatar to the spot under the pointer.
    void walk_to_pointer();
    void pointer_move();
    // Delivers a press that no second press followed as a single click (left: look at the item).
    void deliver_single_clicks();
    void look_at(std::uint16_t id);

    // Paints the current map into the surface around `centre`, the roof cut over it. The surface
    // holds only index 0 (a frame starts from a cleared one), or with `clear` is cleared by the
    // world view itself, which need not when it takes its last picture over whole.
    void render_world(Surface8& surface, const WorldPoint& centre, bool fixed_origin, bool clear = false);
    // The interface layers of the 8-bit picture, over the world already in it.
    void render_8bit(Surface8& surface, bool no_invert);
    // The windows of the layers below the HUD, the barks and the answer menu between them.
    void draw_windows_and_texts(Surface8& surface);
    // The status line: `composed` adds the zoom and the painting time.
    void draw_debug_line(Surface8& surface, bool composed);
    // Turns the view and the interface into the output picture.
    void compose_pixels(std::vector<std::uint32_t>& pixels, std::int32_t scale);
    // The colours of the frame: `colours` graded by the stage's drift while it is above 0.
    const ArgbColours& world_colours(const WorldStages* stages, const ArgbColours& colours);
    // True when the world stages lay rays or lamp glow over the world.
    static bool stages_light(const WorldStages& stages);
    // The world stages' rays and lamp glow over the world's output row `r` of the composed frame.
    void add_stage_light(const WorldStages& stages, std::uint32_t* out, std::int32_t r, std::int32_t width,
                         std::int32_t height) const;
    const OverlayColours& colours();

    const GameData& m_game_data;
    std::int64_t m_steps = 0;
    // The level-up prompt's input (level_prompt_input.cpp): the keys 1 to 3 and the controller's
    // buttons; true when the prompt took the event.
    bool level_prompt_key(const InputEvent& e, bool answers_shown);
    bool level_prompt_controller(const InputEvent& e);
    void update_level_prompt();
    std::unique_ptr<WorldView> m_view;
    // The world view at the output's density, the 320 × 200 interface over it and the mask of the
    // interface pixels drawn this frame; made on first use and reused.
    std::unique_ptr<Surface8> m_view_surface, m_overlay_surface;
    std::vector<std::uint8_t> m_overlay_mask;
    // The frame's output columns as runs that show one view column each (column, count).
    std::vector<std::pair<std::int32_t, std::int32_t>> m_column_runs;
    // The composition's scratch: one world row in colours, and each interface row's drawn span.
    std::vector<std::uint32_t> m_world_row;
    std::vector<std::pair<std::int32_t, std::int32_t>> m_interface_spans;
    // The frame drawn last, which `compose_frame` turns into colours: its scale, and the flash that
    // washes it.
    std::int32_t m_drawn_scale = 1;
    bool m_drawn_flash = false;
    // The palette through the world's fade, and the stage's drift of it, made again only on a change.
    ColourTable m_frame_colours;
    ArgbColours m_drifted_colours{};
    std::uint64_t m_drifted_from = 0;   // the version of m_frame_colours it was made from; 0 none
    std::uint32_t m_drift_key[5] = {};  // the drift's strength and factors it was made with, as bits
    // The stitched world's neighbouring items drawn with the current map.
    std::vector<PlacedItem> m_ghosts;
    std::optional<OverlayColours> m_colours;
    std::unique_ptr<Surface8> m_panel_surface;
    // The colours last made of the panel's picture and of the game-size shown frame.
    KeptColours m_panel_colours, m_shown_colours;
    // How often m_shown_colours' pixels repeat each game pixel across and down; 0 × 0 before any.
    std::pair<std::int32_t, std::int32_t> m_shown_repeats{0, 0};
    // The far view's items of the frame being drawn, kept so that a steady frame reuses the storage.
    std::vector<FarSprite> m_far_sprites;
    // The controller's button presses by context (controller_input.cpp).
    void pad_button_down(std::int32_t button);
    void pad_button_up(std::int32_t button);
    bool pad_modal_button(std::int32_t button);
    void release_pad();
};

}  // namespace vr
