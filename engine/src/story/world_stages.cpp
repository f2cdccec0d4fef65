#include "story/world_stages.h"

#include "world/world.h"

namespace vr {

bool WorldStages::empty_egg_hatch(const Item& egg) {
    ++hatch_attempts[{world.map.map_number, egg.x, egg.y, egg.z}];
    return false;
}

void WorldStages::look_transform(PaletteTransform& out) const {
    out = PaletteTransform{};
}

bool WorldStages::skip_lightning(std::uint16_t) const {
    return false;
}

void WorldStages::tick() {}

void WorldStages::reset() {
    hatch_attempts.clear();
}

}  // namespace vr
