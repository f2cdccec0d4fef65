#pragma once
// The spots a combatant can walk to in its turn and the routes to them, over the collision queries.
#include <cstdint>
#include <memory>
#include <cstddef>
#include <utility>
#include <vector>

#include "world/collision_queries.h"

namespace vr {

class Actor;
class PartyHooks;

// Where an attacker or walker stands, as the animation tracker takes it.
struct Stance {
    std::int32_t x = 0, y = 0, z = 0;
    std::uint8_t direction = 0;
    std::uint16_t last_action = 0;
    std::uint16_t last_direction = 0;
    std::uint8_t flag_400 = 0;
    std::uint8_t flipped = 0;
    std::uint8_t in_combat = 0;
};

// One spot of the reachable area; spot 0 is the combatant's own place.
struct Spot {
    Stance stance;
    std::int32_t parent = -1;  // the spot it was reached from
    std::int32_t action = 0;   // the walk action used
    std::int32_t direction = 0;
    std::int32_t steps = 0;  // frames played from the parent; 0 the whole action
    std::int32_t cost = 0;   // walked distance from the start, world units
};

// The reachable area of one combatant: a search over its walk action from where it stands, every
// walk simulated against the items round it, frozen while the search runs.
class TurnArea {
public:
    // The walked distance a turn allows before a combatant's bonus, in world units.
    static constexpr std::int32_t base_budget = 300;

    // The most spots an area holds.
    static constexpr std::size_t spot_cap = 6000;

    // The party may be absent. The search's storage is made here with room for the largest area, so
    // that no turn of a fight asks the heap for it.
    TurnArea(Collision& collision, const std::unique_ptr<PartyHooks>& party);

    // Fills `spots` with the places the actor reaches within the budget, its own place first; none
    // for a non-actor. An area of more than one spot logs its size and the time it took.
    void build(std::uint16_t id, std::int32_t budget);
    // The spot's chain of spots from spot 0, in walking order; empty out of range.
    std::vector<std::int32_t> route_to(std::int32_t index) const;
    // The same into `out`, whose storage is reused.
    void route_to(std::int32_t index, std::vector<std::int32_t>& out) const;
    // Where the actor stands now.
    Stance stance_of(const Actor& actor) const;

    std::vector<Spot> spots;
    // Milliseconds the last search took.
    double last_ms = 0;

private:
    Collision& collision;
    const std::unique_ptr<PartyHooks>& party;
    // The search's depth of each spot and its queue (a heap of priority and spot, least first).
    std::vector<std::int32_t> m_depth;
    std::vector<std::pair<std::int64_t, std::int32_t>> m_queue;
};

}  // namespace vr
