#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "world/combat_hooks.h"
#include "world/item.h"
#include "world/spell_table.h"
#include "world/world_roles.h"

namespace vr {

// A spell waiting to be learned, or a cast from the book waiting to finish.
struct PendingSpell {
    // What the record watches; see `Spells::tick`.
    enum Kind : std::int32_t {
        watch_mana = 0,        // a theurgy focus or necromancy charm was used
        watch_charges = 1,     // a charged sorcery focus was used
        watch_thaumaturgy = 2,  // a thaumaturgy item not yet charged was used
        watch_charm_making = 3,  // the necromancy kit was used
        watch_bowl = 4,        // the ritual bowl was used
        cast = 5,              // the book cast a spell
    };

    std::int32_t kind = 0;
    std::uint16_t pid = 0;
    std::int32_t start = 0;  // world steps
    std::int32_t key = 0;
    std::int32_t mana_seen = 0;
    std::uint16_t item = 0;
    std::uint16_t quality = 0;
    std::uint16_t frame = 0;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> watched_foci;  // id, quality
    // A cast's temporary state, undone when it finishes.
    std::uint16_t focus_container = 0;  // where a focus moved into the Avatar goes back to; 0 none
    std::uint16_t moved_focus = 0;
    std::uint16_t destroy_after = 0;
    bool unlimited = false;
    std::int32_t mana = 0;
    std::int32_t intelligence = 0;
    std::int32_t int_practice = 0;
    std::vector<std::pair<std::int32_t, std::uint16_t>> global_bits;  // bit offset, value to restore
    bool done = false;
};

// The Avatar's spellbook: the spells learned, learning by watching spell items being used, and
// casting from the book, which checks reagents, mana, focus and charges, prepares or finds the
// spell item and uses it as the player would. The World owns it; its state is the "SPBK" section.
class Spells : public SpellHooks {
public:
    Spells* implementation() override { return this; }
    // Highest number of keys a "SPBK" section may hold: far more than the table's 39, so that no
    // genuine image comes near it.
    static constexpr std::uint32_t max_saved_keys = 10000;
    // World steps after which a watch gives up.
    static constexpr std::int32_t watch_steps = 1800;
    static constexpr std::int32_t long_watch_steps = 3600;
    // World steps a cast keeps its temporary state at the least.
    static constexpr std::int32_t cast_steps = 90;

    Spells(WorldObjects& objects, WorldProcesses& processes, WorldFeatures& features, WorldSave& world_save)
        : objects(objects), processes(processes), features(features), world_save(world_save) {}
    ~Spells() override;
    Spells(const Spells&) = delete;
    Spells& operator=(const Spells&) = delete;

    // SpellHooks.
    void on_item_created(std::uint16_t id) override;
    void on_item_event(std::uint16_t id, std::uint16_t pid) override;
    // Enters a known key, logging "spellbook: <name> entered in the book" and telling the player in
    // the message feed; other keys and keys already in the book change nothing.
    void learn(std::int32_t key) override;
    void tick() override;
    // Empties the book and the pending records (new game, before a load).
    void reset() override;
    std::vector<const SpellRecord*> available_spells() override;
    bool any_available_spell() override;
    CastCheck check_cast(const SpellRecord& spell) override;
    bool cast(const SpellRecord& spell, std::string& message) override;
    void save(SaveWriter& out) const override;
    // False when the tag or version is wrong, the count is above `max_saved_keys`, or a read ran
    // past the end; keys that name no spell are skipped.
    bool load(SaveReader& in) override;
    void begin_save() override;
    void end_save() override;

    // The debug tools' cast: a fresh spell item and raised mana, all undone when the cast ends.
    bool cast_unlimited(const SpellRecord& spell, std::string& message);
    // Every item the Avatar carries at any depth: its own contents in order, then the contents of
    // each container met, the most recently met first.
    std::vector<std::uint16_t> carried_items() const;
    void carried_items(std::vector<std::uint16_t>& items) const;
    // The first of `items` that is the spell's item; 0 for none. A sorcery focus counts only with
    // charges, and one of frame 20 only when no other is charged.
    std::uint16_t find_spell_item(const SpellRecord& spell, const std::vector<std::uint16_t>& items) const;
    // How often the carried reagents pay for the spell; 0 for a spell without reagents.
    std::int32_t reagent_casts(const SpellRecord& spell, const std::vector<std::uint16_t>& items) const;
    // Takes the spell's reagents, unit by unit in carried order; an item's last unit destroys it.
    void consume_reagents(const SpellRecord& spell);
    // Sends the item the use event with the casting flag set; the started process, 0 for none.
    std::uint16_t use_for_cast(std::uint16_t item);

    WorldObjects& objects;
    WorldProcesses& processes;
    WorldFeatures& features;
    // The world's save role; `save` is taken by the section writer.
    WorldSave& world_save;
    std::set<std::int32_t> book;
    std::vector<std::unique_ptr<PendingSpell>> pending;

private:
    // Storage the checks made every frame of a fight reuse.
    mutable std::vector<std::uint16_t> m_holders, m_seen;
    std::vector<std::uint16_t> m_items;

    std::int32_t now() const;
    std::int32_t avatar_mana() const;
    bool waiting_for_window() const;
    // Puts a new spell item into the Avatar; false (the item destroyed) when it does not fit.
    bool give_to_avatar(std::uint16_t id, bool backpack_first);
    // Uses the cast's item, keeps its record and tells the player which spell was cast.
    void started_cast(const SpellRecord& spell, std::unique_ptr<PendingSpell> record, std::uint16_t item);
    void finish_cast(const PendingSpell& record);
    bool watch_done(PendingSpell& record, bool alive, std::int32_t age);

    // What begin_save changed, undone by end_save in reverse order.
    std::vector<std::function<void()>> m_save_undo;
    std::vector<std::unique_ptr<Item>> m_set_aside;  // items left out of the image being written
};

// The World's spellbook; null when it has none.
Spells* spells_of(WorldFeatures& world);

}  // namespace vr
