#include "combat/turn_combat.h"

#include "world/actor.h"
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

bool TurnCombat::hostile_target(std::uint16_t id) const {
    // Engine flags of characters that never count as foes, and of those that need combat mode to.
    constexpr std::uint16_t never_foe_ext = 0x40;
    constexpr std::uint16_t creature_needs_combat_ext = 0x20;
    constexpr std::uint16_t unseen_flags = item_flag::ethereal | item_flag::invisible;
    if (id == 1) return false;
    const Item* item = world.objects.find(id);
    const Actor* actor = item ? item->as_actor() : nullptr;
    const Item* avatar_item = world.objects.find(1);
    const Actor* avatar = avatar_item ? avatar_item->as_actor() : nullptr;
    if (!actor || !avatar || (actor->actor_flags & actor_flag::dead) || actor->grid_cell < 0) return false;
    if (world.in_same_party(1, id) || (actor->ext_flags & never_foe_ext)) return false;
    if (world.map.fast.any() && !(actor->flags & item_flag::fast_area)) return false;
    if (actor->mapnum != avatar->mapnum || (actor->flags & unseen_flags)) return false;

    const bool in_combat = actor->actor_flags & actor_flag::in_combat;
    const bool fights_party =
        in_combat && actor->target != 0 && (actor->target == 1 || world.in_same_party(1, actor->target));
    if (actor->alignment & 1) return fights_party;
    const bool enemy = (actor->enemy_alignment & avatar->alignment) != 0;
    const bool creature = world.creatures && world.creatures->record(actor->shape).has_value();
    return fights_party || (enemy && creature && !(actor->ext_flags & creature_needs_combat_ext)) ||
           (in_combat && enemy);
}

void TurnCombat::register_options() {}

}  // namespace vr
