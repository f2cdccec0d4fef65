#pragma once
// How the Avatar mover reaches the animation side: playing an action ahead, the classic turn, and
// the frames and aim of a started animation. The mover holds one set; tests give their own.
#include <cstdint>
#include <functional>

#include "world/current_map.h"
#include "world/world_roles.h"

namespace vr {

class Process;

// Where a trial starts when it is not the actor's present state.
struct TrialStart {
    WorldPoint point;
    std::int32_t last_action = 2;
    // When set, the action is steered to end at `aim` (as a started animation's aim would steer it).
    bool aimed = false;
    WorldPoint aim{};
};

// What playing one action ahead found.
struct ActionTrial {
    std::int32_t result = 0;  // 0 blocked, 1 runs but ends without firm footing, 2 completes
    WorldPoint end;           // where it ends (where it stopped when blocked)
    bool started = false;     // false when the action could not be played at all (no such action)
};

struct AvatarAnimationLink {
    // Plays `action` in `direction` ahead for the actor, from its own state or from `from`, with or
    // without the landing check.
    std::function<ActionTrial(std::uint16_t actor, std::int32_t action, std::int32_t direction,
                              const TrialStart* from, bool check_landing)>
        simulate;
    // Turns the actor to the direction with its turning animation; the pid of the last one, 0 when none.
    std::function<std::uint16_t(std::uint16_t actor, std::int32_t direction)> turn_to;
    // How many frames the running animation process has played so far.
    std::function<std::int32_t(const Process&)> frames_played;
    // Hands a new animation process the frames to skip from its front and, when not null, its aim.
    std::function<void(Process&, std::int32_t skip, const WorldPoint* aim)> configure;
};

// The engine's link in one world, which must outlive it: trials played by an animation tracker, the
// turn of `turn_actor_to`, and the frames and aim of an `ActorAnimProcess`.
AvatarAnimationLink default_animation_link(WorldObjects& objects, WorldMotion& motion,
                                           WorldProcesses& processes, WorldFeatures& features);

// Turns the actor round to the direction one step at a time with its turning animation (the combat
// stance in combat), each step waiting for the one before, and ends in the stance facing it; only
// the stance when the shape has no turning animation. The pid of the last one started; 0 for a
// negative direction, a missing actor, or one already facing that way.
std::uint16_t turn_actor_to(WorldObjects& objects, WorldProcesses& processes, std::uint16_t actor,
                            std::int32_t direction);

}  // namespace vr
