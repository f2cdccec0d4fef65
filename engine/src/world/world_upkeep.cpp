// Steps of the world's upkeep that arrive with the stitched world; for now each does nothing, so
// that the world step already calls them in their places.
#include "world/world.h"

namespace vr {

void World::stitch_frame() {}

}  // namespace vr
