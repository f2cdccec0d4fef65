#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "world/companion_magic_hooks.h"
#include "world/world_roles.h"

namespace vr {

class Leveling;
class SaveReader;
class SaveWriter;

// A spell of the game that the Avatar can learn; knowing it unlocks companion spells.
struct AvatarSpell {
    std::string id;
    std::string name;
    std::int32_t global_index = -1;  // the first bit of its usecode global; -1 for none
    std::int32_t global_bits = 1;
    std::int32_t global_value = 1;
    std::vector<std::pair<std::int32_t, std::int32_t>> items;  // (shape, frame) that prove it
};

// The rule of one companion spell.
struct MagicSpell {
    std::string id;
    std::int32_t level = 1;  // 1 to 8
    bool always = false;     // never locked
    std::vector<std::string> unlock;  // avatar spell keys; any one of them unlocks it
    std::int32_t stock = 0;     // doses when full; 0: the spell needs no reagents
    std::int32_t reagents = 0;  // reagents one set needs
    std::int32_t price = 0;     // obsidian per dose
};

// The rules of one companion: its school and its spells in ascending id order.
struct MagicCompanion {
    std::string id;
    std::string school;
    std::vector<MagicSpell> spells;
};

// Rules over the spells companions cast: a spell may wait for a companion level or for a spell the
// Avatar has learned, and companions of the three reagent schools spend a dose per cast from a
// stock they refill with obsidian at the reagent seller. The rules come from companion_magic.json;
// the doses, the learned spells and the warnings given are the game's state. Owned by `Leveling`.
class CompanionMagic : public CompanionMagicHooks {
public:
    // The save block's reader takes no more than these; the data file has far fewer.
    static constexpr std::uint32_t max_saved_companions = 64;
    static constexpr std::uint32_t max_saved_spells = 64;
    static constexpr std::uint32_t max_saved_names = 256;
    static constexpr std::uint32_t check_interval = 30;  // world steps between learning checks

    CompanionMagic(WorldObjects& objects, WorldProcesses& processes, WorldFeatures& features,
                   WorldSave& world_save, WorldTalk& talk, Leveling& leveling)
        : objects(objects),
          processes(processes),
          features(features),
          world_save(world_save),
          talk(talk),
          leveling(leveling) {}
    CompanionMagic(const CompanionMagic&) = delete;
    CompanionMagic& operator=(const CompanionMagic&) = delete;

    // ---- Rules and queries (companion_magic.cpp) ----
    // Reads the data file's text (comments allowed). False with the reason in `error`; `loaded`
    // stays false then and the tables hold what was read before the fault.
    bool load(const std::string& text, std::string& error);
    // Forgets the game's state: doses, learned spells, warnings, the seller watch.
    void clear();
    // Doses left of the companion's spell; -1 when it has no rule or needs no reagents.
    std::int32_t uses_left(std::string_view companion, std::string_view spell) const;
    CompanionCastCheck check_cast(std::int32_t member, std::string_view spell) const override;
    bool worth_casting(std::int32_t member, std::string_view spell, std::uint16_t target) const override;
    void use_dose(std::int32_t member, std::string_view spell) override;
    std::string reagent_state(std::int32_t member) const override;
    std::string describe(std::int32_t member) const override;
    std::int32_t restock_cost(std::int32_t member) const override;
    // Sorcery, Thaumaturgy and Necromancy spend reagents (exact names).
    static bool is_school(std::string_view name);
    // Obsidian for one dose: r·p/d rounded half up, at least 1; 0 when r or p is below 1. Held to
    // the 32-bit range.
    static std::int32_t dose_price(std::int32_t reagents, std::int32_t price, std::int32_t doses);
    // Whether the doses left are few for a stock: at most a quarter of a stock of 12 or more, else 2.
    static bool is_low(std::int32_t left, std::int32_t stock);

    // ---- Upkeep (companion_magic_upkeep.cpp) ----
    // Once per world step while levelling runs: every 30 steps the learning check and one reagent
    // warning; the end of a talk with the seller starts the trade.
    void tick();
    // Whether the Avatar knows the avatar spell now, by its global or by an item it carries.
    bool learned_now(std::string_view key) const;
    void learn();
    // At most one bark about low or spent reagents, each companion saying each once.
    void warn();
    // The reagent-school companions at hand buy the doses they lack with their own obsidian.
    void buy_reagents();

    // ---- The save block "LVL5" (companion_magic_save.cpp) ----
    void save(SaveWriter& out) const;
    // Clears, then reads the block; false when it is damaged or cut (the reader then marks it).
    bool load_state(SaveReader& in);

    bool loaded = false;
    std::int32_t doses = 10;
    std::int32_t mythran_npc = 33;
    std::map<std::string, std::int32_t> reagent_price;
    std::map<std::string, AvatarSpell> avatar_spells;
    std::map<std::string, MagicCompanion> companions;
    std::map<std::string, std::map<std::string, std::int32_t>> doses_left;
    std::set<std::string> learned;
    std::set<std::string> warned_low;
    std::set<std::string> warned_out;
    WorldObjects& objects;
    WorldProcesses& processes;
    WorldFeatures& features;
    // The world's save role; `save` is taken by the section writer.
    WorldSave& world_save;
    WorldTalk& talk;
    Leveling& leveling;
    bool mythran_talk = false;
    std::uint32_t next_check = 0;

private:
    // The rules of the companion with that member index, and its id; null when there are none.
    const MagicCompanion* rules_of(std::int32_t member, std::string* id = nullptr) const;
    static const MagicSpell* find_rule(const MagicCompanion& rules, std::string_view spell);
    // The companion's definition id, or empty for an index that names none.
    std::string companion_id(std::int32_t member) const;
    std::uint16_t member_actor(std::int32_t member) const;
};

}  // namespace vr
