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

#include "party/companion_def.h"
#include "party/party_member.h"
#include "world/crit_path_hooks.h"
#include "world/party_hooks.h"

namespace vr {

class Actor;
class World;

// An item of equipment as the companions' equipment rules know it.
struct EquipmentRule {
    std::string name;   // display name; may be empty
    std::string grade;  // may be empty
};

// The Avatar's recruitable companions: their definitions from companions.json, their live records
// in the current game, who is in the party, and the world's questions about allies, passing,
// events, hits, thefts and equipment. Lookups take actor ids; ids outside 1 to 255 never name a
// companion. Homes, spawning, following, talk and banter come later; here no companion actor is
// created.
class Party : public PartyHooks {
public:
    explicit Party(World& world) : world(world) {}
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
    // The most hit points and mana the actor can have (companions by their stats, others by theirs).
    std::int32_t max_hp(std::uint16_t actor) const;
    std::int32_t max_mana(std::uint16_t actor) const;
    // The Avatar's name, a companion's name, else empty.
    std::string display_name(std::uint16_t actor) const;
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

    // ---- Switching the feature (party_options.cpp) ----
    // Appends the "Companions:" and "Party Bar:" rows to the registry, once per process.
    static void register_options();
    // Loads companions.json (`path` empty: none was found), then takes the switches from the
    // command line (`companions_option` 0 or 1; -1 for none) or the settings, without hiding or
    // restoring anyone.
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
    // now; false with the reason.
    bool can_cast(std::int32_t member, std::int32_t spell, std::uint16_t target, std::string& reason) const;
    // Casts it; false when it failed to start.
    bool cast_spell(std::int32_t member, std::int32_t spell, std::uint16_t target);

    // ---- Talk conditions (talk_topic.cpp, topic_conditions.cpp) ----
    // Reads one condition object; anything but an object is a condition that always holds. Throws
    // the JSON library's error for a key of the wrong type.
    static TopicCondition topic_condition(const nlohmann::json& value);
    // Whether the condition holds for the companion with that index now.
    bool topic_available(std::int32_t index, const TopicCondition& when);

    // ---- Equipment rules (equipment_rules.cpp) ----
    // Reads <data folder>/items/equipment.json on the first call of the run.
    void load_equipment_rules() const;
    std::string equipment_name(std::uint32_t shape, std::uint32_t frame) const;
    bool has_gear_for_slot(std::uint16_t actor, std::int32_t slot) const;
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
    std::vector<std::array<std::uint8_t, 256>> world_recolours, paperdoll_recolours;
    // Equipment rules, read on first need (from const questions too, hence mutable).
    mutable bool rules_loaded = false;
    mutable std::map<std::uint32_t, EquipmentRule> item_rules;  // by shape * 256 + frame
    mutable std::map<std::string, std::vector<std::string>> armour_grades, weapon_grades;
    World& world;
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
    // The companion with that index says a line of the trigger's barks, when it has any.
    void bark(std::int32_t index, const std::string& trigger);
    // Replaces the records by fresh ones, one per definition, and empties the join order.
    void fresh_records();
    bool read_equipment_file(const std::string& path) const;
};

// The World's Party, or null when it has none.
Party* party_of(World& world);

}  // namespace vr
