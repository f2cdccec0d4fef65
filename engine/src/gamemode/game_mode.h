#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "debug/debug_tools.h"
#include "gamedata/view_item.h"
#include "gamemode/answer_focus.h"
#include "gamemode/bark_skip.h"
#include "gamemode/drag_and_drop.h"
#include "gamemode/far_view.h"
#include "gamemode/frame_composer.h"
#include "gamemode/game_atlas.h"
#include "gamemode/game_camera.h"
#include "gamemode/game_over.h"
#include "gamemode/help_pages.h"
#include "gamemode/pad_holds.h"
#include "gamemode/pad_state.h"
#include "gamemode/pointer_actions.h"
#include "gamemode/pointer_steering.h"
#include "gamemode/screen_overlays.h"
#include "gamemode/scripted_input.h"
#include "gamemode/side_panel_view.h"
#include "gamemode/view_mapping.h"
#include "gamemode/walk_to_act.h"
#include "platform/input_event.h"
#include "saves/save_slots.h"
#include "world/current_map.h"

namespace vr {

class AtlasView;
struct KeyBinding;
class GameData;
class SidePanel;
class TurnCombatUI;
class Surface8;
class World;
class WorldView;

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
    bool save_to_slot(std::int32_t slot, const std::string& description) override;
    bool load_from_slot(std::int32_t slot) override { return load_slot(slot); }
    bool load_image(const std::vector<std::uint8_t>& bytes, const std::string& label) override;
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
    // The window on top (its serial, 0 for none) when the last key was pressed, until that key is
    // released or the next game update: the text the press types is for that window alone, so the
    // letter of a key that closed or opened a window never lands in a name field below or above it.
    std::int32_t typing_window = 0;
    bool typing_pending = false;

    BarkSkip bark_skip{*this};
    // The pointer in game pixels, and with its fraction (negative: not known).
    std::int32_t pointer_x = 200, pointer_y = 60;
    float fine_x = -1.0f, fine_y = -1.0f;
    PointerSteering pointer{*this};
    // Game updates run since the game mode was made; never reset by loads or new games.
    std::int64_t frame = 0;
    PointerActions mouse{*this};
    DragAndDrop drag{*this};
    WalkToAct walk_act{*this};
    GameCamera camera{*this};
    // The geometry of the last frame (scale 1 until scaled frames come).
    ViewGeometry view_geometry;
    // Stores the World's settings; called when a zoom step changed the level.
    std::function<void()> on_settings_changed;
    // Zooms out (+1) or in (-1) by one level, as far as the window allows.
    void zoom_step(std::int32_t delta);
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
    GameOver game_over{*this};
    // The picture of one frame at `scale` (1 to 4) output pixels per game pixel: the world painted at
    // that density with a camera that moves in fractions of a game pixel, `alpha` of the way through
    // the world step and `dt` seconds after the last frame, and every window, text and mark over it
    // at game-pixel size. `pixels` gets width × height 0xAARRGGBB values, row by row.
    void render_frame(std::vector<std::uint32_t>& pixels, std::int32_t& width, std::int32_t& height,
                      std::int32_t scale, double alpha, double dt);
    // `render_frame` in two halves, for a caller that wants the colours of only some frames: the
    // first draws the frame (and moves its looks on by `dt`) and tells whether `composer` is
    // still to turn it into `pixels`; the atlas and the far view draw into `pixels` straight away,
    // but the far view also owes its composition.
    bool draw_frame(std::vector<std::uint32_t>& pixels, std::int32_t& width, std::int32_t& height,
                    std::int32_t scale, double alpha, double dt);
    FrameComposer composer{*this};
    // The same at one game pixel per pixel into the 320 × 200 surface, with no zoom and no smoothing.
    void render(Surface8& surface);
    // Milliseconds the last frame took to paint the world, and to compose the whole picture.
    double world_ms = 0.0, compose_ms = 0.0;

    // The short message at the top of the view, for `frames` game updates; a text that differs
    // from the last one also goes to the message feed.
    void toast(const std::string& text, std::int32_t frames);
    std::string toast_text, last_toast;
    std::int32_t toast_frames = 0;
    ScreenOverlays overlays{*this};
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
    // image fails part-way starts a new game rather than leaving a half-loaded world. A save of
    // another game is refused and its file kept: one that records another game, or one that records
    // none and is on a map this game lacks (the running game goes on), or whose Avatar stands over
    // nothing of this game (found once it is read: a new game starts).
    bool save_slot(std::int32_t slot, const std::string& description);
    bool load_slot(std::int32_t slot);
    bool load_bytes(const std::vector<std::uint8_t>& bytes, const std::string& label);
    // Logs "load: save N belongs to another game: WHY" and shows it.
    void refuse_other_games_save(std::int32_t slot, const std::string& why);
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
    SidePanelView panel_view{*this};

    HelpScreen help{*this};

    // ---- Game controllers (controller_input.cpp, controller_tick.cpp) ----
    PadState pad;
    PadHolds pad_holds;
    AnswerFocus answer_focus{*this};
    void controller_event(const InputEvent& event);
    void controller_tick();
    // A mouse button event (button 1 to 3) at the pointer, through the input dispatch.
    void send_button(std::int32_t button, bool down);
    // A key pressed and released, as if typed.
    void press_key(std::int32_t key);
    bool in_scene() const;
    // The World's notify process gets result 0 and ends: the window or scene it waits on goes on.
    void end_notify_wait();
    bool answers_shown() const;
    void open_debug_menu();

    FarView far_view{*this};

private:
    // The commands of the keys, the pad and the mouse (command_executor.cpp).
    friend class CommandExecutor;
    void key_up(const InputEvent& event);
    // Runs the first binding of the key table that matches the key and does not decline it; false when
    // none took the key.
    bool run_key_table(std::span<const KeyBinding> table, const InputEvent& event);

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

    const GameData& m_game_data;
    std::int64_t m_steps = 0;
    // The level-up prompt's input (level_prompt_input.cpp): the keys 1 to 3 and the controller's
    // buttons; true when the prompt took the event.
    bool level_prompt_key(const InputEvent& e, bool answers_shown);
    bool level_prompt_controller(const InputEvent& e);
    void update_level_prompt();
    std::unique_ptr<WorldView> m_view;
    // The stitched world's neighbouring items drawn with the current map.
    std::vector<PlacedItem> m_ghosts;
    // The controller's button presses by context (controller_input.cpp).
    void pad_button_down(std::int32_t button);
    void pad_button_up(std::int32_t button);
    bool pad_modal_button(std::int32_t button);
    void release_pad();
};

}  // namespace vr
