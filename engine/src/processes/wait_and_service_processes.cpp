/*
 * Carries out small jobs of the world, one run at a time. The delay counts its runs, the teleport
 * and the item destruction act on their first run and terminate, and the egg hatcher repeats its
 * pass without ending itself. Clearing a feigned death goes through stages, chaining two
 * animations and a delay by waiting on their pids.
 */
#include "processes/wait_and_service_processes.h"

#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "world/process_types.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_upkeep.h"

namespace vr {

namespace {

constexpr std::int32_t rise_action = 14;
constexpr std::int32_t stand_up_action = 4;

}  // namespace

void DelayProcess::run() {
    // The old value decides: with count 2 the first run leaves 1 and goes on, and the second sees
    // 1 and ends.
    const std::int32_t before = count--;
    if (before < 2) terminate();
}

void DelayProcess::save(SaveWriter& out) const {
    out.put_u32(static_cast<std::uint32_t>(count));
}

void DelayProcess::load(SaveReader& in) {
    count = static_cast<std::int32_t>(in.read_u32());
}

void NotifyProcess::on_terminate() {
    // Calling an empty std::function throws, and a handle without a callback is normal.
    if (callback) callback(result);
}

DestroyItemProcess::DestroyItemProcess(WorldObjects& w, std::uint16_t id) : world(w) {
    item = id;
    type = process_type::destroy_item;
}

void DestroyItemProcess::run() {
    // Destroying the item kills the item's processes; clearing our own item first keeps this one
    // out of that.
    const std::uint16_t id = item;
    item = 0;
    world.destroy_item(id);
    terminate();
}

void EggHatcherProcess::run() {
    world.hatch_egg();
}

TeleportProcess::TeleportProcess(WorldUpkeep& w, std::int32_t to_map, std::int32_t to_egg)
    : world(w), map(to_map), egg(to_egg) {
    type = process_type::teleport;
}

void TeleportProcess::run() {
    world.teleport_to_egg(map, egg);
    terminate();
}

void TeleportProcess::save(SaveWriter& out) const {
    out.put_u32(static_cast<std::uint32_t>(map));
    out.put_u32(static_cast<std::uint32_t>(egg));
}

void TeleportProcess::load(SaveReader& in) {
    map = static_cast<std::int32_t>(in.read_u32());
    egg = static_cast<std::int32_t>(in.read_u32());
}

ClearFeignProcess::ClearFeignProcess(WorldObjects& o, WorldProcesses& p, std::uint16_t actor)
    : objects(o), processes(p) {
    item = actor;
    type = process_type::clear_feign;
}

void ClearFeignProcess::run() {
    // Looked up again on every run, because the actor may be gone after a wait.
    Item* object = objects.objects.find(item);
    Actor* actor = object ? object->as_actor() : nullptr;
    if (!actor) {
        terminate();
        return;
    }
    // The phase moves on before any wait, so the run after the wait takes the next stage: 0 and 1
    // animate, 2 pauses, 3 clears the flag. It is saved so that a loaded process resumes at its
    // stage.
    const std::int32_t p = phase++;
    if (p < 2) {
        // Getting up: two animations, each after the previous one.
        const std::int32_t action = p == 0 ? rise_action : stand_up_action;
        // With pid 0 there is nothing to wait for, and the next run goes on to the next phase.
        if (const std::uint16_t pid = processes.start_actor_anim(item, action, actor->direction, 0))
            wait_for(pid);
        return;
    }
    if (p == 2) {
        std::unique_ptr<Process> delay = std::make_unique<DelayProcess>(pause_runs);
        if (const std::uint16_t pid = processes.kernel.add_process(delay)) wait_for(pid);
        return;
    }
    actor->actor_flags &= ~actor_flag::feign_death;
    terminate();
}

void ClearFeignProcess::save(SaveWriter& out) const {
    out.put_u32(static_cast<std::uint32_t>(phase));
}

void ClearFeignProcess::load(SaveReader& in) {
    phase = static_cast<std::int32_t>(in.read_u32());
}

}  // namespace vr
