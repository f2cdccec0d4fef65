#pragma once

namespace vr {

class World;

namespace invasion {

// The restored invasion's per-step check; does nothing while its variant is off (for now always).
void tick(World& world);

}  // namespace invasion
}  // namespace vr
