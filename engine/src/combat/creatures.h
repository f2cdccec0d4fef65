#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gamedata/surface8.h"
#include "world/combat_hooks.h"
#include "world/crit_path_hooks.h"
#include "world/world_roles.h"

namespace vr {

class Actor;
class SaveReader;
class SaveWriter;

// How a creature is drawn in one of its modes: a frame range of a shape, or the body's own standing
// frame. An unset spec has shape 0, frames 0, 4 ticks per frame.
struct CreatureDrawSpec {
    std::int32_t shape = 0;
    std::int32_t first = 0;
    std::int32_t last = 0;
    std::int32_t ticks = 4;  // world steps per frame, at least 1
    bool own = false;
    bool set = false;
};

// A damage rule: when every tag of `when` is among a hit's tags, the damage is scaled by `pct`.
struct CreatureRule {
    std::vector<std::string> when;
    std::int32_t pct = 100;
    std::string say;
};

// A fixed place where a kind appears once per game.
struct CreaturePlace {
    std::int32_t map = 0;
    std::int32_t x = 0, y = 0, z = 0;
    std::string after;  // a critical-path step that must be done first; empty = none
    std::string note;
};

// The surfacing state of a creature. Walkers are always up.
enum class CreatureMode : std::uint8_t { hidden = 0, rising = 1, up = 2, sinking = 3 };

// One kind of creatures.json. Distances are world units, times world steps.
struct CreatureKind {
    std::string id;
    std::string name;
    std::string look;
    std::string kind = "walker";  // "water" and "lava" surface; anything else walks
    std::int32_t body = 0;
    std::int32_t level = 1;
    std::int32_t xp = 0;
    std::int32_t hp_min = 1, hp_max = 1;
    std::int32_t dex_min = 10, dex_max = 10;
    std::int32_t str = 0;
    std::int32_t damage_min = 1, damage_max = 1;
    std::int32_t armour = 0;
    std::uint16_t damage_type = 1;
    std::string attack_name = "strike";
    std::int32_t attack_reach = 128;
    std::int32_t attack_every = 60;
    std::int32_t attack_sound = -1;
    std::string lash_name = "lash";
    std::int32_t lash_reach = 0;
    std::uint16_t lash_damage_type = 4;
    std::int32_t speed = 4;
    std::int32_t aggro = 640;
    std::int32_t up_frames = 150;
    std::int32_t down_frames = 120;
    std::int32_t bait_frames = 0;
    std::int32_t mana_drain = 0;
    std::int32_t arc_range = 0;
    std::int32_t arc_pct = 0;
    std::int32_t arc_metal_range = 0;
    bool metal_draws = false;
    bool fire_protect = false;
    bool lava_ok = false;
    std::string weakened_spell;
    std::int32_t weakened_ticks = 0;
    std::int32_t weakened_rounds = 0;
    std::string weakened_say;
    std::vector<CreatureRule> rules;
    CreatureDrawSpec draw_hidden, draw_rising, draw_up, draw_sinking, draw_strike, draw_particle;
    std::int32_t particle_every = 0;
    bool ghost = false;
    std::string tint;
    std::vector<CreaturePlace> places;

    bool surfaces() const { return kind == "water" || kind == "lava"; }
};

// What the feature knows of one of its creature actors.
struct CreatureState {
    std::uint16_t actor = 0;
    std::int32_t kind = 0;  // index into the kinds
    std::int32_t place = -1;
    CreatureMode mode = CreatureMode::up;
    std::int32_t phase_timer = 0;
    std::int32_t attack_cooldown = 0;
    std::int32_t weakened_ticks = 0;
    std::int32_t weakened_rounds = 0;
    std::int32_t bait_ticks = 0;
    std::int32_t bait_x = 0, bait_y = 0;
    std::int32_t home_x = 0, home_y = 0;
    std::int32_t idle_count = 0;
    bool withdrawn = false;
    bool trapped = false;  // a lava creature held at the surface; only a loaded game sets it
    bool calmed = false;
    std::int64_t last_say_time = 0;
    std::string last_said;
    std::int32_t dead_ticks = 0;
};

// The engine's new creatures: kinds read from creatures.json that borrow a monster's body, appear at
// fixed places, surface from water or lava, strike with their own blows, answer hits by their rules,
// and are saved with the game. The kinds live for the run; the states and the used places are the
// game's. Main thread only.
class Creatures : public CreatureHooks {
public:
    Creatures* implementation() override { return this; }
    // Newest event lines kept; readers only ask whether there is any.
    static constexpr std::size_t max_event_lines = 256;
    // A reader's caps on the counts of a saved section. Places are one per kind and place of the data
    // file and states one per creature actor, of which there are at most 255.
    static constexpr std::uint32_t max_saved_places = 100000;
    static constexpr std::uint32_t max_saved_states = 1000;
    static constexpr std::uint8_t save_version = 2;

    Creatures(WorldObjects& objects, WorldMap& map, WorldMotion& motion, WorldProcesses& processes,
              WorldFeatures& features, WorldSave& world_save, WorldTalk& talk);
    Creatures(const Creatures&) = delete;
    Creatures& operator=(const Creatures&) = delete;

    // ---- Data (creature_data.cpp) ----
    // Reads folder + "/creatures.json" and parses it; remembers the folder for the "after" conditions.
    // False with "<folder>/creatures.json not found" when it cannot be opened (nothing changes).
    bool load(const std::string& folder, std::string& error);
    // Replaces the kinds and tables by the text's. False with "creatures.json: not valid JSON" for
    // text that is no JSON object (nothing changes), or with "creatures.json: " and the reason for
    // any other fault (the kinds are then empty).
    bool parse(std::string_view text, std::string& error);
    // Makes every kind's body fight with the kind's statistics and gives levelling its entry.
    void register_kinds();
    // The index of the first kind with the id; -1 for none.
    std::int32_t kind_index(std::string_view id) const;
    // The kind of the actor's state; null when it has none or its kind index is out of range.
    const CreatureKind* kind_of(std::uint16_t actor) const;
    bool has_state(std::uint16_t actor) const override { return states.count(actor) != 0; }
    bool any_state() const override { return !states.empty(); }
    const CreatureRecord* record(std::uint16_t shape) const override;
    // Appends a line to the event log, dropping the oldest beyond `max_event_lines`.
    void log_event(std::string line);

    // ---- Spawning and the per-step driver (creature_spawn.cpp) ----
    void tick() override;
    // A new creature of the kind at the point; its actor id, 0 when none could be made.
    std::uint16_t spawn(std::int32_t kind, std::int32_t x, std::int32_t y, std::int32_t z);
    // Spawns at the place and marks it used; 0 when nothing was made.
    std::uint16_t spawn_at_place(std::int32_t kind, std::int32_t place);
    // Spawns every place due now on the Avatar's map.
    void spawn_places();

    // ---- Names, looks and drawing (creature_looks.cpp) ----
    std::string display_name(std::uint16_t actor) const override;
    bool look(std::uint16_t actor) override;
    bool draw_tint(std::uint16_t actor, CreatureDrawOverride& out) override;
    // The spec the state's mode draws with.
    const CreatureDrawSpec& draw_spec_for(const CreatureState& state, const CreatureKind& kind) const;
    // Fills the dark table from the game palette.
    void build_dark_table();
    // Now and then a particle sprite around the creature.
    void particle_burst(const CreatureState& state, const Actor& actor, const CreatureKind& kind);

    // ---- Movement and behaviour (creature_moves.cpp) ----
    // The horizontal gap between two items' footprints; 0 when they overlap.
    std::int32_t box_distance(std::uint16_t a, std::uint16_t b) const;
    // Equipment slots 1 to 5 of the actor that hold metal armour.
    std::int32_t metal_worn(std::uint16_t actor) const;
    // Whether the kind's body can stand at (x, y) near z; the height in `out_z`.
    bool find_footing(const CreatureKind& kind, std::int32_t x, std::int32_t y, std::int32_t z,
                      std::uint16_t actor, std::int32_t& out_z) const;
    // Moves up to `max_distance` in steps of at most 8 toward the point, staying on the leash and on
    // footing the kind may use; true when it moved at all.
    bool step_toward(std::uint16_t actor, const CreatureKind& kind, std::int32_t tx, std::int32_t ty,
                     std::int32_t max_distance, std::int32_t stop_distance);
    std::uint16_t pick_target(std::uint16_t actor, const CreatureKind& kind, std::int32_t range) const;
    // One real-time world step of a living creature.
    void step_creature(CreatureState& state, Actor& actor, const CreatureKind& kind);
    bool take_turn(std::uint16_t actor) override;
    void lose_interest(CreatureState& state, const CreatureKind& kind);
    bool is_submerged(std::uint16_t actor) const override;
    bool is_peaceful(std::uint16_t actor) const override;
    std::int32_t phase_length(CreatureMode mode, const CreatureKind& kind) const;

    // ---- Attacks and hits (creature_hits.cpp) ----
    void strike(std::uint16_t attacker, std::uint16_t target);
    bool is_shielded(std::uint16_t target) const;
    std::vector<std::string> hit_tags(std::uint16_t target, std::uint16_t attacker, std::uint16_t damage_type,
                                      bool weapon) const;
    std::int32_t on_hit(std::uint16_t target, std::uint16_t attacker, std::int32_t damage,
                        std::uint16_t damage_type, bool weapon) override;
    void say(CreatureState& state, const std::string& text);
    void on_bait(std::uint16_t target, std::uint16_t hitter) override;

    // ---- Saved state and the option row (creature_save.cpp) ----
    bool has_saved_state() const override { return !states.empty() || !spawned.empty(); }
    void save(SaveWriter& out) const override;
    bool load_state(SaveReader& in) override;
    void reset() override;
    // Appends the "New creatures:" row to the option registry, once per process.
    static void register_options();

    std::vector<CreatureKind> kinds;
    std::map<std::string, std::vector<std::string>> spell_tags;
    std::set<std::int32_t> magic_weapons;
    std::vector<std::pair<std::int32_t, std::int32_t>> metal_armour;  // (shape, frame); frame -1 any
    std::map<std::uint16_t, CreatureState> states;
    std::set<std::string> spawned;  // "<kind id>:<place index>"
    WorldObjects& objects;
    WorldMap& map;
    WorldMotion& motion;
    WorldProcesses& processes;
    WorldFeatures& features;
    // The world's save role; `save` is taken by the section writer.
    WorldSave& world_save;
    WorldTalk& talk;
    std::vector<std::uint8_t> dark_table;  // empty until built
    RemapTable dark_remap{};               // the same table in the painter's form
    std::uint16_t last_map = 0xFFFF;
    std::deque<std::string> event_log;
    // Makes the critical path the "after" conditions read; the game installs the story's. None: every
    // step is unknown.
    std::function<std::unique_ptr<CritPathHooks>()> make_crit_path;

    // The folder creatures.json was last opened in (empty until then), for the whole process.
    static std::string& data_folder();

private:
    Actor* actor(std::uint16_t id) const;
    const CreatureKind* kind_at(std::int32_t index) const;
    bool fight_running() const;
    // A blow of the kind's attack or lash landing on the target.
    struct Blow {
        const CreatureKind* kind = nullptr;
        bool lash = false;
        std::string name;
        std::uint16_t attacker = 0;
        std::int32_t direction = 0;
        std::uint16_t damage_type = 0;
    };
    void deliver(const Blow& blow, std::uint16_t target, std::int64_t damage);
    void start_rising(CreatureState& state, const CreatureKind& kind);
    void push(std::uint32_t channel, std::int32_t kind, std::string text, std::uint16_t item);
    // The message feed's name of an object, without article.
    std::string display_name_of(std::uint16_t id) const;
};

// The World's Creatures, or null.
Creatures* creatures_of(WorldFeatures& world);
const Creatures* creatures_of(const WorldFeatures& world);

}  // namespace vr
