#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vr {

// The Avatar's spells as the engine knows them: one record per spell of the game's schools, the
// reagent groups and what the spellbook reports about a spell before it is cast.

// Schools by number; a spell's key is school × 1000 + index.
namespace spell_school {
inline constexpr std::int32_t necromancy = 0;
inline constexpr std::int32_t theurgy = 1;
inline constexpr std::int32_t sorcery = 2;
inline constexpr std::int32_t thaumaturgy = 3;
inline constexpr std::int32_t tempest = 4;  // has no spells
inline constexpr std::int32_t scrolls = 5;
inline constexpr std::int32_t count = 6;
}  // namespace spell_school

// The items the spells are carried and cast with.
namespace spell_shape {
inline constexpr std::uint16_t necromancy_reagent = 395;
inline constexpr std::uint16_t theurgy_focus = 396;
inline constexpr std::uint16_t sorcery_focus = 397;
inline constexpr std::uint16_t sorcery_reagent = 398;
inline constexpr std::uint16_t thaumaturgy_item = 288;
inline constexpr std::uint16_t necromancy_charm = 746;
inline constexpr std::uint16_t scroll = 827;
inline constexpr std::uint16_t ritual_bowl = 124;    // a sorcery focus is charged beside it
inline constexpr std::uint16_t necromancy_kit = 232;  // where necromancy charms are made
}  // namespace spell_shape

// So many units of a reagent group.
struct SpellReagent {
    std::int32_t group = 0;
    std::int32_t count = 0;
};

// One spell.
struct SpellRecord {
    std::int32_t school = 0;
    std::int32_t index = 0;
    std::string name;
    std::string words;  // may be empty
    std::int32_t high_cost = 0;
    std::int32_t low_cost = 0;
    std::vector<SpellReagent> reagents;
    std::uint16_t item_shape = 0;  // the spell item the book shows and casting makes
    std::int32_t item_frame = 0;

    std::int32_t key() const { return school * 1000 + index; }
};

// What the book can say about casting a spell now.
struct CastCheck {
    std::int32_t item_count = 0;
    bool focus = false;
    std::int32_t reagent_casts = 0;
    std::int32_t casts = 0;       // -1: no item limit
    std::int32_t mana_casts = 0;  // -1: no mana limit
    bool can_cast = false;
    std::string reason;
};

// The 39 spells in table order; built on first use.
const std::vector<SpellRecord>& spell_table();
// The spell of a key; null when no spell has it.
const SpellRecord* spell_by_key(std::int32_t key);
// "Necromancy", "Theurgy", "Sorcery", "Thaumaturgy", "Tempest", "Scrolls"; "" for other numbers.
std::string spell_school_name(std::int32_t school);
// The reagent group (0 to 5) of a reagent item's shape and frame; -1 when it belongs to none.
std::int32_t reagent_group(std::uint16_t shape, std::uint32_t frame);

}  // namespace vr
