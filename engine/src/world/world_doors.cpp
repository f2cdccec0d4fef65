// Doors: which shapes are doors, and clearing actors out of doors that closed on them.
#include <string>

#include "gamedata/game_data.h"
#include "world/world.h"

namespace vr {

bool World::is_door(std::uint32_t shape) const {
    if (shape >= door_cache_size) return false;
    if (door_cache.empty()) door_cache.assign(door_cache_size, -1);
    std::int8_t& known = door_cache[shape];
    if (known < 0) known = game_data.usecode.class_name(shape).find("DOOR") != std::string::npos ? 1 : 0;
    return known == 1;
}

void World::close_doors_on_actors() {}

}  // namespace vr
