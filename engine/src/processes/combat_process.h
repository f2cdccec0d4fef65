#pragma once
#include <cstdint>

#include "usecode/process.h"
#include "world/process_types.h"
#include "world/world_roles.h"

namespace vr {

// How a character other than the Avatar fights in real time while in combat mode: it keeps or
// chooses a foe, turns to it, walks to it along a path and strikes; the attack animation's hit frame
// delivers the blow. With no foe left it loiters. Its foe is the actor's own target.
class CombatProcess : public Process {
public:
    enum State : std::int32_t { idle = 0, fighting = 1, approaching = 2 };
    static constexpr std::int32_t search_range = 768;

    CombatProcess(WorldObjects& objects, WorldMap& map, WorldMotion& motion, WorldProcesses& processes,
                  WorldFeatures& features, WorldSettings& settings, std::uint16_t actor)
        : objects(objects),
          map(map),
          motion(motion),
          processes(processes),
          features(features),
          settings(settings) {
        item = actor;
        type = process_type::combat;
    }
    void run() override;
    const char* name() const override { return "combat"; }
    static constexpr char tag[] = "combat";
    const char* save_tag() const override { return tag; }
    void save(SaveWriter& out) const override;
    // A state it cannot be in marks the reader bad.
    void load(SaveReader& in) override;

    // Whether the actor may fight the candidate now.
    bool is_valid_target(std::uint16_t candidate) const;
    // The remembered foe while valid, else the first valid enemy actor within reach of the search.
    std::uint16_t find_target() const;
    // Whether an attack from where the actor stands would strike the target first.
    bool in_attack_range(std::uint16_t target) const;

    WorldObjects& objects;
    WorldMap& map;
    WorldMotion& motion;
    WorldProcesses& processes;
    WorldFeatures& features;
    WorldSettings& settings;
    std::int32_t state = idle;
    std::int32_t delay = 0;  // runs to let pass before acting again

private:
    // Starts the attack; its pid, 0 when none started.
    std::uint16_t strike(std::int32_t direction);
};

}  // namespace vr
