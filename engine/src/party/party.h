#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gamedata/shape.h"
#include "gamedata/surface8.h"
#include "party/banter.h"
#include "party/companion_def.h"
#include "party/companion_talk.h"
#include "party/party_member.h"
#include "world/crit_path_hooks.h"
#include "world/party_hooks.h"
#include "world/world_roles.h"

namespace vr {

class Actor;
class SaveReader;
class SaveWriter;

// Where a companion belongs: a map, a point and the direction it faces.
struct HomeSpot {
    std::int32_t map = 3, x = 0, y = 0, z = 0, dir = 0;
};

// A point in the world.
struct SpotPoint {
    std::int32_t x = 0, y = 0, z = 0;
};

// An item of equipment as the companions' equipment rules know it.
struct EquipmentRule {
    std::string name;   // display name; may be empty
    std::string grade;  // may be empty
};

// The Avatar's recruitable companions: their definitions from companions.json, their live records
// in the current game, who is in the party, and the world's questions about allies, passing,
// events, hits, thefts and equipment; their homes, their following, their talk and their voices.
// Lookups take actor ids; ids outside 1 to 255 never name a companion.
class Party : public PartyHooks {
public:
    Party* implementation() override { return this; }
    // companions.json may define no more: the save image's reader takes at most this many records.
    static constexpr std::size_t max_companions = 64;
    // The most companions in the party at once.
    static constexpr std::size_t max_joined = 6;

    // Takes the roles it uses out of the world's roles.
    explicit Party(const WorldRoles& world);
    Party(const Party&) = delete;
    Party& operator=(const Party&) = delete;

    // ---- Lookups (party.cpp) ----
    // The index of the first record (not absent) whose actor is the id; -1 when none.
    std::int32_t member_index(std::uint16_t actor) const;
    bool is_companion(std::uint16_t actor) const { return member_index(actor) >= 0; }
    // The position of a companion index in the join order, if it has joined.
    std::optional<std::size_t> find_joined(std::int32_t index) const;
    // True for the Avatar (1) and companions in the party.
    bool in_party(std::uint16_t id) const override;
    // True while the feature is on for a companion that was never in the party.
    bool is_unrecruited(std::uint16_t id) const override;
    std::uint16_t member_actor(std::int32_t index) const override;
    std::vector<std::uint16_t> active_members() const override;
    std::vector<std::uint16_t> summoned_allies() const override;
    std::vector<std::string> spell_ids_named(std::string_view name) const override;
    // The most hit points and mana the actor can have (companions by their stats, others by theirs).
    std::int32_t max_hp(std::uint16_t actor) const;
    std::int32_t max_mana(std::uint16_t actor) const;
    // The Avatar's name, a companion's name, else empty.
    std::string display_name(std::uint16_t actor) const override;
    // One line on the companion with that index for the debug tools.
    std::string status_text(std::int32_t index) const;
    // Whether the critical-path step is done now; reads the path's files on the first call and
    // evaluates it at most once per tick.
    bool step_done(std::string_view step_id);

    // ---- The world's questions (party.cpp, party_events.cpp) ----
    // Both are on the party's side: the Avatar, companions in any state, summoned allies.
    bool are_allies(std::uint16_t a, std::uint16_t b) const override;
    bool pass_through(std::uint16_t mover, std::uint16_t other) const override;
    // Every usecode event of a companion: look shows its name, use starts a talk; always handled.
    bool on_actor_event(std::uint16_t actor, std::uint32_t event) override;
    bool on_actor_hit(std::uint16_t victim, std::uint16_t attacker, std::int32_t damage) override;
    void on_theft_seen(std::uint16_t item) override;
    std::uint16_t nearer_target(std::uint16_t attacker, std::uint16_t current) override;
    void on_map_change(std::uint32_t new_map) override;
    void end_talk() override;
    void pre_tick() override;
    void tick() override;
    // Fresh records for a new game or before a load; tables, switches and caches stay.
    void reset() override;

    // ---- Save sections (party_save.cpp) ----
    // "PRTY" and "PRT2": every record not absent, by companion name, the join order by name, the
    // missiles, the allies and the party-wide values, then each record's queued blow.
    void save(SaveWriter& out) const override;
    // Resets, then reads both sections; records of names no longer defined are logged and dropped.
    // False on a cut or damaged section (a count above its cap included).
    bool load(SaveReader& in) override;
    // The first definition of that name; -1 when none.
    std::int32_t definition_named(const std::string& name) const;

    // ---- Colours (recolour.cpp) ----
    // Makes both remap lists from the definitions' rules, unless they are already made.
    void build_recolours();
    // The companion's world remap; null for a non-companion or before the remaps are made.
    const RemapTable* world_recolour(std::uint16_t actor) const;
    // The companion's paperdoll remap, made on first need; null for a non-companion.
    const RemapTable* paperdoll_recolour(std::uint16_t actor);
    // The paperdoll remap while the feature is on; null while it is off.
    const RemapTable* paperdoll_remap(std::uint16_t actor) override {
        return enabled ? paperdoll_recolour(actor) : nullptr;
    }

    // ---- Homes and spawning (party_homes.cpp) ----
    // Where the companion lives: its home, or the beach of map 3 when the home map differs in this
    // copy or (unless forced) in debug mode; none when map 3 differs too.
    std::optional<HomeSpot> home_of(std::int32_t index, bool force);
    // Creates the companion's actor with its backpack and items at the point and registers it.
    bool spawn_companion(std::int32_t index, std::int32_t x, std::int32_t y, std::int32_t z, std::uint32_t map);
    // Creates every companion not created yet, each at its spot; true when any was created.
    bool spawn_companions();
    // A free standing place for the actor's shape (shape 1 for no actor) in rings around the point,
    // inner to outer radius; with `prefer_off_screen` a place out of view wins.
    std::optional<SpotPoint> formation_spot(std::int32_t x, std::int32_t y, std::int32_t z, std::uint16_t actor,
                                            std::int32_t inner, std::int32_t outer, bool prefer_off_screen) const;
    // Whether the point lies in the game view widened by the margin.
    bool on_screen(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t margin) const;
    // Puts the companion at the spot (near it on the current map) and makes it its home; state 1.
    void move_home(std::int32_t index, const HomeSpot& spot);
    void return_strays_home();
    void revive_at_home();
    // Debug tools: sends every companion home (a count), gathers every companion around the Avatar.
    std::int32_t send_home();
    void spawn_all_here();
    // Gives the companion's actor its definition's shape when that changed, standing or lying dead.
    void refresh_shape(std::int32_t index);

    // ---- Placement and following (party_movement.cpp) ----
    bool is_busy(std::uint16_t actor) const;
    bool avatar_in_combat() const;
    // The companion's slot: its place in the join order, else after the last; at most 5.
    std::int32_t slot_of(std::int32_t index) const;
    // The point of a formation slot behind the Avatar; the origin without an Avatar.
    SpotPoint formation_point(std::int32_t slot) const;
    bool avatar_on_safe_ground() const;
    // Whether a walk on the ground from (x0, y0) at z0 to (x1, y1) ends within 16 of `target_z`
    // without a drop, a gap or unsafe ground.
    bool walkable_line(std::int32_t x0, std::int32_t y0, std::int32_t z0, std::int32_t x1, std::int32_t y1,
                       std::int32_t target_z, std::uint16_t ignore) const;
    std::optional<SpotPoint> find_spot(std::uint16_t actor, std::int32_t x, std::int32_t y, std::int32_t z,
                                       std::int32_t first_radius, std::int32_t last_radius, bool prefer_out_of_view,
                                       const std::vector<SpotPoint>& taken) const;
    enum class View { any, prefer_out_of_view };
    enum class Fallback { none, allowed };
    enum class Effect { none, shown };
    bool place_near(std::int32_t index, View view, Fallback fallback, Effect effect);
    bool regroup(std::int32_t index);
    bool step_toward(std::int32_t index, std::int32_t tx, std::int32_t ty, bool run);
    void follow_step(std::int32_t index);

    // ---- Behaviour step (party_behaviour.cpp) ----
    void combat_step(std::int32_t index);
    void parted_step(std::int32_t index);

    // ---- Fight decisions (party_fight.cpp) ----
    // True when the companion acted or is still in its pause after acting; false when it has no foe.
    bool fight_step(std::int32_t index);
    // The actor the companion should fight; 0 for none.
    std::uint16_t choose_foe(std::int32_t index) const;
    bool is_valid_foe(std::int32_t index, std::uint16_t candidate) const;
    // Both actors on one map, their footprints at most `distance` apart in x and y, and their heights
    // overlapping with 8 to spare.
    bool within_reach(std::uint16_t a, std::uint16_t b, std::int32_t distance) const;
    // Whether the attacker's attack action, aimed at the target, first hits the target.
    bool attack_would_hit(std::uint16_t attacker, std::uint16_t target) const;
    bool attack_has_hit_frames(std::uint32_t shape) const;
    // A point of mana every 150 world steps and about a hit point every 300, outside combat mode.
    void regenerate(std::int32_t index);
    // Heals the most hurt party member below half health; true when a spell was cast.
    bool heal_step(std::int32_t index, const Actor& me);
    // Casts one of the usable combat spells at the foe, or backs off or closes in for it; true when
    // something started.
    bool cast_step(std::int32_t index, const Actor& me, const Actor& foe, std::int32_t dist);

    // ---- Membership and voices (party_membership.cpp) ----
    bool join(std::int32_t index);
    void wait(std::int32_t index);
    void follow(std::int32_t index);
    void part(std::int32_t index);
    // The lines of a bark key ("map:N" looks in the area barks first); null when none.
    const std::vector<std::string>* bark_lines(std::int32_t index, const std::string& key) const;
    void bark(std::int32_t index, const std::string& key, bool forced);
    // Fills "{avatar}" and "{name:id}"; at most `max_replacements` placeholders are filled.
    std::string expand_text(std::string text) const;
    static constexpr int max_replacements = 32;
    void idle_step();

    // ---- Talk (party_talk.cpp) ----
    void start_talk(std::int32_t index);
    void talk_step();
    std::vector<const TalkTopic*> available_topics(std::int32_t index);
    void build_topic_menu();
    void ask_topic(const TalkTopic& topic);
    void do_action(std::int32_t index, const std::string& action);
    // "cast:" from the talk: the companion casts the spell on the one who needs it most (or raises
    // the nearest fallen companion), or says why it cannot.
    void cast_from_talk(std::int32_t index, const std::string& spell_id);
    // The dead companion nearest the caster (Manhattan, below 640) on its map that the spell may
    // raise; 0 when none.
    std::uint16_t raise_target(std::int32_t index, const CompanionSpell& spell) const;
    // Of the Avatar and the joined companions, the one with the lowest health in percent (for a cure
    // the poisoned count 100 lower); 0 when everyone is above 99 percent and it is no cure.
    std::uint16_t heal_target_scan(bool cure) const;
    void reply(std::int32_t index, const std::string& key);
    void open_inventory(std::int32_t index);
    void arrange_inventory();

    // ---- Steps of features still to come (party_tick.cpp): each does nothing yet ----
    // ---- Banter (banter*.cpp) ----
    void banter_step() { banter.tick(); }
    // Whether companions are in the middle of a banter exchange.
    bool banter_running() const { return banter.running(); }
    bool banter_has_state() const override { return banter.has_state(); }
    void save_banter(SaveWriter& out) const override { banter.save(out); }
    bool load_banter(SaveReader& in) override { return banter.load_state(in); }

    // ---- The party bar (party_bar.cpp) ----
    // The Avatar (1), then the actor of each joined companion in join order.
    std::vector<std::uint16_t> bar_actors() const;
    // The same into `out`, for the bar's steps and pictures every frame.
    void bar_actors(std::vector<std::uint16_t>& out) const;
    // The feature and the bar are on, the companions are out, someone joined and the side panel is
    // hidden.
    bool bar_visible() const;
    // Opens or closes the bar window to match `bar_visible`; never while a modal window is open.
    void sync_party_bar();
    // Opens the paperdoll of the member in that cell (and a companion's backpack too).
    void bar_click(std::int32_t cell);

    // ---- Pictures (party_pictures.cpp) ----
    // The PNG picture of that name in the data folder, in game colours; null when it is missing, is
    // no PNG or names a place outside the folder (each logged once).
    const ShapeFrame* picture(const std::string& name);
    // The picture the companion's paperdoll window draws in place of its background; null for no
    // companion or one without pictures.
    const ShapeFrame* paperdoll_picture(std::uint16_t actor);
    const ShapeFrame* paperdoll_picture_for(std::uint16_t actor) override {
        return enabled ? paperdoll_picture(actor) : nullptr;
    }
    // Whether the companion's paperdoll picture is the wide one with a framed portrait.
    bool has_paperdoll(std::uint16_t actor);
    bool has_paperdoll_for(std::uint16_t actor) override { return enabled && has_paperdoll(actor); }
    // The head picture laid on the companion's paperdoll picture, and where it lies.
    const ShapeFrame* portrait(std::uint16_t actor, std::int32_t& x, std::int32_t& y);
    // The companion's portrait, as the party bar and the side panel show it.
    const ShapeFrame* sheet_portrait(std::uint16_t actor);

    // ---- Switching the feature (party_options.cpp) ----
    // Appends the "Companions:" and "Party Bar:" rows to the registry, once per process.
    static void register_options();
    // Loads companions.json (`path` empty: none was found, which the caller reports), then takes the
    // switches from the command line (`companions_option` 0 or 1; -1 for none) or the settings,
    // without hiding or restoring anyone.
    void start_up(const std::string& path, std::int32_t companions_option);
    void set_enabled(bool on);
    void hide_companions();
    void restore_companions();
    void set_debug_mode(bool on);

    // ---- Companion definitions (companions_file.cpp) ----
    // Reads the file and parses it; remembers its folder. False with a message in `error`.
    bool load_companions(const std::string& path, std::string& error);
    // Builds both tables from the file's text. Text that is not JSON changes nothing; a file that
    // fails later leaves no definitions and no records.
    bool parse_companions(const std::string& text, std::string& error);
    std::int32_t companion_index(std::string_view id) const;
    std::int32_t spell_index(std::string_view id) const;
    const CompanionSpell* find_spell(std::string_view id) const;

    // ---- Companion casting (party_casting.cpp) ----
    // Whether the member (a companion index) may cast the spell (an index of `spells`) at the target
    // (0 for none) now; false with the reason.
    bool can_cast(std::int32_t member, std::int32_t spell, std::uint16_t target, std::string& reason) const;
    // Casts it at the target object, paying its cost; false only when the cast is refused (a bad
    // index, a dead or missing caster, a missing target, too little mana), and then nothing is spent.
    bool cast_spell(std::int32_t member, std::int32_t spell, std::uint16_t target);
    // Whether the companion's definition lists the spell.
    bool knows_spell(std::int32_t index, std::string_view spell_id) const;
    // Levelling's rules are in force for this game.
    bool levelling_active() const;
    // The say of companion magic in a cast while levelling is active (unlocks, reagents, uses kept
    // back): false with the reason when it forbids the cast now.
    bool magic_permits(std::int32_t member, std::int32_t spell, std::uint16_t target, std::string& reason) const;
    // Takes the cast's cost from the caster; false, with nothing taken, when the cast may not be paid.
    bool pay_for_cast(std::int32_t member, const CompanionSpell& spell, Actor& caster);
    // One world step of the bolts of lightning and of the spells in flight; those that arrive land.
    void timed_effects();

    // ---- Spell effects (party_spell_effects.cpp) ----
    // Applies the spell at once at the point, for the caster (0 for none) and the target object.
    void spell_effect(std::int32_t spell, std::uint16_t caster, std::uint16_t target, std::int32_t x, std::int32_t y,
                      std::int32_t z);
    // One hit of the spell on the target: none on the caster, its allies or anyone not alive.
    void spell_damage(const CompanionSpell& spell, std::uint16_t caster, std::uint16_t target, std::int32_t roll,
                      std::int32_t direction);
    // Heals up to the patient's maximum and tells the message feed what was gained.
    void heal_actor(std::uint16_t healer, std::uint16_t patient, std::int32_t amount, const CompanionSpell& spell);
    // Brings a dead companion back with that percentage of its hit points; it rejoins when it was in
    // the party and there is room. False when it is not a dead companion.
    bool revive(std::int32_t index, std::int32_t percent);
    // One world step of the summoned allies: they fight beside the companions and vanish when their
    // time is up, soon after they fall.
    void summon_expiry();
    // A roll between the spell's damage bounds.
    std::int32_t damage_roll(const CompanionSpell& spell);
    // A value scaled by the caster's intelligence while levelling is active.
    std::int32_t caster_scaled(std::int32_t value, std::uint16_t caster) const;
    // Calls an ally of the Avatar's side near the caster; undone when it finds no room.
    void summon(const CompanionSpell& spell, std::uint16_t caster, std::uint16_t target);

    // ---- Fallen companions, locks and theft (party_fallen.cpp, party_thievery.cpp) ----
    // Notices companions that died since the last step, clears a gone victim and a gone foe.
    void check_deaths();
    // A companion picks the lock of a door; the outcome is "nothing", "not_a_lock", "not_locked",
    // "too_far", "picked" or "failed". True when it was picked.
    bool pick_lock(std::int32_t index, std::uint16_t object, std::string& outcome);
    // A companion steals from a person; the outcome is "no_victim", "dead", "too_far", "stolen",
    // "stolen_seen" or "caught". True when something was stolen.
    bool steal(std::int32_t index, std::uint16_t victim, std::string& outcome);

    // ---- Companion magic's say on a cast (party_magic_gate.cpp) ----
    // While companion magic is in force: false with its reason for a spell locked or out of
    // reagents, and with "saving the last uses" when the companion keeps its last doses from this
    // target (0: no target). True when companion magic is not in force.
    bool magic_allows(std::int32_t member, std::string_view spell, std::uint16_t target, std::string& reason) const;
    // After a cast has started: takes the spell's dose; false when companion magic refuses the cast
    // now (locked or out of reagents), and then nothing is taken.
    bool magic_spend(std::int32_t member, std::string_view spell);
    // "ok", "low" or "out" for a companion of a reagent school while companion magic is in force;
    // empty otherwise.
    std::string reagent_state(std::int32_t member) const;

    // ---- Talk conditions (talk_topic.cpp, topic_conditions.cpp) ----
    // Reads one condition object; anything but an object is a condition that always holds. Throws
    // the JSON library's error for a key of the wrong type.
    static TopicCondition topic_condition(const nlohmann::json& value);
    // Whether the condition holds for the companion with that index now.
    bool topic_available(std::int32_t index, const TopicCondition& when);

    // ---- Equipment rules (equipment_rules.cpp) ----
    // Reads <data folder>/items/equipment.json on the first call of the run.
    void load_equipment_rules() const;
    std::string equipment_name(std::uint32_t shape, std::uint32_t frame) const override;
    bool has_gear_for_slot(std::uint16_t actor, std::int32_t slot) const override;
    std::string equip_refusal(std::uint16_t actor, std::uint16_t item) const override;

    std::vector<CompanionDef> definitions;
    std::vector<CompanionSpell> spells;
    std::string data_folder;  // of companions.json; readers use "data" while it is empty
    bool bar_enabled = true;
    std::vector<PartyMember> records;  // one per definition, same index
    std::vector<std::uint32_t> joined;  // companion indices in join order; at most six
    bool spawned = false;
    std::vector<SpellMissile> missiles;
    std::uint16_t party_foe = 0;
    std::vector<SummonedAlly> summoned;
    std::int32_t bar_focus = -1;
    bool bar_hidden = false;
    CompanionTalk talk;
    std::uint32_t idle_due = 0;
    std::uint16_t innocent_victim = 0;
    std::uint16_t layout_backpack = 0, layout_paperdoll = 0;
    std::int32_t layout_tries = 0;
    // Makes the critical path step_done reads; the game installs the story's. None: no steps.
    std::function<std::unique_ptr<CritPathHooks>()> make_crit_path;
    std::unique_ptr<CritPathHooks> crit_path;
    bool crit_path_tried = false;
    std::vector<bool> done_steps;
    std::int32_t done_tick = -1;
    std::vector<RemapTable> world_recolours, paperdoll_recolours;
    // Equipment rules, read on first need (from const questions too, hence mutable).
    mutable bool rules_loaded = false;
    mutable std::map<std::uint32_t, EquipmentRule> item_rules;  // by shape * 256 + frame
    mutable std::map<std::string, std::vector<std::string>> armour_grades, weapon_grades;
    WorldObjects& objects;
    WorldMap& world_map;
    WorldMotion& motion;
    WorldProcesses& processes;
    WorldFeatures& features;
    WorldSave& world_save;
    WorldTalk& world_talk;
    WorldScreen& screen;
    WorldSettings& settings;
    WorldUpkeep& upkeep;
    Banter banter{objects, world_map, processes, features, world_save, world_talk, *this};
    // Pictures by file name and composed paperdoll pictures by companion index (null: none); where
    // each head picture lies on its paperdoll picture.
    std::map<std::string, std::unique_ptr<ShapeFrame>> pictures;
    std::map<std::int32_t, std::unique_ptr<ShapeFrame>> paperdolls;
    std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>> head_places;
    std::uint32_t start_tick = 0;
    bool debug_mode = false;
    bool recheck_homes = false;
    std::uint32_t last_map = 0;

private:
    // The current world step: the kernel's frames halved.
    std::uint32_t now() const;
    // The actor under the id; null when the object table holds none.
    const Actor* find_actor(std::uint16_t id) const;
    // Whether the actor counts as a party member for the world: a joined companion, or listed.
    bool listed(std::uint16_t id) const;
    bool on_side(std::uint16_t id) const;
    // Keeps the world's list of members in step with `joined`.
    void sync_members();
    // The member's record and actor; null when the index is not valid or the actor is gone.
    Actor* member_actor_of(std::int32_t index) const;
    // Plays a sound of the companions' spells and skills at the item (0 for none), when the world
    // has sound and the number is a sound (0 or more).
    void play_sound_at(std::int32_t sound, std::uint16_t item);
    // Kills every process of the actor, ends its window and bark and takes it off the grid.
    void take_out(std::uint16_t actor);
    // Puts the actor down at the spot on the current map, standing and facing `dir`.
    void put_down(std::uint16_t actor, const SpotPoint& spot, std::int32_t dir);
    void standing_frame(Actor& a) const;
    // Replaces the records by fresh ones, one per definition, and empties the join order.
    void fresh_records();
    bool read_equipment_file(const std::string& path) const;
};

// The other map of a pair that counts as one place for the party (16 and 26, 24 and 25); any
// other map itself.
std::uint32_t paired_map(std::uint32_t map);

// The World's Party, or null when it has none.
Party* party_of(WorldFeatures& world);

}  // namespace vr
