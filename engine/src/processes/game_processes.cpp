#include "processes/game_processes.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "world/world.h"

namespace vr {

namespace {

constexpr std::uint16_t avatar_id = 1;
constexpr std::uint32_t steps_per_hour = 27000;
constexpr std::uint32_t schedule_time_unit = 1800;
constexpr std::uint32_t schedule_event = 0x08;
constexpr std::int32_t last_character = 255;

Actor* live_actor(World& world, std::uint16_t id) {
    Item* item = world.objects.find(id);
    Actor* actor = item ? item->as_actor() : nullptr;
    return actor && !(actor->actor_flags & actor_flag::dead) ? actor : nullptr;
}

std::uint32_t game_time(const World& world) {
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(world.kernel.frame / 2) + world.clock_offset);
}

}  // namespace

void HealProcess::run() {
    Actor* avatar = live_actor(world, avatar_id);
    if (!avatar) {
        terminate();
        return;
    }
    ++counter;
    if (counter == mana_step) {
        if (avatar->mana < 2 * avatar->intelligence) ++avatar->mana;
    } else if (counter >= heal_step) {
        if (avatar->hit_points < 2 * avatar->strength) ++avatar->hit_points;
        counter = 0;
        hunger = std::min(hunger + 1, max_hunger);
    }
}

void HealProcess::save(SaveWriter& out) const {
    out.put_u32(hunger);
    out.put_u32(static_cast<std::uint32_t>(counter));
}

void HealProcess::load(SaveReader& in) {
    hunger = in.read_u32();
    counter = static_cast<std::int32_t>(in.read_u32());
}

void SchedulerProcess::run() {
    if (next == 0) {
        const std::uint32_t hour = game_time(world) / steps_per_hour;
        if (hour <= last_hour) return;
        last_hour = hour;
        next = 1;
    }
    if (next > last_character) {
        next = 0;
        return;
    }
    while (next <= last_character) {
        const auto id = static_cast<std::uint16_t>(next++);
        if (!live_actor(world, id)) continue;
        const std::uint32_t time = game_time(world) / schedule_time_unit;
        const std::array<std::uint8_t, 4> arg = {static_cast<std::uint8_t>(time),
                                                 static_cast<std::uint8_t>(time >> 8),
                                                 static_cast<std::uint8_t>(time >> 16), 0};
        if (const std::uint16_t script = world.call_usecode_event(id, schedule_event, arg)) wait_for(script);
        break;
    }
    if (next > last_character) next = 0;
}

void SchedulerProcess::save(SaveWriter& out) const {
    out.put_u32(last_hour);
    out.put_u32(static_cast<std::uint32_t>(next));
}

void SchedulerProcess::load(SaveReader& in) {
    last_hour = in.read_u32();
    next = static_cast<std::int32_t>(in.read_u32());
}

void StartupProcess::run() {
    std::fprintf(stderr, "startup: FIRST egg not found\n");
    world.startup_done = 99;
    terminate();
}

ActorAnimProcess::ActorAnimProcess(World& w, std::uint16_t actor, std::int32_t anim, std::int32_t dir,
                                   std::int32_t count)
    : world(w), action(anim), direction(dir), steps(count) {
    item = actor;
    type = process_type::actor_anim;
    if (Actor* a = live_actor(world, actor)) a->actor_flags |= actor_flag::animating;
}

void ActorAnimProcess::run() {
    terminate();
}

void ActorAnimProcess::on_terminate() {
    Item* object = world.objects.find(item);
    if (Actor* a = object ? object->as_actor() : nullptr) a->actor_flags &= ~actor_flag::animating;
}

LoiterProcess::LoiterProcess(World& w, std::uint16_t actor, std::int32_t count) : world(w), rounds(count) {
    item = actor;
    type = process_type::loiter;
}

PathfindProcess::PathfindProcess(World& w, std::uint16_t actor, std::int32_t to_x, std::int32_t to_y,
                                 std::int32_t to_z, std::uint16_t target_item, std::uint32_t path_flags)
    : world(w), x(to_x), y(to_y), z(to_z), target(target_item), flags(path_flags) {
    item = actor;
    type = process_type::pathfind;
}

}  // namespace vr
