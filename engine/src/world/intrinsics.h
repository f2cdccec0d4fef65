#pragma once

namespace vr {

class World;

// Fills the world's usecode machine's intrinsic table with the bodies that act on this world.
// The table is filled as the intrinsic groups arrive; until then the slots stay empty and a script
// that calls one gets the machine's missing-intrinsic handling.
void register_intrinsics(World& world);

}  // namespace vr
