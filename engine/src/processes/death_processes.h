#pragma once
// What follows a death: the Avatar's epitaph and the game's end, and a body rising again.
#include <cstdint>

#include "usecode/process.h"

namespace vr {

class World;

// The Avatar's death: waits for the death animation, pauses, shows the epitaph, then ends the game.
class AvatarDeathProcess : public Process {
public:
    static constexpr std::uint16_t process_type = 1;
    static constexpr std::int32_t pause_runs = 150;
    // What it waits for: the death animation, the pause, the epitaph.
    enum Stage : std::int32_t { dying = 0, pausing = 1, epitaph = 2 };

    explicit AvatarDeathProcess(World& world) : world(world) { type = process_type; }
    void run() override;
    const char* name() const override { return "avatar death"; }
    const char* save_tag() const override { return "death"; }
    void save(SaveWriter& out) const override;
    // A stage it cannot be in marks the reader bad.
    void load(SaveReader& in) override;

    World& world;
    std::int32_t stage = dying;
};

// Raises a dead body when its countdown of runs is over: fresh hit points and dexterity, in combat.
class ResurrectProcess : public Process {
public:
    static constexpr std::uint16_t process_type = 553;

    ResurrectProcess(World& world, std::uint16_t actor, std::int32_t countdown)
        : world(world), countdown(countdown) {
        item = actor;
        type = process_type;
    }
    void run() override;
    const char* name() const override { return "resurrect"; }
    const char* save_tag() const override { return "resurrect"; }
    void save(SaveWriter& out) const override;
    void load(SaveReader& in) override;

    World& world;
    std::int32_t countdown;
};

}  // namespace vr
