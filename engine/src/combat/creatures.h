#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <set>

#include "world/combat_hooks.h"

namespace vr {

class World;

// The engine's new creatures. For now the set of actors it drives (always empty), the records of the
// built-in kinds, and hooks that handle nothing.
class Creatures : public CreatureHooks {
public:
    explicit Creatures(World& world) : world(world) {}
    Creatures(const Creatures&) = delete;
    Creatures& operator=(const Creatures&) = delete;

    // True when the look at a new creature was handled (the look event is then not sent).
    bool look(std::uint16_t actor) override;
    // Reacts to bait near water; the got-hit event is still sent.
    void on_bait(std::uint16_t item, std::uint16_t first_arg) override;
    std::optional<CreatureRecord> record(std::uint16_t shape) const override;
    void tick() override;
    void reset() override;

    // Appends the creatures' option row to the registry, once per process.
    static void register_options();

    World& world;
};

}  // namespace vr
