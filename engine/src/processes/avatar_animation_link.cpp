#include "processes/avatar_animation_link.h"

#include "world/actor.h"
#include "world/world.h"

namespace vr {

AvatarAnimationLink default_animation_link() {
    AvatarAnimationLink link;
    link.simulate = [](World& world, std::uint16_t actor, std::int32_t, std::int32_t, const TrialStart* from,
                       bool) {
        ActionTrial trial;
        if (from)
            trial.end = from->point;
        else if (auto at = world.item_position(actor))
            trial.end = *at;
        return trial;
    };
    link.turn_to = [](World& world, std::uint16_t id, std::int32_t direction) -> std::uint16_t {
        Item* item = world.objects.find(id);
        Actor* actor = item ? item->as_actor() : nullptr;
        if (!actor || actor->direction == direction) return 0;
        const bool combat = (actor->actor_flags & actor_flag::in_combat) != 0;
        return world.start_actor_anim(id, combat ? 15 : 2, direction, 0);
    };
    link.frames_played = [](const Process&) { return 0; };
    link.configure = [](Process&, std::int32_t, const WorldPoint*) {};
    return link;
}

}  // namespace vr
