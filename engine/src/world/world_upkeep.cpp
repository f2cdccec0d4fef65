// Steps of the world's upkeep that arrive with the stitched world and the barks; for now each does
// nothing, so that the world step already calls them in their places.
#include "world/world.h"

namespace vr {

void World::stitch_frame() {}
void World::update_barks() {}

}  // namespace vr
