#include "combat/turn_combat.h"

#include "world/world.h"

namespace vr {

TurnCombat::TurnCombat(World& w) : world(w) {
    world.kernel.filter = [this](const Process& process) { return holds(process); };
}

void TurnCombat::end_fight(std::int32_t outcome) {
    if (!running) return;
    running = false;
    last_outcome = outcome;
}

void TurnCombat::drop_fight() {
    running = false;
}

bool TurnCombat::holds(const Process&) const {
    return false;
}

void TurnCombat::pre_tick() {}

void TurnCombat::tick() {}

void TurnCombat::register_options() {}

}  // namespace vr
