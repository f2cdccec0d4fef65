// Hits, explosions and deaths go to the combat rules; a world without them hits nothing.
#include "world/world_features.h"

namespace vr {

std::uint16_t WorldFeatures::receive_hit(std::uint16_t target, std::uint16_t attacker, std::int32_t direction,
                                         std::int16_t damage, std::uint16_t damage_type) {
    return hits ? hits->receive_hit(target, attacker, direction, damage, damage_type) : 0;
}

void WorldFeatures::explode_item(std::uint16_t id, bool destroy, bool blast) {
    if (hits) hits->explode_item(id, destroy, blast);
}

void WorldFeatures::train_stat(std::int32_t stat, std::int32_t amount) {
    if (hits) hits->train_stat(stat, amount);
}

void WorldFeatures::kill_actor(std::uint16_t actor, std::uint16_t damage_type) {
    if (hits) hits->kill_actor(actor, damage_type);
}

}  // namespace vr
