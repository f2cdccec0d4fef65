#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "usecode/usecode_host.h"
#include "world/map_hooks.h"
#include "world/world_features.h"
#include "world/world_map.h"
#include "world/world_motion.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_save.h"
#include "world/world_screen.h"
#include "world/world_settings.h"
#include "world/world_stitch.h"
#include "world/world_talk.h"
#include "world/world_upkeep.h"

namespace vr {

// The game world of one game. Its roles (world/world_objects.h, world_map.h, world_processes.h,
// world_screen.h, world_settings.h) hold state and the contracts of the services the world carries
// out below. Its parts carry out their own: the features, the save state and the motion
// (world/world_motion.h, built over the objects and the processes) are bases the world passes as; the
// talk, the stitched world and the upkeep are members handed on by name. A library that needs one
// role or part of the world takes it by reference.
// The game mode makes exactly one. It runs the world step 30 times a second, and is the usecode
// machine's host and the current map's hooks. The bases are built in the order of the base list and
// the members after them, and destroyed in reverse after every process is deleted: the map, the
// objects and the kernel go first.
class World final : public UsecodeHost,
                    public MapHooks,
                    public WorldScreen,
                    public WorldSettings,
                    public WorldFeatures,
                    public WorldSave,
                    public WorldProcesses,
                    public WorldObjects,
                    public WorldMap,
                    public WorldMotion {
public:
    // Builds the bare world over the loaded game data, which must outlive it: no intrinsics and no
    // feature objects, which the game's set-up (game/game_world.h) adds. Cannot fail: a feature
    // that cannot load its data switches itself off later.
    explicit World(const GameData& game_data);
    // Deletes every process first (without their termination handling), so that none outlives
    // what it points at, then the roles in reverse order.
    ~World() override;
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // One world step.
    void tick();
    // Takes the world back to what the game's set-up built, without building it again: every object,
    // process, window and feature state goes, the generator starts again from its seed, the counters
    // from 0 and the saved settings from their defaults. Its save image then equals a freshly built
    // world's, and a new game on it equals one on a fresh world. Never called from inside a step.
    void reset();

    // Saved games (world/world_save*.cpp). Appends the whole save image: the header with the
    // description (the slot label), then every section of world/world_save_table.h in its order.
    // Only reads the World. False, with nothing appended and the section's word logged, when a
    // feature holds state that its section cannot carry yet.
    bool save_game(SaveWriter& out, const std::string& description);
    // Rebuilds the world from a save image. False after any failure: with a bad header the world is
    // untouched; after a damaged section it is emptied (reset_for_load) and the caller starts a new
    // game. Never throws.
    bool load_game(SaveReader& in);
    // Reads one section at the reader's place over the world as it stands, replacing what that
    // section holds (the objects section also empties the map grid, which the maps section fills
    // again). An optional section whose tag is not there reads nothing and leaves its feature reset.
    // False when the section is damaged or cut; the world is then left for the next load of that
    // section (or a reset) to replace. `version` is the image's, as read_save_header gives it.
    bool load_section(SaveSection section, SaveReader& in, std::uint32_t version);
    // load_section without its last check that nothing ran past the end.
    bool read_section(SaveSection section, SaveReader& in, std::uint32_t version);
    // Empties the world for a load: processes, usecode state, windows, objects, barks, the map grid
    // and the sounds. Party, levelling and the other feature objects are left to the loader.
    void reset_for_load();
    // reset_for_load, with the objects kept aside for the load's objects section to reuse
    // (ObjectTable::reset_keeping_objects) when `keep_objects`.
    void empty_for_load(bool keep_objects);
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

    // UsecodeHost.
    void loop_search(int kind, std::uint16_t a, std::uint16_t b, std::span<const std::uint8_t> script,
                     std::vector<std::uint16_t>& out) override;
    bool object_exists(std::uint16_t id) const override;
    // MapHooks.
    void on_enter_fast_area(Item& item) override;
    void on_leave_fast_area(Item& item) override;
    void destroy_object(std::uint16_t id) override { destroy_item(id); }

    // The roles' services, in the order of the base list.
    WorldPoint view_center() const override;
    void screen_position(std::uint16_t item, std::int32_t& sx, std::int32_t& sy) const override;
    std::uint16_t open_reader_gump(std::int32_t kind, std::uint16_t item, std::uint16_t gump_shape,
                                   const std::string& text) override;
    std::uint16_t start_fade(const PaletteTransform& target, std::int32_t duration, std::int32_t strength,
                             const PaletteTransform* start = nullptr) override;
    void open_container_gump(std::uint16_t item, std::uint16_t gump_shape) override;
    void close_item_gump(std::uint16_t item) override;
    std::uint16_t play_movie(MovieKind kind, bool from_menu) override;
    MenuGump& open_menu(std::int32_t page) override;
    bool may_act(const Gump* asking) const override;
    void show_pointer_message(const std::string& text) override;
    void load_settings() override;
    void save_settings() override;
    void camera_follow(std::uint16_t id) override;
    void camera_move_to(std::int32_t x, std::int32_t y, std::int32_t z) override;
    void camera_scroll_to(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t steps) override;
    std::uint16_t start_actor_anim(std::uint16_t actor, std::int32_t animation, std::int32_t direction,
                                   std::int32_t steps) override;
    std::uint16_t start_actor_gesture(std::uint16_t actor, std::int32_t animation,
                                      std::int32_t direction) override;
    std::uint16_t pathfind_to(std::uint16_t actor, std::int32_t x, std::int32_t y, std::int32_t z,
                              std::uint16_t target) override;
    std::uint16_t set_activity(std::uint16_t actor, std::int32_t activity) override;
    void set_in_combat(std::uint16_t actor) override;
    void clear_in_combat(std::uint16_t actor) override;
    std::uint16_t create_item(std::uint16_t shape, std::uint16_t frame) override;
    void unlink_item(std::uint16_t id) override;
    void move_item(std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t z,
                   bool with_events) override;
    bool move_to_container(std::uint16_t item, std::uint16_t container, bool check, bool at_end) override;
    void destroy_item(std::uint16_t id) override;
    void destroy_item_keep_contents(std::uint16_t id, bool deferred) override;
    void destroy_contents(std::uint16_t id) override;
    void create_npcs() override;
    std::uint16_t create_monster(std::uint16_t shape, std::uint16_t frame) override;
    std::string move_into_container_check(std::uint16_t item, std::uint16_t container) const override;
    void push_ethereal(std::uint16_t id) override;
    std::uint16_t call_usecode_event(std::uint16_t id, std::uint32_t event,
                                     std::span<const std::uint8_t> args = {}) override;
    // `call_usecode_event` past the look's bookkeeping: the powers, features and scripts the event reaches.
    std::uint16_t deliver_usecode_event(std::uint16_t id, std::uint32_t event, std::span<const std::uint8_t> args);
    std::uint16_t call_event_u16(std::uint16_t id, std::uint32_t event, std::uint16_t value) override;
    std::uint16_t call_event_u16x2(std::uint16_t id, std::uint32_t event, std::uint16_t first,
                                   std::uint16_t second) override;
    void area_search(std::int32_t x, std::int32_t y, std::int32_t range, bool recursive,
                     std::vector<std::uint16_t>& out, std::int32_t xe = 0,
                     std::int32_t ye = 0) const override;
    void surface_search(std::uint16_t id, bool above, std::vector<std::uint16_t>& out) const override;
    bool loop_script_test(std::uint16_t id, std::span<const std::uint8_t> script) const override;
    void use_item(std::uint16_t item) override;
    bool can_equip(std::uint16_t actor, std::uint16_t item) const override;
    bool equip_item(std::uint16_t actor, std::uint16_t item) override;
    bool put_in_backpack(std::uint16_t id) override;
    void alert_npcs_near_take(std::uint16_t id) override;
    void new_game() override;
    void load_map_items(std::uint32_t map, bool with_events) override;
    void save_map_items() override;
    bool change_map(std::uint32_t map) override;
    void teleport_npc(std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t z,
                      std::uint32_t map) override;
    void apply_map_patches() override;
    // Barks, the ask menu and the conversation. What needs only the talk is handed this member,
    // not the whole world.
    WorldTalk talk;
    // The stitched world and its crossings, handed on by name as the talk is.
    WorldStitch stitch;
    // The step's upkeep: the void rescue, doors, item animation, eggs and teleports, the inversion.
    // It is the door rule of the collision queries, bound before it is built (nothing asks it then).
    WorldUpkeep upkeep;
};

}  // namespace vr
