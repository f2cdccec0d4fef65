/*
 * Finds an object by id and lets its virtual as_actor, not the id's range, decide whether it is a
 * character.
 */
#include "world/actor.h"

#include "world/world_objects.h"

namespace vr {

Actor* actor_of(WorldObjects& world, std::uint16_t id) {
    Item* item = world.objects.find(id);
    // An unknown id leaves no item to ask.
    return item ? item->as_actor() : nullptr;
}

const Actor* actor_of(const WorldObjects& world, std::uint16_t id) {
    return actor_of(world.objects, id);
}

const Actor* actor_of(const ObjectTable& objects, std::uint16_t id) {
    const Item* item = objects.find(id);
    return item ? item->as_actor() : nullptr;
}

}  // namespace vr
