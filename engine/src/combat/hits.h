#pragma once
#include <cstdint>

#include "world/combat_hooks.h"

namespace vr {

class World;

// Hits on objects and explosions. Hits on characters follow the combat rules, which arrive with
// combat; for now a character takes no hit.
class CombatHits : public HitHooks {
public:
    explicit CombatHits(World& world) : world(world) {}
    CombatHits(const CombatHits&) = delete;
    CombatHits& operator=(const CombatHits&) = delete;

    std::uint16_t receive_hit(std::uint16_t target, std::uint16_t attacker, std::int32_t direction,
                              std::int16_t damage, std::uint16_t damage_type) override;
    void explode_item(std::uint16_t id, bool destroy, bool blast) override;
    void train_stat(std::int32_t stat, std::int32_t amount) override;

    World& world;
};

}  // namespace vr
