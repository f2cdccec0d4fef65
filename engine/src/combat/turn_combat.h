#pragma once
#include <cstdint>

#include "world/combat_hooks.h"

namespace vr {

class Process;
class World;

// Turn-based combat. For now no fight ever starts; the kernel filter it installs holds nothing back.
class TurnCombat : public TurnCombatHooks {
public:
    // Installs the kernel's filter. The world's kernel is destroyed before its features, so the
    // filter is not taken back.
    explicit TurnCombat(World& world);
    TurnCombat(const TurnCombat&) = delete;
    TurnCombat& operator=(const TurnCombat&) = delete;

    bool fight_running() const override { return running; }
    // Ends the running fight with an outcome.
    void end_fight(std::int32_t outcome) override;
    // Ends a running fight because the world is replaced.
    void drop_fight() override;
    // True when the fight holds the process back in the current pass.
    bool holds(const Process& process) const;
    void pre_tick() override;
    void tick() override;
    bool hostile_target(std::uint16_t actor) const override;

    // Appends the combat option rows to the registry, once per process.
    static void register_options();

    World& world;
    bool running = false;
    std::int32_t last_outcome = 0;
};

}  // namespace vr
