#pragma once
#include <cstdint>

#include "usecode/process.h"
#include "world/current_map.h"

namespace vr {

class WorldObjects;
class WorldProcesses;
class WorldScreen;

// Centres the view: on an object it follows, on a fixed point, or along a scroll to a target. Each
// run also sets the world's screen shake from the quake strength.
class CameraProcess : public Process {
public:
    // Follows an object (its points start at zero).
    CameraProcess(WorldObjects& objects, WorldProcesses& processes, WorldScreen& screen,
                  std::uint16_t follow);
    // Stays at a point.
    CameraProcess(WorldObjects& objects, WorldProcesses& processes, WorldScreen& screen, WorldPoint at);
    // Scrolls from `start` to `target` over `steps` runs (at least 1).
    CameraProcess(WorldObjects& objects, WorldProcesses& processes, WorldScreen& screen, WorldPoint start,
                  WorldPoint target, std::int32_t steps);

    void run() override;
    const char* name() const override { return "camera"; }
    static constexpr char tag[] = "camera";
    const char* save_tag() const override { return tag; }
    void save(SaveWriter& out) const override;
    void load(SaveReader& in) override;

    // The followed object's outermost holder's point with z + 20 while it exists, else its own point.
    WorldPoint position() const;
    // Starts a scroll from its stored point to the target over n steps (at least 1).
    void scroll_to(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t steps);

    WorldObjects& objects;
    WorldProcesses& processes;
    WorldScreen& screen;
    std::uint16_t followed = 0;
    WorldPoint point;
    WorldPoint start;
    WorldPoint target;
    std::int32_t steps_left = 0;
    std::int32_t steps_total = 0;
};

}  // namespace vr
