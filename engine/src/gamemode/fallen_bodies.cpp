// Bodies that the view draws lying down because their shapes cannot show it themselves.
#include "gamedata/game_data.h"
#include "gamemode/game_mode.h"
#include "world/actor.h"
#include "world/world.h"

namespace vr {

namespace {

// The actions that end with a character on the ground: dying, and being knocked down.
constexpr std::uint32_t kDieAction = 14, kKnockedDownAction = 44;

}  // namespace

bool GameMode::drawn_fallen(std::uint16_t id) const {
    const Item* item = world->objects.find(id);
    const Actor* actor = item ? item->as_actor() : nullptr;
    if (!actor || !(actor->actor_flags & actor_flag::dead)) return false;
    const AnimData& anim = m_game_data.anim;
    return !anim.action(actor->shape, kDieAction) && !anim.action(actor->shape, kKnockedDownAction);
}

bool GameMode::any_drawn_fallen() const {
    for (std::uint16_t id = 1; id <= ObjectTable::last_actor_id; ++id)
        if (drawn_fallen(id)) return true;
    return false;
}

}  // namespace vr
