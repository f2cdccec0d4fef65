// Putting the Avatar back on firm ground when it falls out of the world.
#include "world/world.h"

namespace vr {

void World::void_rescue() {}

}  // namespace vr
