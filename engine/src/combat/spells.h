#pragma once
#include <cstdint>

#include "world/combat_hooks.h"

namespace vr {

class World;

// The spellbook. For now its hooks only, which do nothing.
class Spells : public SpellHooks {
public:
    explicit Spells(World& world) : world(world) {}
    Spells(const Spells&) = delete;
    Spells& operator=(const Spells&) = delete;

    // Told of every newly created item (0 when the creation failed).
    void on_item_created(std::uint16_t id) override;
    // Told of a used item and the process its use event started (never 0).
    void on_item_event(std::uint16_t id, std::uint16_t pid) override;
    // The book keeps no spells yet, so nothing is entered.
    void learn(std::int32_t key) override;
    void tick() override;
    void reset() override;

    World& world;
};

}  // namespace vr
