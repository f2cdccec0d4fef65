#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "growth/companion_magic.h"
#include "growth/level_data.h"
#include "growth/stat_growth.h"
#include "world/growth_hooks.h"
#include "world/world_roles.h"

namespace vr {

class Actor;
class CritPath;
class LevelPromptGump;

// A short text shown above a character for a while ("Level up" and the like). A character has at
// most one: a new note for it replaces the old one.
struct FloatNote {
    std::uint16_t actor = 0;
    std::string text;
    std::int32_t ticks = 0;  // world steps it stays
};

// The level of one character.
struct LevelRecord {
    std::int32_t level = 1;  // 1 to 8
    std::int32_t xp = 0;
    // The character's stats are its own (an adopted game, a companion met while levelling was off)
    // and levels do not raise them.
    bool stats_kept = false;
};

// Character levels: the Avatar and the companions earn XP from kills and from story steps that
// become done, rise through levels 1 to 8 with stat gains, and the Avatar spends a stat point per
// level in the level-up prompt. Monsters carry levels of their own from monster_levels.json.
// `enabled` is the option for this run; `started` says levelling is active in the current game and
// is saved with it.
class Leveling : public LevelingHooks {
public:
    Leveling* implementation() override { return this; }
    static constexpr std::int32_t max_level = 8;
    static constexpr std::uint16_t kill_paid_bit = 0x100;  // in the extended flags
    static constexpr std::int32_t max_saved_records = 512;
    static constexpr std::int32_t max_saved_steps = 4096;

    Leveling(WorldObjects& objects, WorldMap& map, WorldProcesses& processes, WorldFeatures& features,
             WorldSave& world_save, WorldTalk& talk, WorldScreen& screen, WorldSettings& settings);
    ~Leveling() override;
    Leveling(const Leveling&) = delete;
    Leveling& operator=(const Leveling&) = delete;

    // XP needed for a level (0 below level 2); the highest level the XP reaches.
    static std::int32_t threshold(std::int32_t level);
    static std::int32_t level_from_xp(std::int32_t xp);

    // ---- The game (leveling.cpp) ----
    // Appends the "Leveling:" row to the registry, once per process.
    static void register_options();
    // Switching off closes the open level-up prompt.
    void set_enabled(bool on);
    // A new game: forgets the last one and, while enabled, starts levelling at level 1.
    void start() override;
    // Forgets the current game's levels; the option, the data and the story path stay.
    void clear() override;
    std::int32_t level_of(std::uint16_t id) const;
    std::int32_t xp_of(std::uint16_t id) const;
    // A character without a record counts as one with its own levelled stats.
    bool levelled_stats(std::uint16_t id) const override;
    // XP for one character, with every level-up it reaches.
    void add_actor_xp(std::uint16_t id, std::int32_t amount);
    // The same amount to the Avatar and to every companion following it.
    void add_xp(std::int32_t amount);
    void level_up(std::uint16_t id);
    // Adds to the stats (each held to the 16-bit range); hit points and mana follow a rise of
    // their maxima.
    void add_stat(Actor& actor, std::int32_t str, std::int32_t dex, std::int32_t intel);
    bool spend_point(std::int32_t stat) override;
    void on_kill(std::uint16_t victim, std::uint16_t killer) override;
    std::int32_t monster_xp_on_map(std::uint16_t shape, std::uint32_t map) const override;
    void award_kill_xp(std::int32_t victim_level, std::int32_t kill_xp, std::uint16_t earner);
    // An amount scaled down by how far the lower level lies below the higher; at least 1.
    std::int32_t level_scaled(std::int32_t amount, std::int32_t lower, std::int32_t higher) const;
    void pay_quest_steps();
    void on_companion_spawned(std::uint16_t id) override;
    void on_companion_joined(std::uint16_t id) override;
    // Shows a text above a character for 60 world steps, replacing its note.
    void float_note(std::uint16_t id, const std::string& text);
    // Nothing around the Avatar asks for attention (no fight, no conversation, no stasis).
    bool is_calm() const override;
    void tick() override;
    CompanionMagicHooks* companion_magic() const override;

    // ---- Level data (level_data.cpp) ----
    // Reads monster_levels.json and quest_xp.json of the folder, then the optional files of the
    // neighbouring features, each on its own: a missing or bad file is logged ("leveling: ...") and
    // the others are still read. False when one of the first two was missing or bad, with the first
    // such reason in `error`.
    bool load_data(const std::string& folder, std::string& error);
    bool parse_monster_levels(const std::string& text, std::string& error);
    bool parse_quest_xp(const std::string& text, std::string& error);
    // Reads the critical path once; true when it has steps.
    bool load_story_steps();
    // A monster's level: 0 for a companion or a shape without an entry.
    std::int32_t monster_level(const Actor& actor) const;
    std::string name_prefix(const Actor& actor) const;
    std::string monster_name_prefix(std::uint16_t id) const override;
    void put_monster(std::uint16_t shape, const AddedMonster& entry) override;
    bool has_monster(std::uint16_t shape) const override { return monsters.count(shape) != 0; }
    bool monsters_empty() const override { return monsters.empty(); }
    // The stat block of a levelled monster, when it has one with ranges.
    std::optional<LevelVariant> monster_variant(std::uint16_t id) const;
    std::optional<MonsterStats> monster_stats(std::uint16_t id) const override;
    void scale_monster(Actor& actor, std::int32_t level);
    void scale_summon(std::uint16_t monster, std::uint16_t caster) override;
    void on_actor_created(std::uint16_t id) override;
    void reroll_stats(std::uint16_t id) override;

    // ---- The save section (level_save.cpp) ----
    void save(SaveWriter& out) const override;
    bool load_state(SaveReader& in) override;

    // ---- The level-up prompt (level_prompt_gump.cpp) ----
    // Opens the prompt in a calm moment while points wait, closes it otherwise; the open one.
    LevelPromptGump* open_prompt();
    // The first open prompt; null for none.
    LevelPromptGump* find_prompt() const;
    void close_prompt();

    // ---- Story levels and level setting (story_levels.cpp) ----
    // The level the story so far is worth, 1 to 8.
    std::int32_t story_level();
    // Brings a game begun without levelling into it, at the story's level, stats kept.
    void adopt_old_save();
    // Starts levelling afresh with the Avatar at the level and XP.
    void level_for_story(std::int32_t level, std::int32_t xp);
    // Sets a character's level and XP (negative: the level's threshold); with `rebuild` the stats
    // are those of the level, else they move by the levels gained or lost.
    void set_level(std::uint16_t id, std::int32_t level, bool rebuild, std::int32_t xp);
    // The stats a level is worth for the Avatar or a companion; false for anyone else.
    bool stats_for_level(std::uint16_t id, std::int32_t level, std::int32_t& str, std::int32_t& dex,
                         std::int32_t& intel) const;

    // ---- Stat effects in play (stat_effects.cpp) ----
    std::uint16_t chest_trap_item(std::uint16_t entry_class, std::uint16_t entry_offset,
                                  std::span<const std::uint8_t> stack) const override;
    std::int32_t effective_strength(std::uint16_t id, std::int32_t strength) const override;
    // The strength a heavy weapon of that shape needs; 0 for any other shape.
    static std::int32_t heavy_weapon_need(std::uint32_t shape);
    // How far the Avatar's or a companion's strength falls short of its wielded weapon's need.
    std::int32_t heavy_weapon_shortfall(std::uint16_t id) const;
    std::int32_t heavy_weapon_attack(std::uint16_t id, std::int32_t attack) const override;
    std::int32_t heavy_weapon_delay(std::uint16_t id) const override;
    void warn_heavy_weapon(std::uint16_t actor, std::uint16_t item) override;
    std::int32_t attack_speed_percent(std::uint16_t id, std::uint32_t action, bool attack) const override;
    // The chance in thousandths that a defender with this dexterity dodges a blow.
    static std::int32_t dodge_chance(std::int32_t dex);
    // The dodge roll of a defender hit by a blow; true when it dodges.
    bool roll_critical(std::uint16_t defender) override;
    std::int32_t turn_move_bonus(std::uint16_t id) const override;
    // Looks for traps in the chests around the Avatar and lets its dexterity disarm them.
    void spot_traps();

    // ---- Stat growth's services for the conversations ----
    bool on_growth_item_event(std::uint16_t id, std::uint32_t event) override {
        return growth.on_item_event(id, event == 1);
    }
    std::int32_t obsidian(std::uint16_t id) const override { return growth.obsidian(id); }
    bool pay(std::uint16_t id, std::int32_t amount) override { return growth.pay(id, amount); }
    bool pay_own(std::uint16_t id, std::int32_t amount) override { return growth.pay_own(id, amount); }
    void trainer_action(std::uint16_t npc, std::string_view action, DialogTopicSet& out) override {
        out = growth.trainer_action(npc, action);
    }

    std::string data_folder;
    std::map<std::uint32_t, MonsterLevel> monsters;
    std::map<std::string, std::int32_t> quest_xp;
    struct OldSaveLevel {
        std::string step;
        std::int32_t level = 1;
    };
    std::vector<OldSaveLevel> old_save_levels;
    std::vector<std::int32_t> level_difference_percent{100, 100, 50, 25, 10};
    std::int32_t pending_points = 0;
    std::map<std::uint16_t, LevelRecord> records;
    std::set<std::string> paid_steps;
    std::set<std::uint16_t> searched_chests;
    std::uint16_t searched_map = 0xFFFF;
    // The notes over characters; the virtues hold their own notices back while one hangs over the
    // Avatar.
    std::vector<FloatNote> float_notes;
    StatGrowth growth;
    // The companions' spell locks and reagents; `companion_magic_on` is its switch, and it is in
    // force only while levelling is active and its data loaded.
    std::unique_ptr<CompanionMagic> magic;
    bool companion_magic_on = true;
    WorldObjects& objects;
    WorldMap& map;
    WorldProcesses& processes;
    WorldFeatures& features;
    // The world's save role; `save` is taken by the section writer.
    WorldSave& world_save;
    WorldTalk& talk;
    WorldScreen& screen;
    WorldSettings& settings;
    std::unique_ptr<CritPath> story_path;
    bool story_loaded = false;
    std::int32_t next_quest_check = 0;
    std::int32_t next_calm_check = 0;
    bool calm = false;

private:
    Actor* actor(std::uint16_t id) const;
    std::int32_t now() const;
    LevelRecord& record(std::uint16_t id) { return records[id]; }
    // Adds to the stats and lets hit points and mana follow a rise of their maxima.
    void grow(Actor& actor, std::int32_t str, std::int32_t dex, std::int32_t intel, std::int32_t points);
    void play_level_sound(std::uint16_t id);
    // The companions that share XP, in join order: following, not hidden, alive. A copy, so that
    // level-ups may change the party while it is walked.
    std::vector<std::uint16_t> earning_companions() const;
};

// The World's Leveling, or null.
Leveling* leveling_of(WorldFeatures& world);

// Switches levelling on or off and stores the choice under `leveling`, saving the settings file
// when the store has a path.
void store_leveling_option(Leveling& leveling, bool on);

}  // namespace vr
