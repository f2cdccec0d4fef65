// Steps of the world's upkeep that arrive with the barks; for now each does nothing, so that the
// world step already calls them in their places.
#include "world/world.h"

namespace vr {

void World::update_barks() {}

}  // namespace vr
