#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "world/growth_hooks.h"

namespace vr {

class World;

// Stat growth from training, tomes and elixirs; for now nothing is handled.
class StatGrowth {
public:
    // True when it handled a look at (event 0) or use of (event 1) a tome or elixir, so that the
    // usecode event is not sent.
    static bool on_item_event(StatGrowth& growth, std::uint16_t id, std::uint32_t event);
};

// A short text shown above a character for a while ("Level up" and the like). A character has at
// most one: a new note for it replaces the old one.
struct FloatNote {
    std::uint16_t actor = 0;
    std::string text;
    std::int32_t ticks = 0;  // world steps it stays
};

// Character levels. For now only its two switches and the hooks the world calls, all of which do
// nothing while levelling is off (it stays off until its data and options arrive).
class Leveling : public LevelingHooks {
public:
    explicit Leveling(World& world) : world(world) {}
    Leveling(const Leveling&) = delete;
    Leveling& operator=(const Leveling&) = delete;

    // The actor whose intelligence scales a chest trap's hit, read from the calling script's stack
    // (class 0x583, entry 0x233D, the 16-bit value at bytes 4090-4091), when the game copy's class
    // 1411 is unchanged and the value names an actor; otherwise 0.
    std::uint16_t chest_trap_item(std::uint16_t entry_class, std::uint16_t entry_offset,
                                  std::span<const std::uint8_t> stack) const override;
    // Scales a newly created monster for its level (0 when the creation failed).
    void on_actor_created(std::uint16_t id) override;
    // Awards the experience of a kill.
    void on_kill(std::uint16_t killed, std::uint16_t killer) override;
    void tick() override;
    // How fast the actor plays the action, in percent; 100 until the levelling rules arrive.
    std::int32_t attack_speed_percent(std::uint16_t, std::uint32_t, bool) const override { return 100; }
    // Warns when the weapon just equipped is too heavy for the actor.
    void warn_heavy_weapon(std::uint16_t actor, std::uint16_t item) override;
    bool on_growth_item_event(std::uint16_t id, std::uint32_t event) override {
        return StatGrowth::on_item_event(growth, id, event);
    }

    // Appends levelling's option rows to the registry, once per process.
    static void register_options();

    World& world;
    StatGrowth growth;
    // The notes over characters; the virtues hold their own notices back while one hangs over the
    // Avatar.
    std::vector<FloatNote> float_notes;
};

// (value * (stat below 11 ? 20 : stat + 10) + 10) / 20 in integers.
std::int32_t stat_scaled(std::int32_t value, std::int32_t stat);

}  // namespace vr
