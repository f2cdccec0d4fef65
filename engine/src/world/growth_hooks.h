#pragma once
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vr {

class CompanionMagicHooks;
class SaveReader;
class SaveWriter;
struct DialogTopicSet;  // story/dialog_topic.h

// What the world asks of character levels. The growth library implements it; the World owns the one
// object and may have none.
class Leveling;
class LevelingHooks {
public:
    // The engine's own Leveling behind these hooks, or null for a stand-in: how the world's slot
    // is read as its class.
    virtual Leveling* implementation() { return nullptr; }
    virtual ~LevelingHooks() = default;

    // The actor whose intelligence scales a chest trap's hit, read from the calling script's stack;
    // 0 when the call is not the trap's or the value names no actor. Asks no levelling switch.
    virtual std::uint16_t chest_trap_item(std::uint16_t entry_class, std::uint16_t entry_offset,
                                          std::span<const std::uint8_t> stack) const = 0;
    // Scales a newly created monster for its level (0 when the creation failed).
    virtual void on_actor_created(std::uint16_t id) = 0;
    // Awards the experience of a kill.
    virtual void on_kill(std::uint16_t killed, std::uint16_t killer) = 0;
    virtual void tick() = 0;
    // How fast the actor plays the action, in percent.
    virtual std::int32_t attack_speed_percent(std::uint16_t actor, std::uint32_t action,
                                              bool attack) const = 0;
    // Warns when the weapon just equipped is too heavy for the actor.
    virtual void warn_heavy_weapon(std::uint16_t actor, std::uint16_t item) = 0;
    // True when stat growth handled a look at (event 0) or use of (event 1) a tome or elixir, so
    // that the usecode event is not sent.
    virtual bool on_growth_item_event(std::uint16_t id, std::uint32_t event) = 0;

    // Whether the actor's maximum hit points and mana come from its levelled stats. Levelling
    // decides per actor; until it keeps level records, every actor follows while it is active.
    virtual bool levelled_stats(std::uint16_t) const { return enabled && started; }
    // Extra maximum hit points a companion has from its class and level; none without level records.
    virtual std::int32_t class_hp_bonus(std::uint16_t) const { return 0; }

    // The levelling section of the save image ("LVL1"), written always; and its reader, false when
    // the section is missing or damaged. Levelling without records writes the empty section.
    virtual void save(SaveWriter& out) const = 0;
    virtual bool load_state(SaveReader& in) = 0;
    // Spends one of the Avatar's pending stat points on stat 0 STR, 1 DEX or 2 INT; false when
    // there is none to spend or no such stat.
    virtual bool spend_point(std::int32_t) { return false; }

    // Marks levelling as started for the game (the last step of a new game), and clears the mark.
    virtual void start() { started = true; }
    virtual void clear() { started = false; }
    // Levelling's rules are in force: switched on and started for this game.
    bool active() const { return enabled && started; }
    // Nothing around the Avatar asks for attention (no fight, no conversation, no stasis); the
    // companions' chatter waits for it.
    virtual bool is_calm() const { return false; }

    // What the fights ask of levelling. Each answers as levelling off until the levels arrive.
    // The damage range of a monster's level, when its shape has one.
    struct MonsterStats {
        std::int32_t damage_min = 0;
        std::int32_t damage_max = 0;
    };
    virtual std::optional<MonsterStats> monster_stats(std::uint16_t) const { return std::nullopt; }
    // The attack of a blow with a weapon too heavy for the actor's strength.
    virtual std::int32_t heavy_weapon_attack(std::uint16_t, std::int32_t attack) const { return attack; }
    // Extra world steps of pause after a melee attack with a heavy weapon.
    virtual std::int32_t heavy_weapon_delay(std::uint16_t) const { return 0; }
    // Brings a monster a companion summoned to its caster's level.
    virtual void scale_summon(std::uint16_t, std::uint16_t) {}
    // The defender's dodge roll; true when it dodges.
    virtual bool roll_critical(std::uint16_t) { return false; }
    // The strength an actor throws and jumps with.
    virtual std::int32_t effective_strength(std::uint16_t, std::int32_t strength) const { return strength; }
    // World units a character may walk in one turn of a turn-based fight beyond the usual 300.
    virtual std::int32_t turn_move_bonus(std::uint16_t) const { return 0; }

    // What a conversation asks of stat growth: the obsidian an object carries, paying from it (the
    // rest from the Avatar's), paying from its own only, and a trainer's answer to a topic action
    // (filled into `out`, which holds nothing when the speaker trains no one).
    virtual std::int32_t obsidian(std::uint16_t) const { return 0; }
    virtual bool pay(std::uint16_t, std::int32_t) { return false; }
    virtual bool pay_own(std::uint16_t, std::int32_t) { return false; }
    virtual void trainer_action(std::uint16_t, std::string_view, DialogTopicSet&) {}
    // A risen actor's hit points and stats, drawn within its level's ranges.
    virtual void reroll_stats(std::uint16_t) {}
    // A companion was created in this game (a fresh level record), and one joined the party for
    // the first time (brought up towards the Avatar's level).
    virtual void on_companion_spawned(std::uint16_t) {}
    virtual void on_companion_joined(std::uint16_t) {}
    // The kill experience of a monster of the shape at the level it has on the map; 0 while
    // levelling is not active or knows no such monster.
    virtual std::int32_t monster_xp_on_map(std::uint16_t, std::uint32_t) const { return 0; }
    // Companion magic while it is in force (levelling active, companion magic switched on and its
    // data loaded); null otherwise, and then companions cast without locks or doses.
    virtual CompanionMagicHooks* companion_magic() const { return nullptr; }

    // The monster-level table as the new creatures see it: an entry they put in for a body shape
    // (replacing any), whether the shape has one, whether the table is empty, and the level prefix
    // of a monster actor's name ("" for none).
    struct AddedMonster {
        std::string name;
        std::int32_t level = 1;
        std::int32_t xp = 0;
        std::int32_t hp_min = 1, hp_max = 1;
        std::int32_t dex_min = 1, dex_max = 1;
        std::int32_t str = 0;
        std::int32_t damage_min = 1, damage_max = 1;
    };
    virtual void put_monster(std::uint16_t, const AddedMonster&) {}
    virtual bool has_monster(std::uint16_t) const { return false; }
    virtual bool monsters_empty() const { return true; }
    virtual std::string monster_name_prefix(std::uint16_t) const { return {}; }

    bool enabled = false;  // levelling switched on
    bool started = false;  // levelling started for the current game
    bool dodged = false;   // the last blow rated was dodged; cleared by the hit that asks
};

// (value * (stat below 11 ? 20 : stat + 10) + 10) / 20 in integers: how a stat above 10 scales
// what its owner's skill or magic does.
inline std::int32_t stat_scaled(std::int32_t value, std::int32_t stat) {
    const std::int64_t factor = stat < 11 ? 20 : static_cast<std::int64_t>(stat) + 10;
    return static_cast<std::int32_t>((static_cast<std::int64_t>(value) * factor + 10) / 20);
}

// One ending text chosen by the virtue total and the infamy.
struct VirtueEnding {
    std::string id;
    std::string title;
    std::int32_t min_total = 0;
    std::int32_t min_infamy = 0;
    std::int32_t max_infamy = -1;  // negative: no upper limit
    bool mostly_bad = false;
    std::vector<std::string> text;
};

// What the world asks of the Avatar's virtues. The growth library implements it; the World owns the
// one object and may have none.
class Virtues;
class VirtueHooks {
public:
    // The engine's own Virtues behind these hooks, or null for a stand-in: how the world's slot
    // is read as its class.
    virtual Virtues* implementation() { return nullptr; }
    static constexpr std::int32_t virtue_count = 8;
    static constexpr std::int32_t spirituality = 6;

    virtual ~VirtueHooks() = default;

    // The virtue's name ("Honesty" ... "Humility"); empty outside 0..7.
    static std::string_view virtue_name(std::int32_t virtue);
    // The index whose name equals the text in any letter case; -1 for none.
    static std::int32_t virtue_index(std::string_view text);

    // Adds points to a virtue once per key without a message; returns the change.
    virtual std::int32_t add_points(std::int32_t virtue, std::int32_t points, std::string_view key) = 0;
    // add_points, and shows the message when the value rose; returns the change.
    virtual std::int32_t award(std::int32_t virtue, std::int32_t points, std::string_view key,
                               std::string_view message) = 0;
    // Whether the mark of that key for that virtue is recorded.
    virtual bool has_mark(std::int32_t virtue, std::string_view key) const = 0;
    // The sum of the eight values.
    virtual std::int32_t total() const = 0;
    // Story marks ("mark/<name>"), set and tested whether the feature is on or off.
    virtual bool has_story_mark(std::string_view name) const = 0;
    virtual void set_story_mark(std::string_view name) = 0;
    // Records a vice of the kind once, with its amount, showing the text when not empty; the amount
    // recorded (0 when off, not positive or already known).
    virtual std::int32_t record_vice(std::int32_t amount, std::string_view kind, std::string_view text) = 0;
    // The epilogue lines of the chosen ending.
    virtual std::vector<std::string> epilogue() const = 0;
    // The ending record for the current standing (its name logged); none without virtue data.
    virtual std::optional<VirtueEnding> pick_ending() const = 0;
    // The Avatar took an item in sight of someone outside the party.
    virtual void on_theft(std::uint16_t item) = 0;
    virtual void tick() = 0;
    // Clears values, marks and gains for a new game.
    virtual void reset() = 0;
    // Whether there are points or marks to keep; the save image has a virtues section only then.
    virtual bool has_state() const = 0;
    // Appends the virtues section, tag included.
    virtual void save(SaveWriter& out) const = 0;
    // Resets, then reads the section; false when it is cut short, mistagged or of an unknown version.
    virtual bool load_state(SaveReader& in) = 0;

    bool enabled = false;  // the virtues feature is on
    // Every mark recorded, sorted: "<Virtue>/<key>" of the awards and deeds, "mark/<name>" of the
    // story, and the marks other features keep their saved memory in (the world stages' pool).
    std::set<std::string, std::less<>> marks;
};

}  // namespace vr
