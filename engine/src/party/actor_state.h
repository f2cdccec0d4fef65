#pragma once
#include "world/actor.h"

namespace vr {

// Whether the actor is alive: its dead flag is clear.
inline bool is_alive(const Actor& a) {
    return !(a.actor_flags & actor_flag::dead);
}

}  // namespace vr
