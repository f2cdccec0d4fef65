#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "gamedata/surface8.h"
#include "world/spell_table.h"

namespace vr {

class Process;
class SaveReader;
class SaveWriter;

// The combat record of a monster kind, keyed by its NPC shape: the ranges a new or risen monster
// draws from, its blows, its defences, and what happens to its body.
struct CreatureRecord {
    std::uint16_t shape = 0;
    std::uint8_t hit_points_min = 0, hit_points_max = 0;
    std::uint8_t dexterity_min = 0, dexterity_max = 0;
    std::uint8_t damage_min = 0, damage_max = 0;
    std::uint8_t armour = 0;
    std::uint8_t alignment_byte = 0;  // low nibble its alignment, high nibble the alignments it fights
    std::uint16_t damage_type = 0;
    std::uint16_t resistance = 0;
    std::uint8_t ranged = 0;            // fights from afar, never needs to reach its foe
    std::uint8_t resurrects = 0;        // rises again after death
    std::uint16_t body_part_shape = 0;  // bursts into five pieces of this shape on death; 0 none
    std::string loot;                   // "name[*min-max];..."

    std::uint8_t min_hit_points() const { return hit_points_min; }
    std::uint8_t max_hit_points() const { return hit_points_max; }
    std::uint8_t min_dexterity() const { return dexterity_min; }
    std::uint8_t max_dexterity() const { return dexterity_max; }
    std::uint8_t alignment() const { return alignment_byte & 0x0F; }
    std::uint8_t enemy_alignment() const { return alignment_byte >> 4; }
    // The undead: resistance bit 0x10 (double harm from 0x10 blows, fooled by feigned death).
    bool undead() const { return resistance & 0x10; }
};

// What the world asks of the combat rules: hits, explosions and deaths. The combat library
// implements it; the World owns the one object and may have none (then nothing is hit and nobody
// dies).
class HitHooks {
public:
    virtual ~HitHooks() = default;

    // Applies a hit to an object; always 0.
    virtual std::uint16_t receive_hit(std::uint16_t target, std::uint16_t attacker, std::int32_t direction,
                                      std::int16_t damage, std::uint16_t damage_type) = 0;
    // An explosion at the item: sprite and sound, then optionally destroys it (contents kept,
    // deferred) and hits everything near on the map.
    virtual void explode_item(std::uint16_t id, bool destroy, bool blast) = 0;
    // The Avatar's practice of a stat (0 strength, 1 intelligence, 2 dexterity).
    virtual void train_stat(std::int32_t stat, std::int32_t amount) = 0;
    // Makes the actor dead: its death animation, then the Avatar's epitaph, or loot, rising again
    // and body pieces for others. Bit 0x08 of the killing blow's type keeps it from rising.
    virtual void kill_actor(std::uint16_t actor, std::uint16_t damage_type) = 0;
    // The fresh process of a save tag of what follows a death ("death", "resurrect"); null for any
    // other tag.
    virtual std::unique_ptr<Process> saved_process(std::string_view tag) = 0;
};

// How the world view draws one creature actor instead of its own shape and frame.
struct CreatureDrawOverride {
    std::uint16_t shape = 0;  // the caller fills in the actor's own shape and frame
    std::uint16_t frame = 0;
    bool hide = false;   // not drawn at all
    bool ghost = false;  // drawn translucent
    const RemapTable* remap = nullptr;  // every pixel passed through it; null none
};

// What the world asks of the new creatures. The combat library implements it; the World owns the one
// object and may have none.
class Creatures;
class CreatureHooks {
public:
    // The engine's own Creatures behind these hooks, or null for a stand-in: how the world's slot
    // is read as its class.
    virtual Creatures* implementation() { return nullptr; }
    virtual ~CreatureHooks() = default;

    // True when the look at a new creature was handled (the look event is then not sent).
    virtual bool look(std::uint16_t actor) = 0;
    // Reacts to bait thrown into water; the got-hit event is still sent.
    virtual void on_bait(std::uint16_t item, std::uint16_t first_arg) = 0;
    // The creature record of a shape; null when the creature data has none.
    virtual const CreatureRecord* record(std::uint16_t shape) const = 0;
    virtual void tick() = 0;
    // Forgets the game's creatures and used places (a new game, before a load).
    virtual void reset() = 0;
    // The damage a hit on an actor comes to.
    virtual std::int32_t on_hit(std::uint16_t, std::uint16_t, std::int32_t damage, std::uint16_t, bool) {
        return damage;
    }
    // Calmed or withdrawn creatures stay out of fights; submerged ones cannot be struck.
    virtual bool is_peaceful(std::uint16_t) const { return false; }
    virtual bool is_submerged(std::uint16_t) const { return false; }
    // True when the creature took its turn of a turn-based fight by itself.
    virtual bool take_turn(std::uint16_t) { return false; }
    // The creature's kind name; empty for actors that are not new creatures.
    virtual std::string display_name(std::uint16_t) const { return {}; }
    // Whether the feature drives the actor itself (its hits, combat and death then skip the usual
    // reactions), and whether it drives anyone.
    virtual bool has_state(std::uint16_t) const { return false; }
    virtual bool any_state() const { return false; }
    // How the actor is drawn; false leaves it drawn as it is. `out` arrives with the actor's own
    // shape and frame.
    virtual bool draw_tint(std::uint16_t, CreatureDrawOverride&) { return false; }
    // The "CRTR" section: written only when there is saved state; read after a reset when its tag is
    // next, false when it is damaged.
    virtual bool has_saved_state() const { return false; }
    virtual void save(SaveWriter&) const {}
    virtual bool load_state(SaveReader&) { return true; }

    bool enabled = false;  // the feature is switched on
};

// What the world and the windows ask of the spellbook.
class Spells;
class SpellHooks {
public:
    // The engine's own Spells behind these hooks, or null for a stand-in: how the world's slot
    // is read as its class.
    virtual Spells* implementation() { return nullptr; }
    virtual ~SpellHooks() = default;

    // Told of every newly created item (0 when the creation failed).
    virtual void on_item_created(std::uint16_t id) = 0;
    // Told of a used item and the process its use event started (never 0).
    virtual void on_item_event(std::uint16_t id, std::uint16_t pid) = 0;
    // Enters a spell (school × 1000 + index) in the book.
    virtual void learn(std::int32_t key) = 0;
    virtual void tick() = 0;
    virtual void reset() = 0;

    // The spells the book offers now, in table order.
    virtual std::vector<const SpellRecord*> available_spells() { return {}; }
    // Whether the book offers any spell now, without listing them.
    virtual bool any_available_spell() { return !available_spells().empty(); }
    // What casting the spell would come to now.
    virtual CastCheck check_cast(const SpellRecord&) { return {}; }
    // Casts the spell; false with the refusal in `message`.
    virtual bool cast(const SpellRecord&, std::string& message) {
        message = "Not yet";
        return false;
    }
    // The "SPBK" section: written only when the book holds a spell; read only when its tag is next.
    virtual void save(SaveWriter&) const {}
    virtual bool load(SaveReader&) { return true; }
    // Around the writing of a save image: the image holds the world as the unfinished casts will
    // leave it (their temporary items and values undone), and the live game keeps its casts.
    virtual void begin_save() {}
    virtual void end_save() {}

    bool casting_from_book = false;  // a spell is being cast from the book at the moment
    bool unlimited = false;          // the debug tools' mode: every spell, no costs; not saved
    std::uint16_t last_cast_pid = 0;  // the process of the last cast from the book
};

// A companion's spell as turn-based fights see it.
struct FightSpell {
    std::int32_t index = -1;  // in the party's spell table
    std::string name;
    std::string kind;
    std::int32_t mana = 0;
    std::int32_t reach = 0;
    std::int32_t damage_min = 0, damage_max = 0;
    bool combat = true;
    std::string id;  // the spell's key, by which companion magic names it
};

// What turn-based fights ask of the Avatar's party. The party library implements it; the game
// installs it in the fight controller.
class FightPartyHooks {
public:
    virtual ~FightPartyHooks() = default;

    // The companion index of the actor; -1 for anyone else.
    virtual std::int32_t member_index(std::uint16_t actor) const = 0;
    virtual std::int32_t max_hp(std::uint16_t actor) const = 0;
    virtual std::string display_name(std::uint16_t actor) const = 0;
    // The actors of the joined companions, in joining order, and of the summoned allies.
    virtual std::vector<std::uint16_t> joined_actors() const = 0;
    virtual std::vector<std::uint16_t> summoned_actors() const = 0;
    virtual bool is_healer(std::uint16_t actor) const = 0;
    virtual bool is_caster(std::uint16_t actor) const = 0;
    // The spells of the companion's list that the spell table holds, in list order.
    virtual std::vector<FightSpell> spells_of(std::uint16_t actor) const = 0;
    // Whether the member may cast the spell at the target now; false with the reason.
    virtual bool can_cast(std::int32_t member, std::int32_t spell, std::uint16_t target, std::string& reason) = 0;
    virtual bool cast_spell(std::int32_t member, std::int32_t spell, std::uint16_t target) = 0;
    // The member fights this target.
    virtual void set_target(std::uint16_t actor, std::uint16_t target) = 0;
    // The party forgets its foe and every joined member its target.
    virtual void forget_foes() = 0;
    virtual bool missiles_in_flight() const = 0;
    // The companion was put down next to the Avatar by the fight: its following starts afresh.
    virtual void arrived(std::uint16_t) {}
};

// What the world asks of turn-based combat.
class TurnCombat;
class TurnCombatHooks {
public:
    // The engine's own TurnCombat behind these hooks, or null for a stand-in: how the world's slot
    // is read as its class.
    virtual TurnCombat* implementation() { return nullptr; }
    static constexpr std::int32_t outcome_escaped = 3;

    virtual ~TurnCombatHooks() = default;

    virtual bool fight_running() const = 0;
    // Whether the running fight holds the actor as one of its combatants.
    virtual bool in_fight(std::uint16_t) const { return false; }
    // Ends the running fight with an outcome.
    virtual void end_fight(std::int32_t outcome) = 0;
    // Ends a running fight because the world is replaced.
    virtual void drop_fight() = 0;
    // The turn-based combat's steps before and after the kernel passes of each world step.
    virtual void pre_tick() = 0;
    virtual void tick() = 0;
    // Whether the actor is a foe of the party: alive, on the Avatar's map and side of the fight.
    virtual bool hostile_target(std::uint16_t actor) const = 0;
    // The damage a hit comes to during a fight; unchanged until the turns arrive.
    virtual std::int32_t on_hit(std::uint16_t, std::uint16_t, std::int32_t damage) { return damage; }

    std::int32_t round = 0;  // the running fight's current round
};

// What the world asks of the powers that items carry.
class ItemPowerHooks {
public:
    virtual ~ItemPowerHooks() = default;

    // Reads the feature's setting; run by the world's settings after the story variants' keys.
    virtual void load_setting() = 0;
    // True when the used item carries a power and the use was handled (the use event is then not sent).
    virtual bool on_use(std::uint16_t id) = 0;
    // Whether the feature is switched on; a world without the powers has it off.
    virtual bool switched_on() const { return false; }
    // The powers' step after the invasion's in each world step.
    virtual void tick() = 0;
    virtual void reset() = 0;
    // The "ITPW" section: written only when a power cools down or shakes; read when its tag is next.
    // A damaged section leaves the reader's bad flag set.
    virtual void save(SaveWriter&) const {}
    virtual void load(SaveReader&) {}
};

}  // namespace vr
