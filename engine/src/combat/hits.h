#pragma once
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "world/combat_hooks.h"
#include "world/current_map.h"
#include "world/world_roles.h"

namespace vr {

class Actor;

// The one place where blows, missiles, falls, explosions and scripts land, and where actors die.
class CombatHits : public HitHooks {
public:
    CombatHits(WorldObjects& objects, WorldMap& map, WorldMotion& motion, WorldProcesses& processes,
               WorldFeatures& features, WorldSave& save, WorldTalk& talk, WorldScreen& screen)
        : objects(objects),
          map(map),
          motion(motion),
          processes(processes),
          features(features),
          save(save),
          talk(talk),
          screen(screen) {}
    CombatHits(const CombatHits&) = delete;
    CombatHits& operator=(const CombatHits&) = delete;

    std::uint16_t receive_hit(std::uint16_t target, std::uint16_t attacker, std::int32_t direction,
                              std::int16_t damage, std::uint16_t damage_type) override;
    // A chain of explosions runs from a work list, depth first as the hits fall, so that a long
    // chain of explosive items does not grow the stack.
    void explode_item(std::uint16_t id, bool destroy, bool blast) override;
    void train_stat(std::int32_t stat, std::int32_t amount) override;
    // death.cpp.
    void kill_actor(std::uint16_t actor, std::uint16_t damage_type) override;
    std::unique_ptr<Process> saved_process(std::string_view tag) override;

    WorldObjects& objects;
    WorldMap& map;
    WorldMotion& motion;
    WorldProcesses& processes;
    WorldFeatures& features;
    WorldSave& save;
    WorldTalk& talk;
    WorldScreen& screen;

private:
    // One blast still handing out its hits.
    struct Blast {
        WorldPoint at;
        std::vector<std::uint16_t> victims;
        std::size_t next = 0;
    };

    void hit_object(std::uint16_t target, std::uint16_t attacker, std::int32_t direction);
    void hit_actor(std::uint16_t target, std::uint16_t attacker, std::int32_t direction, std::int32_t damage,
                   std::uint16_t damage_type);
    // The victim's reaction once the hit points are settled: combat mode, block or recoil.
    void react(std::uint16_t target, std::uint16_t attacker, std::int32_t direction, std::int32_t damage);
    // Stops the actor's animations (and its walk with `walk`) and clears its animating flag.
    void stop_actor(Actor& actor, bool walk);
    void run_blasts();

    std::vector<Blast> blasts;
    bool blasting = false;
};

}  // namespace vr
