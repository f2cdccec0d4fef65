#include <memory>

#include "combat/creatures.h"
#include "processes/game_processes.h"
#include "processes/process_types.h"
#include "processes/world_processes.h"
#include "world/actor.h"
#include "world/world.h"

namespace vr {

namespace {

constexpr std::uint16_t avatar_id = 1;
constexpr std::int32_t combat_music_track = 98;
// The event a character's script gets when the character goes into combat mode.
constexpr std::uint32_t event_combat_start = 0x11;
constexpr std::uint16_t activity_loiter = 0;
constexpr std::uint16_t activity_combat = 1;
constexpr std::uint16_t activity_stand = 2;
constexpr std::int32_t stand_animation = 2;

Actor* find_actor(World& world, std::uint16_t id) {
    Item* item = world.objects.find(id);
    return item ? item->as_actor() : nullptr;
}

// Hands a process to the kernel; its pid, 0 when no pid was free.
std::uint16_t start(World& world, std::unique_ptr<Process> process) {
    return world.kernel.add_process(process);
}

}  // namespace

std::uint16_t World::start_actor_anim(std::uint16_t actor, std::int32_t animation, std::int32_t direction,
                                      std::int32_t steps) {
    const Actor* a = find_actor(*this, actor);
    if (!a) return 0;
    // Characters outside the fast area stand still until they come near.
    const bool in_play = !fast_center_valid || a->grid_cell < 0 || (a->flags & item_flag::fast_area);
    if (!in_play) return 0;
    return start(*this, std::make_unique<ActorAnimProcess>(*this, actor, animation, direction, steps));
}

std::uint16_t World::pathfind_to(std::uint16_t actor, std::int32_t x, std::int32_t y, std::int32_t z,
                                 std::uint16_t target) {
    if (!find_actor(*this, actor)) return 0;
    kernel.kill_processes(actor, process_type::pathfind);
    return start(*this, std::make_unique<PathfindProcess>(*this, actor, x, y, z, target, 0));
}

std::uint16_t World::set_activity(std::uint16_t actor, std::uint16_t activity) {
    Actor* a = find_actor(*this, actor);
    if (!a) return 0;
    a->activity = activity;
    switch (activity) {
        case activity_loiter: {
            kernel.kill_processes(actor, process_type::loiter);
            kernel.kill_processes(actor, process_type::pathfind);
            start(*this, std::make_unique<LoiterProcess>(*this, actor, -1));
            return start(*this, std::make_unique<DelayProcess>(1));
        }
        case activity_combat:
            set_in_combat(actor);
            return 0;
        case activity_stand:
            return start_actor_anim(actor, stand_animation, a->direction, 0);
        default:
            return 0;
    }
}

void World::set_in_combat(std::uint16_t actor) {
    Actor* a = find_actor(*this, actor);
    if (!a || (a->actor_flags & actor_flag::in_combat)) return;
    if (actor == avatar_id) {
        a->actor_flags |= actor_flag::in_combat;
        sound.play_override_music(combat_music_track);
        return;
    }
    if (creatures && creatures->driven.count(actor)) {
        a->actor_flags |= actor_flag::in_combat;
        return;
    }
    kernel.kill_processes(actor, Kernel::any_type);
    const std::uint16_t script = call_event_u16(actor, event_combat_start, 0);
    auto fight = std::make_unique<CombatProcess>(*this, actor);
    Process* fight_ptr = fight.get();
    if (start(*this, std::move(fight)) && script) fight_ptr->wait_for(script);
    // The event's script may have taken the character away.
    if (Actor* still = find_actor(*this, actor)) still->actor_flags |= actor_flag::in_combat;
}

void World::clear_in_combat(std::uint16_t actor) {
    Actor* a = find_actor(*this, actor);
    if (!a || !(a->actor_flags & actor_flag::in_combat)) return;
    kernel.kill_processes(actor, process_type::combat);
    a->actor_flags &= ~actor_flag::in_combat;
    if (actor == avatar_id) sound.end_override_music();
}

}  // namespace vr
