#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gamedata/font.h"
#include "gamedata/type_flags.h"
#include "usecode/kernel.h"
#include "usecode/uc_machine.h"
#include "usecode/usecode_host.h"
#include "world/barks.h"
#include "world/collision.h"
#include "world/combat_hooks.h"
#include "world/current_map.h"
#include "world/growth_hooks.h"
#include "world/id_lists.h"
#include "world/gump_list.h"
#include "world/map_hooks.h"
#include "world/map_record.h"
#include "world/message_feed.h"
#include "world/object_table.h"
#include "world/party_hooks.h"
#include "world/process_hooks.h"
#include "world/sound_hooks.h"
#include "world/statue_hooks.h"
#include "world/steering.h"
#include "world/story_hooks.h"
#include "world/window_hooks.h"
#include "world/world_state.h"

namespace vr {

class GameData;
class StitchedWorld;
class NeighbourCache;
class MenuGump;
class UCProcess;
class SaveReader;
class SaveWriter;
class SaveSlots;

// What lies under a point: the highest support within reach below it.
struct SupportInfo {
    bool found = false;
    std::int32_t top = -1000;
    std::uint16_t surface_flags = 0;  // the supporting shape's 16-bit type-flag word
    std::uint16_t item = 0;
};

// The game world of one game: owns the kernel with its processes, the usecode machine, every item
// and actor, the current map, the open windows, the sound player, the message feed and the feature
// objects, and runs the world step 30 times a second. The game mode makes exactly one. The usecode
// machine calls it as its host and the current map as its hooks.
//
// Members are reached directly by the other subsystems; the order of declaration is the order of
// construction, and destruction runs in reverse after every process has been deleted.
class World : public UsecodeHost, public MapHooks {
public:
    // Builds the bare world over the loaded game data, which must outlive it: no intrinsics and no
    // feature objects, which the game's set-up (game/game_world.h) adds. Cannot fail: a feature
    // that cannot load its data switches itself off later.
    explicit World(const GameData& game_data);
    // Deletes every process first (without their termination handling), so that none outlives
    // what it points at, then the members in reverse order.
    ~World() override;
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // UsecodeHost.
    void loop_search(int kind, std::uint16_t a, std::uint16_t b, std::span<const std::uint8_t> script,
                     std::vector<std::uint16_t>& out) override;
    bool object_exists(std::uint16_t id) const override;
    // MapHooks.
    void on_enter_fast_area(Item& item) override;
    void on_leave_fast_area(Item& item) override;
    void destroy_object(std::uint16_t id) override { destroy_item(id); }

    // One world step.
    void tick();

    // The point the view is centred on: the live camera's point, else the Avatar's (z + 20) when
    // it is listed on the map, else (8192, 8192, 64); the shake offsets are added to x and y.
    WorldPoint view_center() const;
    // The object the live camera follows; 0 when none.
    std::uint16_t camera_position() const;
    // 0..n-1 from the world's generator (the next output modulo n); 0 without a draw for n < 2.
    std::int32_t random(std::int32_t n);
    // The metrics of a font; a default record for an index outside the list.
    const Font& font(std::int32_t index) const;
    // Whether the party is on and holds both as allies.
    bool in_same_party(std::uint16_t a, std::uint16_t b) const;
    // Whether the party is on and lets the mover through the other (both party members).
    bool party_lets_pass(std::uint16_t mover, std::uint16_t other) const;

    // Settings (world_settings.cpp). Reads every world key from the settings store, then the story
    // variants' and the item powers' keys, and applies the volumes.
    void load_settings();
    // Writes every world key but "bug_fixes", saves the file when the store has a path, and applies
    // the volumes.
    void save_settings();
    // Appends the "Original bug fixes:" row to the option registry on the first call in the process.
    static void register_bugfix_option();

    // Objects (world_items.cpp; the events in world_events.cpp).
    std::uint16_t create_item(std::uint16_t shape, std::uint16_t frame);
    // The outermost holder (at most 64 links up); the item itself without a parent; 0 for no object.
    std::uint16_t root_container(std::uint16_t id) const;
    // The position of the outermost holder; none for an id without an object.
    std::optional<WorldPoint> item_position(std::uint16_t id) const;
    // The footprint of the item's shape (x and y exchanged when flipped); zero for no object.
    Footprint item_footprint(std::uint16_t id) const;
    // The type-flag record of an object's shape (the zero record for no object).
    const TypeFlagRecord& type_flags_of(std::uint16_t id) const;
    // True for an actor or a container shape (family 6).
    bool is_container(std::uint16_t id) const;
    // Takes the item out of the ethereal stack, the map grid or its holder's contents.
    void unlink_item(std::uint16_t id);
    // Puts the item on the map at the point (x, y clamped to 0..65535, z to 0..255).
    void move_item(std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t z, bool with_events);
    // Puts the item into the container (front, or end with `at_end`); false when it cannot go there.
    bool move_to_container(std::uint16_t item, std::uint16_t container, bool check, bool at_end);
    // Destroys the item and everything inside it; never the Avatar.
    void destroy_item(std::uint16_t id);
    // Destroys the item after moving its contents to its holder or onto the map; deferred, a
    // DestroyItemProcess does it on its turn.
    void destroy_item_keep_contents(std::uint16_t id, bool deferred);
    // Destroys everything inside the item, recursively.
    void destroy_contents(std::uint16_t id);
    // Sends a usecode event to an object's class; the pid of the started script, 0 when none.
    std::uint16_t call_usecode_event(std::uint16_t id, std::uint32_t event,
                                     std::span<const std::uint8_t> args = {});

    // ---- Items and actors (world_items.cpp) ----
    // Makes an actor for every NPC record of the game data under its number.
    void create_npcs();
    // A new monster with stats drawn from its creature record; its id, 0 when no actor id is free.
    std::uint16_t create_monster(std::uint16_t shape, std::uint16_t frame);
    // Why the item may not go into the container ("It won't go in there", "It can't go inside
    // itself", "Not enough room in there", "Too heavy for ..."); empty when it may.
    std::string move_into_container_check(std::uint16_t item, std::uint16_t container) const;
    // Takes the item out of the world onto the ethereal stack; nothing when it is already there.
    void push_ethereal(std::uint16_t id);
    // The id on top of the ethereal stack, left there; a dead id on top is dropped and 0 returned.
    std::uint16_t pop_ethereal();
    // ---- end of items and actors ----

    // ---- Usecode events (world_events.cpp) ----
    // Event numbers the engine raises.
    static constexpr std::uint32_t event_look = 0x00;
    static constexpr std::uint32_t event_use = 0x01;
    static constexpr std::uint32_t event_map_loaded = 0x04;
    static constexpr std::uint32_t event_got_hit = 0x06;
    static constexpr std::uint32_t event_schedule = 0x08;
    static constexpr std::uint32_t event_enter_fast_area = 0x0F;
    static constexpr std::uint32_t event_leave_fast_area = 0x10;
    static constexpr std::uint32_t event_moved = 0x12;
    // The usecode class of an object; -1 when it has none or there is no object.
    std::int32_t usecode_class(std::uint16_t id) const;
    // The event with one 16-bit argument, and with two (each low byte first).
    std::uint16_t call_event_u16(std::uint16_t id, std::uint32_t event, std::uint16_t value);
    std::uint16_t call_event_u16x2(std::uint16_t id, std::uint32_t event, std::uint16_t first,
                                   std::uint16_t second);
    // ---- end of usecode events ----

    // ---- Searches (world_search.cpp) ----
    // The listed items whose point lies in x - range - xe .. x + range by y - range - ye .. y + range,
    // with their contents after each when recursive.
    void area_search(std::int32_t x, std::int32_t y, std::int32_t range, bool recursive,
                     std::vector<std::uint16_t>& out, std::int32_t xe = 0, std::int32_t ye = 0) const;
    // The items resting on top of the item (above) or carrying it.
    void surface_search(std::uint16_t id, bool above, std::vector<std::uint16_t>& out) const;
    // Lists for the results of searches made every step or frame, lent and given back
    // (`auto near = world.search_lists.lend();`), so that those searches allocate nothing.
    mutable IdLists search_lists;
    // A loop script's verdict on an object; false for no object.
    bool loop_script_test(std::uint16_t id, std::span<const std::uint8_t> script) const;
    // ---- end of searches ----

    // ---- Map change, teleport and new game (world_map_change.cpp) ----
    // Resets the world and starts a new game from the game data.
    void new_game();
    // Fills the (cleared) current map with map m's fixed items and saved list, patches it, and with
    // events sends the load and schedule events.
    void load_map_items(std::uint32_t map, bool with_events);
    // Moves the current map's movable items into its saved list and out of the table.
    void save_map_items();
    // True when map m is (now) the current map; false when it has no items at all.
    bool change_map(std::uint32_t map);
    // The highest height of the world; x and y run to CurrentMap::max_grid_coordinate.
    static constexpr std::int32_t max_height = 255;
    // Whether the point lies within the world: x and y 0 to 32767, z 0 to 255, a map below map_count.
    static bool in_bounds(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t map);
    // Moves an actor; for the Avatar onto another map, the map changes with it.
    void teleport_npc(std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t z, std::uint32_t map);
    // The game clock in world steps: clock_offset + kernel frames / 2.
    std::int64_t game_time() const;
    // Sets the clock so that the game time becomes h game hours.
    void set_time_hours(std::int32_t hours);
    // Brings the current map in line with the map patches (world_map_patches.cpp).
    void apply_map_patches();
    // Game steps in one game hour.
    static constexpr std::int64_t steps_per_hour = 27000;
    // ---- end of map change ----

    // Camera services: each ends the previous camera process and starts a new one.
    void camera_follow(std::uint16_t id);
    void camera_move_to(std::int32_t x, std::int32_t y, std::int32_t z);
    void camera_scroll_to(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t steps);

    // Upkeep steps of the world step and the egg and teleport services; not yet more than hooks.
    void stitch_frame();
    void void_rescue();
    void close_doors_on_actors();
    void animate_items();
    void update_barks();
    void hatch_egg();
    bool teleport_to_egg(std::int32_t map, std::int32_t egg);

    // ---- World upkeep: void rescue, doors, item animation, eggs, screen inversion
    // (world_void_rescue.cpp, world_doors.cpp, world_item_animation.cpp, world_eggs.cpp,
    // world_screen_invert.cpp) ----
    // Whether the item has dropped out of the world: on the map, off the grid or at the bottom with
    // nothing at all under it. Never for an item in a container or in the ether; false for no object.
    bool fell_out_of_world(std::uint16_t id) const;
    // The first spot near the point where the item fits, stands on an item's top and would not be a
    // bad drop: rings of 16 units out to 128, heights in steps of 8 up and down from z. None when
    // nowhere in reach or for no object.
    std::optional<WorldPoint> find_ground_near(std::uint16_t id, std::int32_t x, std::int32_t y,
                                               std::int32_t z) const;
    // Whether the shape is a door: its usecode class's name holds "DOOR". Shapes past the cache
    // (2048) never are; answers are cached on first use.
    bool is_door(std::uint32_t shape) const;
    // Starts the screen inversion towards v (as a byte) x 32768 and returns the inverter's pid; with
    // the bug-fix switch on, sparks around the Avatar and two sounds instead, returning the last
    // spark's pid (0 without an Avatar).
    std::uint16_t screen_invert(std::int32_t value);
    // Replaces `ids` with the ids above 255 listed in the chunks of the fast area, chunk by chunk in
    // row order; the vector's storage is reused.
    void fast_area_items(std::vector<std::uint16_t>& ids) const;
    // Storage for the walks over the fast area's items that each step makes: a walk takes it and puts
    // it back, so that a steady step allocates nothing (and a nested walk just gets a fresh vector).
    std::vector<std::uint16_t> fast_area_ids;
    // Shapes whose door answers are cached.
    static constexpr std::size_t door_cache_size = 2048;
    // ---- end of world upkeep ----

    // ---- Stitched world (world_stitch.cpp, world_seam_crossing.cpp) ----
    // Switches the world mode: with `stitched_mode` loads the layout file (`path`, else
    // `layout_path`) into a new model and an empty neighbour cache; without it drops both. False when
    // the stitched world was asked for and could not be loaded (one log line says why).
    bool load_world_layout(bool stitched_mode, const std::string& path);
    // Appends the "World:" row to the option registry on the first call in the process.
    static void register_world_options();
    // Takes the Avatar across the seam into map n, landing next to the same world point; `egg` is the
    // egg number of a crossing asked for by a teleport egg, -1 on foot. False, with the old map and
    // position restored, when no seam joins the maps or no landing place is found.
    bool cross_seam(std::int32_t target_map, std::int32_t egg);
    // Hatches the eggs around the arrival egg that the egg hatcher would not (the Avatar is not in
    // their range); the arrival egg is the nearest destination egg numbered `egg`, or any of
    // `numbers` when `egg` is below 0.
    void hatch_arrival_egg(const std::vector<std::uint8_t>& numbers, std::int32_t egg);
    // Whether the teleport egg leads across a seam of the stitched world from the current map.
    bool is_seam_teleport(const Item& egg) const;
    // The Avatar's position, in world coordinates in the stitched world; (0, 0, 0) without an Avatar.
    WorldPoint avatar_world_position() const;
    // ---- end of stitched world ----

    // Hits, carried out by the combat rules (`hits`). Applies a hit to an object; always 0.
    std::uint16_t receive_hit(std::uint16_t target, std::uint16_t attacker, std::int32_t direction,
                              std::int16_t damage, std::uint16_t damage_type);
    // An explosion at the item: sprite and sound, then optionally destroys it (contents kept,
    // deferred) and hits everything near on the map.
    void explode_item(std::uint16_t id, bool destroy, bool blast);
    // The Avatar's practice of a stat (0 strength, 1 intelligence, 2 dexterity).
    void train_stat(std::int32_t stat, std::int32_t amount);
    // Makes the actor dead (see HitHooks::kill_actor); nothing in a world without the combat rules.
    void kill_actor(std::uint16_t actor, std::uint16_t damage_type);

    // Landing probes (landing_probes.cpp).
    SupportInfo support_below(std::int32_t x, std::int32_t y, std::int32_t z, std::uint16_t ignore) const;
    // Whether the item would land badly with its anchor at the point: on water or a damaging
    // surface, or more than 72 above what lies under its centre (the ground at 0 when nothing does).
    bool is_unsafe_drop(std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t z) const;
    // Whether standing with the anchor at the point is bad: an unsafe drop, or an unsafe surface (or
    // shape 409 or 483) within 8 below the centre or one of the four corners 12 units inside the
    // footprint.
    bool standing_hazard(std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t z) const;
    // Whether the item fits at the point, stands on something there, is no unsafe drop and has a
    // safe support no more than 8 below each corner.
    bool can_stand_at(std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t z) const;
    // Where a jump in the direction may land when its natural landing (x, y, z) is no place to stand:
    // the point itself when the character can stand there, else the nearest safe surface around the
    // natural distance within 30 degrees of the heading (never the item it stands on now). False when
    // there is none.
    bool jump_landing(std::uint16_t id, std::int32_t direction, std::int32_t natural, std::int32_t x,
                      std::int32_t y, std::int32_t z, WorldPoint& out) const;

    // Throws an item; the pid of its gravity process, 0 when none started.
    std::uint16_t hurl_item(std::uint16_t id, std::int32_t dx, std::int32_t dy, std::int32_t dz,
                            std::int32_t gravity);

    // ---- Collision, support and movement tests (world_collision.cpp, world_movement.cpp,
    // world_physics.cpp) ----
    // Every scan and sweep works on the current map and visits only the chunks around its boxes. They
    // never see the mover (the skip id), sprite effects, doors opened for the Avatar's assisted
    // movement, nor party members the party lets the mover pass.
    // The box of the item's outermost holder (its position and footprint); a zero box for no object.
    ItemBox item_box(std::uint16_t id) const;
    // The flags the movement code passes to the scans for the item's shape; 0 for no object.
    std::uint16_t shape_flags(std::uint16_t id) const;
    // Does a box fit at the point and does it stand on something. With `current` (the mover's present
    // box), items the mover already overlaps do not block it.
    SurfaceInfo surface_scan(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t dx, std::int32_t dy,
                             std::int32_t dz, std::uint16_t mover_flags, std::uint16_t skip,
                             const ItemBox* current = nullptr) const;
    // The items the scans of `mover` see in the window, frozen. While `scan_snapshot` points at one,
    // the scans of its mover inside its window read it; whoever sets it clears it before anything moves.
    ScanSnapshot snapshot_scans(std::uint16_t mover, const ChunkWindow& window) const;
    const ScanSnapshot* scan_snapshot = nullptr;
    // The scan of the shape's unflipped footprint at the point, with its type byte 0 as mover flags.
    SurfaceInfo shape_fits_at(std::uint16_t shape, std::int32_t x, std::int32_t y, std::int32_t z,
                              std::uint16_t skip) const;
    // The items the box meets on its way to the end point, sorted by contact time then end time.
    // Items it overlaps by 2 units or more on every axis at the start are not reported.
    void sweep_box(const ItemBox& start, std::int32_t end_x, std::int32_t end_y, std::int32_t end_z,
                   std::uint16_t mover_flags, std::uint16_t skip, bool blocking_only,
                   std::vector<SweepHit>& hits) const;
    // Where the mover's corner stands when it stops at the hit: against the item on the axes that
    // decided the contact, never behind the start.
    WorldPoint sweep_point(const ItemBox& start, std::int32_t end_x, std::int32_t end_y, std::int32_t end_z,
                           const SweepHit& hit) const;
    // Moves the item towards the point as far as it may go and sends the hit and release events; the
    // part of the move made in 1/16384 (16384 all of it), 0 for no object or a refused move. The
    // optional outputs receive the item that stopped it and the axes of that contact.
    std::int32_t legal_move_to_point(std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t z,
                                     bool force, bool ignore_blockers, std::uint16_t* blocker = nullptr,
                                     std::uint32_t* dirs = nullptr);
    // Whether the reacher's box is within range of the target box in x and y and a ray from it to the
    // target meets nothing solid before the target (the target and `other` never block).
    bool line_of_reach(std::uint16_t reacher, const ItemBox& target, std::uint16_t target_id,
                       std::int32_t range, std::uint16_t other) const;
    // Whether the reacher can reach the target's outermost holder (always when it holds the target).
    bool can_reach(std::uint16_t reacher, std::uint16_t target, std::int32_t range) const;
    // Lets an item fall when its shape is neither fixed nor weightless; the gravity pid, 0 when none.
    std::uint16_t fall_item(std::uint16_t id);
    // Whether the item flown at the shot velocity from one point to the other meets nothing solid
    // (other than the target) before its last step.
    bool trace_throw(std::uint16_t id, std::int32_t from_x, std::int32_t from_y, std::int32_t from_z,
                     std::int32_t to_x, std::int32_t to_y, std::int32_t to_z, std::int32_t speed,
                     std::int32_t gravity, std::uint16_t target) const;
    // Appends the items resting on the item (and, recursively, on those, while the list holds at most
    // 255 ids), each once.
    void stacked_items(std::uint16_t id, std::vector<std::uint16_t>& out, bool recursive) const;
    // What happens around a taken item: what rests on it falls, what carries it is released.
    void grab_item(std::uint16_t id);
    // Raises or lowers the item by dz with what rests on it; false only for no object.
    bool ascend_item(std::uint16_t id, std::int32_t dz);
    // The listed item as the scans see it when `mover` moves; null when they pass it by.
    const Item* collider(std::uint16_t id, std::uint16_t mover) const;
    // A door whose quality marks it held open while the assisted movement is on.
    bool door_held_open_by_assist(const Item& item) const;
    // Calls fn(const Item&) for every item the scans see in the window, rows then columns.
    template <typename Fn>
    void for_each_collider(const ChunkWindow& window, std::uint16_t mover, Fn fn) const;
    // ---- end of collision ----

    // ---- Weight, bulk and backpack rules (world_carrying.cpp) ----
    // Puts the item into the Avatar's backpack while the Avatar can carry it (strength x 40 tenths).
    bool put_in_backpack(std::uint16_t id);
    // The reactions around the Avatar to an item it has just taken: the party, the virtues and the
    // characters nearby (event 0x13).
    void alert_npcs_near_take(std::uint16_t id);
    // ---- end of weight rules ----

    // ---- Barks and ask menus (world_barks.cpp, world_ask.cpp) ----
    // Starts a bark of the object (666: no object needed); the pid to wait for, 0 when the object
    // does not exist. A newer bark of the same object ends the older one.
    std::uint16_t item_bark(std::uint16_t id, const std::string& text);
    // The thinning of ambient barks: a delay's pid that takes the bark's place (the bark is then not
    // shown), or 0 when the bark is to be shown.
    std::uint16_t pace_bark(UCProcess& caller, std::uint16_t id, const std::string& text);
    // Ends the object's first bark at once, ending its process.
    void stop_bark(std::uint16_t id);
    // Runs the shown page of the object's bark out, so the next step turns the page or ends it.
    void clear_bark_hold(std::uint16_t id);
    // Forgets every bark without touching processes (reset, new game, map change).
    void clear_barks();
    // Whether a conversation runs: an ask menu, the dialogue's or a companion's talk, a live talk
    // script.
    bool conversation_blocks() const;
    // Opens the ask menu over a copy of the string list for the script `caller_pid` with `item`;
    // the pid to wait for, which ends with the chosen string id; 0 when the list does not exist.
    std::uint16_t item_ask(std::uint16_t list, std::uint16_t item, std::uint16_t caller_pid);
    // Answers the open menu with its answer at `index`; nothing without a menu or past the answers.
    void answer_ask(std::uint32_t index);
    // Drops the menu record only: its list and process stay.
    void clear_ask_menu();
    // ---- end of barks ----

    // ---- World services for usecode (world_talk.cpp, world_windows.cpp, world_use.cpp,
    // world_actor_services.cpp) ----
    enum MovieKind : std::int32_t { movie_intro = 0, movie_endgame = 1 };
    // Ends the conversation because a fight starts, unless its own script starts it or the fight
    // does not concern it; true when it was ended.
    bool end_talk_for_fight(std::uint16_t actor, const std::string& reason);
    // Ends the conversation: its barks, script and menu, and the stasis it set.
    void end_talk(const std::string& reason);
    // Replaces the world's notify handle with a new one; its pid.
    std::uint16_t notify();
    // Opens a reading window (0 book, 1 scroll, 2 grave stone, 3 plaque), closing an open one; the
    // pid that ends when it closes.
    std::uint16_t open_reader_gump(std::int32_t kind, std::uint16_t item, std::uint16_t gump_shape,
                                   const std::string& text);
    // Starts a palette fade towards `target` over `duration` runs, from `start` or the current
    // transform; replaces a running fade of no greater strength. The pid, 0 when refused.
    std::uint16_t start_fade(const PaletteTransform& target, std::int32_t duration, std::int32_t strength,
                             const PaletteTransform* start = nullptr);
    // Opens the item's container window (a paperdoll for the party) unless one is open.
    void open_container_gump(std::uint16_t item, std::uint16_t gump_shape);
    // Closes the item's container window.
    void close_item_gump(std::uint16_t item);
    // The player uses the item: a dead body's window toggles, characters get the use event from any
    // distance, other items only within the Avatar's reach (else the refusal feedback).
    void use_item(std::uint16_t item);
    // Whether the actor may put the item on; equips it (false when it may not or a move fails).
    bool can_equip(std::uint16_t actor, std::uint16_t item) const;
    bool equip_item(std::uint16_t actor, std::uint16_t item);
    // Where the item is drawn in the game view.
    void screen_position(std::uint16_t item, std::int32_t& sx, std::int32_t& sy) const;
    // Plays the intro or the endgame in a movie window; the pid that ends with it, 0 when missing.
    std::uint16_t play_movie(MovieKind kind, bool from_menu);
    // Opens the menu on a page, or turns the open one to it.
    MenuGump& open_menu(std::int32_t page);
    // Whether the player may act now (save, quick-save, debug tools); `asking` may be null.
    bool may_act(const Gump* asking) const;
    // Character processes; each returns the new process's pid, 0 when not started.
    std::uint16_t start_actor_anim(std::uint16_t actor, std::int32_t animation, std::int32_t direction,
                                   std::int32_t steps);
    // The same for a gesture such as a cast: the action plays whole and never strikes, even when an
    // attack stands in for a gesture the shape does not have.
    std::uint16_t start_actor_gesture(std::uint16_t actor, std::int32_t animation, std::int32_t direction);
    std::uint16_t pathfind_to(std::uint16_t actor, std::int32_t x, std::int32_t y, std::int32_t z,
                              std::uint16_t target);
    std::uint16_t set_activity(std::uint16_t actor, std::int32_t activity);
    void set_in_combat(std::uint16_t actor);
    void clear_in_combat(std::uint16_t actor);
    // Refusal feedback of a use out of reach: world steps of the cursor and of the status text.
    static constexpr std::int32_t refusal_cursor_steps = 8;
    static constexpr std::int32_t refusal_text_steps = 75;
    // ---- end of world services ----

    // ---- Saved games (world_save.cpp, world_save_sections.cpp, world_save_processes.cpp) ----
    // Version of the save image this engine writes; images of versions 1 up to it are read.
    static constexpr std::uint32_t save_version = 6;
    // Appends the whole save image: the header with the description (the slot label), then every
    // section in its fixed order. Only reads the World. False, with nothing appended and the
    // section's word logged, when a feature holds state that its section cannot carry yet.
    bool save_game(SaveWriter& out, const std::string& description);
    // Rebuilds the world from a save image. False after any failure: with a bad header the world is
    // untouched; after a damaged section it is emptied (reset_for_load) and the caller starts a new
    // game. Never throws.
    bool load_game(SaveReader& in);
    // Empties the world for a load: processes, usecode state, windows, objects, barks, the map grid
    // and the sounds. Party, levelling and the other feature objects are left to the loader.
    void reset_for_load();
    // Logs "load: bad data in section <word>" and empties the world; always false.
    bool fail_load(const char* section);
    // The process of a save tag, made with the defaults of a fresh object of its class; null for a
    // tag of no saved class. The factory the loader hands to the kernel.
    std::unique_ptr<Process> make_saved_process(std::string_view tag);
    // The bodies of the World's own sections (world_save_sections.cpp). Each reader leaves damage in
    // the reader's bad flag; those that return bool are false when a section must fail at once.
    void save_world_state(SaveWriter& out) const;
    void load_world_state(SaveReader& in, std::uint32_t version);
    void save_objects(SaveWriter& out) const;
    bool load_objects(SaveReader& in);
    void save_map_records(SaveWriter& out) const;
    bool load_map_records(SaveReader& in, std::uint32_t& map_number);
    void save_layout_mark(SaveWriter& out) const;
    void load_layout_mark(SaveReader& in);
    // State the save image carries that no other part of the world keeps yet.
    std::array<std::int32_t, 4> practice{};  // strength, intelligence, dexterity, and a fourth counter
    bool game_over = false;
    std::uint16_t death_pid = 0;
    bool avatar_dead = false;  // set by the Avatar's death; not saved: a load reads it off the Avatar
    PaletteTransform fade_target;  // the matrix the running fade moves to
    std::int32_t transform_type = 0;
    // The catalogue of save files, owned by the game mode; null when there is none.
    SaveSlots* save_slots = nullptr;
    // ---- end of saved games ----

    // ---- Window requests and pointer messages (world_pointer_message.cpp) ----
    // A request of a window that the game mode carries out at its next update.
    struct MenuRequest {
        std::int32_t kind = 0;  // 0 none, 1 new game, 2 load a slot, 3 save into a slot, 4 quit
        std::int32_t argument = 0;
        std::string text;
    };
    static constexpr std::int32_t menu_request_quit = 4;
    // The refusal pointer for 8 frames and, with a text, the text beside the pointer for 75.
    void show_pointer_message(const std::string& text);
    MenuRequest menu_request;
    // ---- end of window requests ----

    // Members, in the order of construction.
    InteractionState interaction;
    bool controls_responsive = false;
    bool smooth_scroll = false;
    bool click_text = true;
    std::int32_t zoom_step = 0;
    bool movement_assist = true;
    bool easy_ledges = true;
    std::int32_t view_width = 320;
    std::int32_t view_height = 200;
    bool debug_assist = false;
    bool noclip = false;
    std::set<std::int32_t> visited_maps;
    std::function<void(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t& sx, std::int32_t& sy)>
        screen_position_hook;
    std::uint16_t avatar_mover_pid = 0;
    std::int32_t quake_strength = 0;
    // World steps left of an earthquake that the restored invasion started; 0 none. While it runs the
    // save stores no shake, so that a loaded game never shakes on without its end.
    std::int32_t quake_countdown = 0;
    std::int32_t quake_value = 0;
    // The item powers' state (combat/item_powers.h): the powers cooling down with the world steps
    // left (an entry is never 0), a power a wrong target pick sets off at the next step, and the
    // shake a power started (steps left, and the strength it set).
    std::map<std::string, std::uint32_t> item_power_cooldowns;
    std::string pending_item_power;
    std::int32_t power_quake_ticks = 0;
    std::int32_t power_quake_strength = 0;
    std::int32_t shake_x = 0;
    std::int32_t shake_y = 0;
    std::set<std::string> text_set;
    std::string text_value;
    bool avatar_stasis = false;
    std::string avatar_name = "Avatar";
    bool cheats_on = false;
    bool cheater_marked = false;
    std::vector<Bark> barks;
    std::optional<AskMenu> ask_menu;
    std::uint16_t notify_pid = 0;
    std::vector<std::uint16_t> bark_queue;
    std::uint32_t bark_serial = 0;
    // Numbers the answer menus as they open or come back with a load.
    std::uint32_t ask_serial = 0;
    std::int32_t bark_thinning_chance = 5;
    std::uint16_t talk_pid = 0;
    std::uint16_t talk_item = 0;
    std::uint16_t stasis_pid = 0;
    std::uint16_t stasis_class = 0;
    std::int32_t ended_conversations = 0;
    GumpList gumps;
    // Builds the windows of the kinds the world asks for into `gumps`; null: none are opened.
    std::unique_ptr<WindowHooks> windows;
    std::int32_t refusal_cursor_time = 0;
    std::string status_text;
    std::int32_t status_time = 0;
    std::uint64_t mode_value = 0;
    std::string mode_text;
    bool music = true;
    bool sfx = true;
    bool steps = true;
    bool animations = true;
    std::int32_t text_speed = 5;
    bool frame_skip = false;
    bool speed_limit = true;
    // Walk planning ignores the wall clock (headless runs): a script then gives the same frames on
    // any machine.
    bool untimed_planning = false;
    std::int32_t music_volume = 255;
    std::int32_t sfx_volume = 255;
    std::unique_ptr<SoundHooks> sound;  // the game's set-up builds it first; a bare World is silent
    bool name_entry_at_start = false;
    std::function<void()> open_atlas_hook;
    std::function<void()> open_help_hook;
    std::function<bool(std::uint16_t)> take_item_hook;  // false with the reason in status_text
    std::function<std::string()> zoom_text_hook;
    std::function<void(std::int32_t)> zoom_step_hook;
    std::function<void(const std::string&)> toast_hook;
    LandingMarker landing_marker;
    // Companion magic's bolts in the sky and its one-frame flash; the frame composition draws both
    // and clears the flash.
    std::vector<LightningBolt> lightning;
    bool flash = false;
    // The feature objects, built over the World by the game's set-up (game/game_world.h) in this
    // order; any of them may be absent, and a world step skips what is absent.
    std::unique_ptr<PartyHooks> party;
    std::unique_ptr<LevelingHooks> leveling;
    std::unique_ptr<CreatureHooks> creatures;
    std::unique_ptr<StatueHooks> statues;
    std::unique_ptr<SpellHooks> spells;
    std::unique_ptr<VirtueHooks> virtues;
    std::unique_ptr<StageHooks> stages;
    std::unique_ptr<DialogHooks> npc_dialog;
    std::unique_ptr<TurnCombatHooks> turn_combat;
    std::unique_ptr<HitHooks> hits;
    std::unique_ptr<ItemPowerHooks> item_powers;
    std::unique_ptr<StoryServiceHooks> story_services;
    MessageFeed messages;
    std::unique_ptr<StitchedWorld> stitched;
    std::unique_ptr<NeighbourCache> neighbour_cache;
    std::string layout_path;
    CrossingState crossing;
    VoidRescueState rescue;
    bool auto_ui = false;
    bool skip_opening = false;
    // ---- World processes ----
    // Makes the processes the world starts; absent in a bare world, which then starts none.
    std::unique_ptr<ProcessHooks> processes;
    // Play the intro movie at the new game being set up (the start-up process reads it), and at a
    // new game the menu starts later in the run (which sets `intro_now` from it).
    bool intro_now = false;
    bool intro_later = false;
    // ---- end of world processes ----
    FadeState fade;
    std::int32_t inversion = 0;
    std::mt19937 rng;
    // Replaces the generator's draws when set (a test scripts its rolls); asked only for n of 2 or
    // more, its answer taken modulo n.
    std::function<std::int32_t(std::int32_t n)> scripted_random;
    bool arrived_by_teleport = false;
    bool trace_events = false;
    std::uint64_t events_spawned = 0;
    std::int32_t startup_done = 0;
    std::vector<StartupEntry> startup_list;
    PendingSeamTeleport pending_seam_teleport;
    InsidePosition last_inside;
    const GameData& game_data;
    Kernel kernel;
    UCMachine usecode;
    ObjectTable objects;
    CurrentMap map;
    std::vector<std::vector<NestedRecord>> saved_items;
    std::vector<std::uint16_t> ether;
    std::uint16_t camera_pid = 0;
    std::int32_t clock_offset = 0;
    WorldPoint fast_center;
    bool fast_center_valid = false;
    std::vector<Font> fonts;
    // Per shape: -1 not asked yet, 0 not a door, 1 a door; empty until the first question.
    mutable std::vector<std::int8_t> door_cache;

    // ---- Avatar steering (world/steering.h) ----
    // What the game mode records of the player's input for the Avatar mover.
    SteeringState steering;
    // ---- end of Avatar steering ----

    // Maps whose saved item lists the world keeps.
    static constexpr std::size_t map_count = 256;
    static constexpr std::uint32_t rng_seed = 12345;
};

}  // namespace vr
