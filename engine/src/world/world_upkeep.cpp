// Steps of the world's upkeep that arrive with the map loading, the stitched world and the barks;
// for now each does nothing, so that the world step already calls them in their places.
#include "world/world.h"

namespace vr {

void World::stitch_frame() {}
void World::void_rescue() {}
void World::close_doors_on_actors() {}
void World::animate_items() {}
void World::update_barks() {}
void World::hatch_egg() {}
bool World::teleport_to_egg(std::int32_t, std::int32_t) {
    return false;
}

}  // namespace vr
