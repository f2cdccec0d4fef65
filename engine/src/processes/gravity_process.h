#pragma once
#include <cstdint>

#include "usecode/process.h"

namespace vr {

class World;

// Moves a falling or thrown item by its velocity until it lands. For now the item lands where it
// is on the first run: the flight joins with the movement tests.
class GravityProcess : public Process {
public:
    GravityProcess(World& world, std::uint16_t id, std::int32_t dx, std::int32_t dy, std::int32_t dz,
                   std::int32_t gravity);
    void run() override;
    // Clears the item's gravity pid and its actor's animating flag.
    void on_terminate() override;
    const char* name() const override { return "gravity"; }
    const char* save_tag() const override { return "gravity"; }
    void save(SaveWriter& out) const override;
    void load(SaveReader& in) override;

    World& world;
    std::int32_t velocity_x;
    std::int32_t velocity_y;
    std::int32_t velocity_z;
    std::int32_t gravity;
};

}  // namespace vr
