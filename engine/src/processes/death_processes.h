#pragma once
// What follows a death: the Avatar's epitaph and the game's end, and a body rising again.
#include <cstdint>

#include "usecode/process.h"
#include "world/world_roles.h"

namespace vr {

// The Avatar's death: waits for the death animation, pauses, shows the epitaph, then ends the game.
class AvatarDeathProcess : public Process {
public:
    static constexpr std::uint16_t process_type = 1;
    static constexpr std::int32_t pause_runs = 150;
    // What it waits for: the death animation, the pause, the epitaph.
    enum Stage : std::int32_t { dying = 0, pausing = 1, epitaph = 2 };

    AvatarDeathProcess(WorldProcesses& processes, WorldFeatures& features, WorldSave& world_save,
                       WorldScreen& screen)
        : processes(processes), features(features), world_save(world_save), screen(screen) {
        type = process_type;
    }
    void run() override;
    const char* name() const override { return "avatar death"; }
    static constexpr char tag[] = "death";
    const char* save_tag() const override { return tag; }
    void save(SaveWriter& out) const override;
    // A stage it cannot be in marks the reader bad.
    void load(SaveReader& in) override;

    WorldProcesses& processes;
    WorldFeatures& features;
    // Not `save`: that is the process's own record.
    WorldSave& world_save;
    WorldScreen& screen;
    std::int32_t stage = dying;
};

// Raises a dead body when its countdown of runs is over: fresh hit points and dexterity, in combat.
class ResurrectProcess : public Process {
public:
    static constexpr std::uint16_t process_type = 553;

    ResurrectProcess(WorldObjects& objects, WorldProcesses& processes, WorldFeatures& features,
                     std::uint16_t actor, std::int32_t countdown)
        : objects(objects), processes(processes), features(features), countdown(countdown) {
        item = actor;
        type = process_type;
    }
    void run() override;
    const char* name() const override { return "resurrect"; }
    static constexpr char tag[] = "resurrect";
    const char* save_tag() const override { return tag; }
    void save(SaveWriter& out) const override;
    void load(SaveReader& in) override;

    WorldObjects& objects;
    WorldProcesses& processes;
    WorldFeatures& features;
    std::int32_t countdown;
};

}  // namespace vr
