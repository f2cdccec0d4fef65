// Services that start a character's processes: animation, path-finding, activity and combat mode.
#include <memory>

#include "world/actor.h"
#include "world/process_types.h"
#include "world/world.h"

namespace vr {
namespace {

// Turns requests about a character, named by object id, into kernel processes. The id is first
// resolved to an Actor and refused if it is none; the hooks in `processes` then build the process,
// and `add` hands it to the kernel and returns its pid, with 0 meaning that nothing was started.
// Setting an activity goes through the same services as direct calls do. Combat mode is a flag on
// the actor that both entering and leaving test first, so a repeated call changes nothing.
constexpr std::int32_t combat_music_track = 98;
constexpr std::uint32_t event_combat_start = 0x11;
// Activities with a meaning of their own: wandering about, fighting, standing.
constexpr std::int32_t activity_loiter = 0;
constexpr std::int32_t activity_combat = 1;
constexpr std::int32_t activity_stand = 2;
constexpr std::int32_t stand_animation = 2;

Actor* find_actor(ObjectTable& objects, std::uint16_t id) {
    Item* item = objects.find(id);
    return item ? item->as_actor() : nullptr;
}

// Adds a process the hooks made; 0 for none.
std::uint16_t add(Kernel& kernel, std::unique_ptr<Process> process) {
    return kernel.add_process(process);
}

// A listed actor outside the fast area, while there is one, is not animated.
bool may_animate(const World& world, const Actor* actor) {
    if (!actor || !world.processes) return false;
    return !(world.fast_center_valid && actor->grid_cell >= 0 && !(actor->flags & item_flag::fast_area));
}

}  // namespace

std::uint16_t World::start_actor_anim(std::uint16_t id, std::int32_t animation, std::int32_t direction,
                                      std::int32_t steps) {
    if (!may_animate(*this, find_actor(objects, id))) return 0;
    return add(kernel, processes->actor_anim(id, animation, direction, steps));
}

std::uint16_t World::start_actor_gesture(std::uint16_t id, std::int32_t animation, std::int32_t direction) {
    if (!may_animate(*this, find_actor(objects, id))) return 0;
    // The process is turned into a gesture while still owned here, before the kernel gets it. The
    // hooks may give none, hence the test.
    std::unique_ptr<Process> process = processes->actor_anim(id, animation, direction, 0);
    if (process) processes->make_gesture(*process);
    return add(kernel, std::move(process));
}

std::uint16_t World::pathfind_to(std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t z,
                                 std::uint16_t target) {
    if (!find_actor(objects, id)) return 0;
    // The old search goes first, so two never steer one character. Without hooks the call still
    // stops it and returns 0.
    kernel.kill_processes(id, process_type::pathfind);
    return processes ? add(kernel, processes->pathfind(id, x, y, z, target)) : 0;
}

std::uint16_t World::set_activity(std::uint16_t id, std::int32_t activity) {
    Actor* actor = find_actor(objects, id);
    if (!actor) return 0;
    // Stored before the switch, so a value with no case of its own is recorded too, cut to its low
    // 16 bits.
    actor->activity = static_cast<std::uint16_t>(activity);
    switch (activity) {
        case activity_loiter:
            kernel.kill_processes(id, process_type::loiter);
            kernel.kill_processes(id, process_type::pathfind);
            if (!processes) return 0;
            add(kernel, processes->loiter(id, -1));
            // The caller gets the pid of the short delay, not of the loitering, so waiting on the
            // result does not mean waiting for the loitering to end.
            return add(kernel, processes->delay(1));
        case activity_combat:
            set_in_combat(id);
            return 0;
        case activity_stand:
            return start_actor_anim(id, stand_animation, actor->direction, 0);
        default:
            return 0;
    }
}

void World::set_in_combat(std::uint16_t id) {
    Actor* actor = find_actor(objects, id);
    if (!actor || (actor->actor_flags & actor_flag::in_combat)) return;
    // The Avatar gets no combat process, and its running processes are left alone.
    if (id == avatar_id) {
        actor->actor_flags |= actor_flag::in_combat;
        if (sound) sound->play_override_music(combat_music_track);
        talk.end_talk_for_fight(0, "combat mode");
        return;
    }
    if (creatures && creatures->has_state(id)) {
        actor->actor_flags |= actor_flag::in_combat;
        return;
    }
    // This has to come before the event: done later, it would also kill the script that the event
    // starts for this character.
    kernel.kill_processes(id, Kernel::any_type);
    const std::uint16_t script = call_event_u16(id, event_combat_start, 0);
    std::unique_ptr<Process> combat = processes ? processes->combat(id) : nullptr;
    Process* fight = combat.get();
    // `fight` points into a process the kernel now owns, so it is used only when the kernel took
    // it. The fight then waits until the event's script is done.
    if (add(kernel, std::move(combat)) != 0 && script != 0) fight->wait_for(script);
    // Looked up again, since the event may have removed the character. The flag is set even if no
    // combat process could be made.
    if (Actor* still = find_actor(objects, id)) still->actor_flags |= actor_flag::in_combat;
}

void World::clear_in_combat(std::uint16_t id) {
    Actor* actor = find_actor(objects, id);
    if (!actor || !(actor->actor_flags & actor_flag::in_combat)) return;
    kernel.kill_processes(id, process_type::combat);
    actor->actor_flags &= ~actor_flag::in_combat;
    if (id == avatar_id && sound) sound->end_override_music();
}

}  // namespace vr
