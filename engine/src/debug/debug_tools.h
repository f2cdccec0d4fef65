#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "debug/debug_host.h"
#include "debug/debug_menu.h"
#include "platform/input_event.h"
#include "processes/route_planner.h"
#include "story/crit_path.h"
#include "story/world_crit_context.h"
#include "world/world_roles.h"

namespace vr {

class Actor;
class Font;
class StoryPack;
class Surface8;

// One item of a chapter's lists. In a removal list a negative frame matches every frame and the
// count plays no part.
struct ChapterItem {
    std::int32_t shape = 0;
    std::int32_t frame = 0;
    std::int32_t count = 1;
};

// One chapter of the story-jump file: a prepared point of the story, the checkpoint it loads (none:
// a new game) and what is laid over the Avatar and the virtues after the load.
struct StoryChapter {
    std::string id;
    std::string title;
    std::string checkpoint;
    std::string kit;  // kept for the tools that make the file
    std::int32_t step = 0;
    std::int32_t level = 1;  // 1 to 8
    std::int32_t xp = 0;     // 0 or more
    std::array<std::int32_t, 3> stats_original{15, 15, 15};
    std::array<std::int32_t, 8> virtues{};
    std::vector<ChapterItem> equip;
    std::vector<ChapterItem> pack;
    std::vector<ChapterItem> remove;
};

// The debug tools of one game mode: the debug menu and its pages, the hotkeys and click modes, the
// named debug actions, the world speed and pause, and the story-step watch with its autosave, which
// runs in every game whether the tools are on or not. The game mode creates one in its constructor
// and owns it; it works on the game mode through `DebugHost`.
class DebugTools {
public:
    // Builds the tools over the host's world and registers the "Autosave:" and "Debug Mode:" option
    // rows once per process. The host and its world must outlive the tools.
    explicit DebugTools(DebugHost& host);
    DebugTools(const DebugTools&) = delete;
    DebugTools& operator=(const DebugTools&) = delete;
    ~DebugTools();

    // ---- Switches and settings (debug_tools.cpp) ----
    // Forced on for this run, or the setting `debug_mode` (default off), read anew at every call.
    bool enabled() const;
    // Stores `debug_mode` and saves the settings; switching off also ends this run's forcing.
    void set_debug_mode(bool on);
    bool crit_route_on() const;
    void set_crit_route(bool on);
    // Off for a run with --no-autosave, else the setting `autosave` (default on).
    bool autosave_enabled() const;
    void set_autosave(bool on);
    // Shows the message on the status line for `frames` game frames and logs "debug: <text>".
    void status(const std::string& text, std::int32_t frames = 90);
    // World steps to run in this frame: the speed, or while paused one pending single step or none.
    std::int32_t world_steps();

    // ---- The menu window (debug_menu.cpp) ----
    // The first open debug menu of the world's windows; null for none.
    DebugMenuGump* find_menu() const;
    // Opens the menu on its root page unless one is open or the tools are off.
    void open_menu();
    void close_menu();
    // Opens the menu when needed and pushes the page on it; nothing when no menu could open.
    void open_page(const DebugPage& page);

    // ---- Pages (debug_root_page.cpp; the story pages in story_pages.cpp, the virtues and levels
    // pages in virtues_page.cpp and levels_page.cpp) ----
    DebugPage root_page();
    DebugPage virtues_page();
    DebugPage levels_page();
    DebugPage story_page();
    DebugPage steps_page();
    // The warp, NPC and companion pages (debug_travel_pages.cpp), the give-item page
    // (debug_give_page.cpp) and the usecode globals page (debug_globals_page.cpp).
    DebugPage maps_page();
    DebugPage npcs_page();
    DebugPage companions_page();
    DebugPage items_page();
    DebugPage globals_page();

    // ---- Input (debug_input.cpp) ----
    // Sees every input event of the game mode first; true when it was used and must go no further.
    bool handle(const InputEvent& event);

    // ---- Actions (debug_commands.cpp, debug_give.cpp) ----
    // Runs the debug action of that name whether the tools are on or not; an unknown name does
    // nothing. Returns whether the name was known.
    bool command(std::string_view name);
    // Moves the Avatar to the map and point and then to a free spot near it; false without an Avatar.
    bool warp(std::uint32_t map_number, std::int32_t x, std::int32_t y, std::int32_t z);
    // Puts the Avatar on the nearest free standing spot around the point; false when there is none.
    bool free_spot(std::int32_t x, std::int32_t y, std::int32_t z);
    // Kills a living actor other than the Avatar; false, without a message, for anything else.
    bool kill(std::uint16_t id);
    void heal();
    // Moves the clock to the start of the hour `hours` from the current one (never below hour 0).
    void advance_hour(std::int32_t hours);
    bool save_snapshot();
    bool load_snapshot();
    bool teleport_to_npc(std::uint16_t id);
    // Gives the Avatar an item into his backpack, or at his feet when it does not fit; `quality` -1
    // leaves the item's own. False only when no item could be made.
    bool give(std::int32_t shape, std::int32_t frame, std::int32_t quantity, std::int32_t quality,
              const std::string& label);
    void give_report(const std::string& text);
    // A spot picked in the atlas view; true when an armed atlas warp used it.
    bool on_atlas_pick(std::uint32_t map, const WorldPoint& at);

    // ---- Story jumps (story_jump_file.cpp, story_jump.cpp) ----
    // Reads the chapters of the story-jump file and the path of its checkpoints pack. False, with no
    // chapters, when the file cannot be opened (silently) or is not an object with a "chapters"
    // array (logged). A chapter element that is not an object is skipped; a key of the wrong type
    // reads as its default; numbers are clamped, never narrowed unchecked.
    bool load_story_jump(const std::string& path);
    // An item list of the file: each array of two numbers or more (shape, frame, count or
    // `default_count`); anything else is skipped. Not an array: an empty list.
    static std::vector<ChapterItem> parse_chapter_items(const nlohmann::json& value, std::int32_t default_count);
    // Whether checkpoints can be had: a loaded pack with entries, or a pack file that opens.
    bool has_story_checkpoints() const;
    // The last chapter whose step the story has reached; -1 without chapters or critical-path steps.
    std::int32_t current_chapter();
    // Sets the eight virtue scores of the chapter; nothing for an index that names none.
    void apply_chapter_virtues(std::int32_t index);
    // Loads the chapter's checkpoint (or starts a new game with its opening) and lays the chapter
    // over it; false, with the reason in `jump_result`, when it was not applied.
    bool jump_to_chapter(std::int32_t index);
    // Lays the chapter over the game just loaded: the Avatar's items, level or stats, health, the
    // virtues by `jump_virtues` and the companions brought along.
    void apply_chapter(const StoryChapter& chapter, const std::array<std::int32_t, 8>& virtues_before,
                       const std::set<std::string, std::less<>>& marks_before,
                       const std::vector<std::string>& companions);

    // ---- Overlays over the world view (debug_overlays.cpp) ----
    // The rectangle that the critical route is clipped to, both ends included.
    static constexpr std::int32_t inner_left = 6, inner_right = 313, inner_top = 6, inner_bottom = 160;
    struct ScreenXY {
        std::int32_t x = 0, y = 0;
    };
    struct ScreenF {
        double x = 0, y = 0;
    };
    struct LabelBox {
        std::int32_t x = 0, y = 0, w = 0, h = 0;
    };
    // After the world is painted and before the windows: collision boxes, pathfinder routes and the
    // critical route, each when switched on; nothing while the tools are off.
    void draw_overlays(Surface8& surface);
    // Returns the number of boxes drawn.
    std::int32_t draw_boxes(Surface8& surface);
    void draw_routes(Surface8& surface);
    void draw_crit_route(Surface8& surface);
    // The planner's route for the guide's target; false, drawing nothing, when there is none at hand.
    bool draw_planned_route(Surface8& surface);
    // "Above N" or "Below N" with a bouncing arrow; nothing for a difference under 16.
    static std::string height_label_text(std::int32_t dz);
    void draw_height_label(Surface8& surface, std::int32_t ax, std::int32_t ay, std::int32_t dz);
    void draw_pulsing_diamond(Surface8& surface, std::int32_t px, std::int32_t py);
    // The arrow at the view's edge where a route leaves it, pointing along (ux, uy).
    void draw_edge_arrow(Surface8& surface, std::int32_t tx, std::int32_t ty, double ux, double uy);
    // A text on a black box set back 18 pixels from the tip against (ux, uy); returns its box.
    LabelBox draw_distance_label(Surface8& surface, std::int32_t tx, std::int32_t ty, double ux, double uy,
                                 const std::string& text);
    // The edge arrow with the distance left and the height label placed off it.
    void draw_edge_labels(Surface8& surface, std::int32_t tx, std::int32_t ty, double ux, double uy,
                          const std::string& distance, std::int32_t dz);
    // A world point on the game screen: through the world's view hook when one is set.
    ScreenXY screen_point(std::int32_t x, std::int32_t y, std::int32_t z) const;
    // The same around a view centre found once for a whole drawing.
    ScreenXY screen_point(const WorldPoint& centre, std::int32_t x, std::int32_t y, std::int32_t z) const;
    // The line raster of every overlay: at most 4000 points; a phase of 0 or more dashes it (5 points
    // of `a`, 3 of `b`, where colour 0 leaves a gap); a thick line has a second pixel beside each.
    static void draw_line(Surface8& surface, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                          std::uint8_t a, std::uint8_t b, std::int32_t phase, bool thick);
    // Clips the line to the inner rectangle in place; false when nothing of it is left.
    static bool clip_line(double& x0, double& y0, double& x1, double& y1);

    // ---- Status line (debug_status.cpp) ----
    // After the windows: "Autosaved" (also with the tools off), then the guide, the flags line and
    // the debug message.
    void draw_status(Surface8& surface);
    // The walking-route sentence for the guide; empty when there is none.
    std::string route_text() const;
    // "PAUSED  ", the world speed, "NOCLIP  " and "GOD  ", as they hold.
    std::string flags_text() const;

    // ---- Upkeep, the step watch and the autosave (debug_upkeep.cpp) ----
    // Once per game frame, after the frame's world steps.
    void tick();
    void check_steps();
    // Why a save may not be written now; empty when it may.
    std::string save_blocked_reason() const;
    bool can_save_now() const { return save_blocked_reason().empty(); }
    // Writes the next slot of the autosave ring now; true when the save was written.
    bool autosave(const std::string& name);
    bool load_latest_autosave();
    // A new game state began: the next step check only records, a waiting autosave is dropped.
    void restart_watch();
    // Loads the critical-path files in order; false when any did not load (each logged).
    bool load_crit_path(const std::vector<std::string>& paths);

    // The Avatar as an actor; null when object 1 is missing or no actor.
    Actor* avatar() const;

    CritPath crit_path;
    WorldCritContext crit_ctx;
    CritGuide guide;
    std::unique_ptr<RoutePlanner> route_planner;
    std::vector<bool> step_done;
    bool no_autosave = false;
    bool show_crit = false;
    bool show_boxes = false;
    bool show_routes = false;
    bool paused = false;
    std::int32_t pending_steps = 0;
    std::int32_t world_speed = 1;
    bool god = false;
    bool infinite_mana = false;
    // What the next left click in the world does.
    static constexpr std::int32_t kClickNone = 0, kClickWarp = 1, kClickKill = 2;
    std::int32_t click_mode = kClickNone;
    // A click mode's left press was taken; its release is taken too.
    bool picked_release = false;
    bool atlas_warp_armed = false;
    // The player asked for the world editor; the main loop takes it up and clears it.
    bool editor_requested = false;
    std::int32_t global_offset = 89;
    std::int32_t global_width = 1;
    std::int32_t give_shape = 1;
    std::int32_t give_frame = 0;
    std::int32_t give_quantity = 1;
    std::string status_text;
    std::int32_t status_frames = 0;
    std::vector<StoryChapter> chapters;
    std::string pack_path;
    // Loaded at the first jump to a checkpoint and kept; absent after a failed load.
    std::unique_ptr<StoryPack> story_pack;
    std::int32_t jump_virtues = 0;
    bool jump_with_companions = true;
    std::string jump_result;
    DebugHost& game;
    // The parts of the host's world that the tools read and change.
    WorldObjects& objects;
    WorldMap& map;
    WorldMotion& motion;
    WorldProcesses& processes;
    WorldFeatures& features;
    WorldSave& save;
    WorldTalk& talk;
    WorldScreen& screen;
    WorldSettings& settings;
    WorldStitch& stitch;
    // Forced on for this run (--debug), whatever the setting says.
    bool forced = false;
    bool hint_given = false;
    bool watch_rebase = true;
    std::int32_t watch_countdown = 0;
    std::int32_t frame_count = 0;
    bool autosave_pending = false;
    std::string autosave_name;
    std::int32_t autosave_wait = 0;
    std::int32_t autosaved_frames = 0;
    bool god_made_invulnerable = false;
    std::string queued_command;
    std::int32_t pending_chapter = -1;
};

// The autosave's label: "Autosave - <name> (<local date and time>, day D HH:00)" for the game clock
// `game_time` in world steps, cut to 199 characters.
std::string autosave_description(const std::string& name, std::uint32_t game_time, const std::string& local_time);

// The slot after `last` in the autosave ring 97, 98, 99; 97 for any value outside the ring.
std::int32_t next_autosave_slot(std::int32_t last);

// Two passes of corner cutting over a screen route of three points or more; the ends and segments
// shorter than 6 (|dx| + |dy|) stay in place.
std::vector<DebugTools::ScreenF> smooth_route(std::vector<DebugTools::ScreenF> points);

// What the walking-route sentence is made of.
struct RouteFacts {
    bool setting_on = true;      // the setting `crit_route`
    bool has_target = false;     // the guide has a target on the current map
    bool planner_active = false;
    bool current = false;        // a finished search for the current goal is at hand
    bool searching = false;
    std::int32_t status = 0;     // of the search's result
    std::string note;            // its reason or remark
    bool has_avatar = false;
    std::int32_t remaining = 0;  // route units left from the Avatar
    std::string directions;
    std::string last_step;       // the guide's way out of the map, when the route does not change map
};

// "Walk N: directions, then last step (note)", "Finding the walking route...", "No walking route
// found - note", or empty.
std::string route_sentence(const RouteFacts& facts);

// The last step through a map link: across a seam of the stitched world, through a teleporter egg or
// by a way in with a starting point; empty for any other link.
std::string link_step(const CritLink& link, bool seam);

// The guide block's lines: the guide's text (or "No critical path data" without steps, "..." with
// them), its second line and the route sentence, each wrapped to 300 pixels.
std::vector<std::string> guide_lines(const std::string& text, const std::string& detail, bool have_steps,
                                     const std::string& route, const Font& font);

// The status line's word wrap: feeds one paragraph's words into lines at most 300 pixels wide.
struct StatusWrap {
    static constexpr std::int32_t max_width = 300;
    std::string word, line;
    std::vector<std::string> lines;
    // Ends the current word: puts it on the line, or starts a new line, cutting an over-long line.
    void flush(const Font& font);
};

// Wraps a text of paragraphs split at '\n' into lines at most 300 pixels wide in the font.
std::vector<std::string> wrap_status_text(const std::string& text, const Font& font);

}  // namespace vr
