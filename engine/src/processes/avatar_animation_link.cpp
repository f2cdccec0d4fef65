/*
 * Connects the Avatar mover's callbacks to the animation code along two paths. A trial plays an
 * action on a local AnimTracker and hands back how and where it ended, with the actor left as it
 * is. A turn starts real animation processes, chained so that each waits for the one before. The
 * other two callbacks read and set the fields of a running ActorAnimProcess and leave other kinds
 * of process alone.
 */
#include "processes/avatar_animation_link.h"

#include "gamedata/game_data.h"
#include "processes/actor_anim_process.h"
#include "processes/anim_tracker.h"
#include "world/actor.h"
#include "world/world_features.h"
#include "world/world_motion.h"
#include "world/world_objects.h"
#include "world/world_processes.h"

namespace vr {
namespace {

constexpr std::int32_t stand_action = 2;
constexpr std::int32_t combat_stance = 15;
constexpr std::int32_t turn_counter_clockwise = 32;
constexpr std::int32_t turn_clockwise = 33;
// Combat mode set aside for a run: the actor turns like one out of combat.

ActionTrial simulate_action(WorldObjects& objects, WorldMotion& motion, WorldFeatures& features,
                            std::uint16_t actor, std::int32_t action, std::int32_t direction,
                            const TrialStart* from, bool check_landing) {
    ActionTrial trial;
    if (from)
        trial.end = from->point;
    else if (auto at = objects.item_position(actor))
        trial.end = *at;
    // Negative numbers stop here because the casts below would make them huge, and init would take
    // such a direction as the start state's own.
    if (action < 0 || direction < 0) return trial;
    AnimTracker tracker(motion.collision, features.party);
    const auto act = static_cast<std::uint32_t>(action);
    const auto dir = static_cast<std::uint32_t>(direction);
    if (!tracker.init(actor, act, dir, nullptr, 0)) return trial;
    if (from) {
        // The actor's own state, moved to the trial's start point and previous action.
        AnimState state = tracker.start;
        state.x = from->point.x;
        state.y = from->point.y;
        state.z = from->point.z;
        state.last_action = static_cast<std::uint16_t>(from->last_action);
        // Starting again rebuilds the frame list, because last_action decides whether a repeated
        // walk skips its first frame. Aiming has to follow, since init clears the homing.
        if (!tracker.init(actor, act, dir, &state, 0)) return trial;
        if (from->aimed) tracker.aim_at(from->aim.x, from->aim.y, from->aim.z);
    }
    trial.started = true;
    trial.result = tracker.run_to_end(check_landing);
    trial.end = WorldPoint{tracker.x, tracker.y, tracker.z};
    return trial;
}

}  // namespace

std::uint16_t turn_actor_to(WorldObjects& objects, WorldProcesses& processes, std::uint16_t id,
                            std::int32_t direction) {
    Item* item = direction >= 0 ? objects.objects.find(id) : nullptr;
    Actor* actor = item ? item->as_actor() : nullptr;
    if (!actor) return 0;
    const std::int32_t target = direction & 7;
    std::int32_t current = actor->direction & 7;
    if (target == current) return 0;

    // Counts the clockwise steps to the target: from 7 to 1 it is 2, so the turn goes clockwise;
    // from 1 to 7 it is 6, so it goes the other way. An exact half turn, 4, goes clockwise.
    const std::int32_t sense = (target - current + 8) % 8;
    const std::int32_t step = sense <= 4 ? 1 : -1;
    const bool combat =
        (actor->actor_flags & (actor_flag::in_combat | actor_flag::combat_held)) == actor_flag::in_combat;
    const std::int32_t turning = combat ? combat_stance : step > 0 ? turn_clockwise : turn_counter_clockwise;
    const std::int32_t final_stance = combat ? combat_stance : stand_action;

    if (!objects.game_data.anim.action(actor->shape, static_cast<std::uint32_t>(turning)))
        return processes.start_actor_anim(id, final_stance, target, 0);

    std::uint16_t last = 0;
    const auto start_after = [&](std::int32_t action, std::int32_t dir) {
        const std::uint16_t pid = processes.start_actor_anim(id, action, dir, 0);
        Process* p = pid ? processes.kernel.get_process(pid) : nullptr;
        // A step that did not start is left out of the chain, and the next one waits for the last
        // that did.
        if (!p) return;
        if (last) p->wait_for(last);
        last = pid;
    };
    // A turning step for the present direction and each one passed on the way, then the stance.
    do {
        // From 7 to 1 this turns at 7 and at 0, and the stance then faces 1. current differs from
        // target on entry, so the first turn is due without a test.
        start_after(turning, current);
        current = (current + step + 8) % 8;
    } while (current != target);
    start_after(final_stance, target);
    return last;
}

AvatarAnimationLink default_animation_link(WorldObjects& objects, WorldMotion& motion,
                                           WorldProcesses& processes, WorldFeatures& features) {
    AvatarAnimationLink link;
    link.simulate = [&objects, &motion, &features](std::uint16_t actor, std::int32_t action,
                                                   std::int32_t direction, const TrialStart* from,
                                                   bool check_landing) {
        return simulate_action(objects, motion, features, actor, action, direction, from, check_landing);
    };
    link.turn_to = [&objects, &processes](std::uint16_t actor, std::int32_t direction) {
        return turn_actor_to(objects, processes, actor, direction);
    };
    link.frames_played = [](const Process& p) -> std::int32_t {
        const auto* anim = process_as<ActorAnimProcess>(&p);
        if (!anim || !anim->tracker) return 0;
        // A blocked frame is counted too, as step advances position before it tries the move.
        return static_cast<std::int32_t>(anim->tracker->position);
    };
    link.configure = [](Process& p, std::int32_t skip, const WorldPoint* aim) {
        auto* anim = process_as<ActorAnimProcess>(&p);
        if (!anim) return;
        // A negative skip becomes 0. With a null aim the process keeps the aim fields it already
        // has.
        anim->skip = skip > 0 ? skip : 0;
        if (aim) {
            anim->aim = 1;
            anim->aim_x = aim->x;
            anim->aim_y = aim->y;
            anim->aim_z = aim->z;
        }
    };
    return link;
}

}  // namespace vr
