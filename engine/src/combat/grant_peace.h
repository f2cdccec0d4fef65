#pragma once
#include <cstdint>

#include "usecode/process.h"
#include "world/world_roles.h"

namespace vr {

// The grant-peace spell in progress: three Avatar animations around the player's pick of a target.
// On an undead target it lays every undead near the Avatar to rest; on any other character it may
// (one time in ten) strike it down. Holds the player while it lives and is never saved.
class GrantPeaceProcess : public Process {
public:
    static constexpr std::uint16_t process_type = 0x21D;

    GrantPeaceProcess(WorldObjects& objects, WorldMotion& motion, WorldProcesses& processes,
                      WorldFeatures& features, WorldScreen& screen);
    void run() override;
    const char* name() const override { return "grant_peace"; }
    const char* save_tag() const override { return nullptr; }

    WorldObjects& objects;
    WorldMotion& motion;
    WorldProcesses& processes;
    WorldFeatures& features;
    WorldScreen& screen;
    std::uint32_t step = 0;

private:
    // Applies the spell to the picked object; true when it dealt a hit.
    bool resolve(std::uint16_t target);
    bool lay_undead_to_rest(std::uint16_t target);
    // Starts an Avatar animation and waits for it; without one the next step simply follows.
    void animate_and_wait(std::int32_t animation);
};

// Casts grant peace: logs the cast and starts the spell's process; its pid, 0 when no pid was free.
std::uint16_t start_grant_peace(WorldObjects& objects, WorldMotion& motion, WorldProcesses& processes,
                                WorldFeatures& features, WorldScreen& screen);

}  // namespace vr
