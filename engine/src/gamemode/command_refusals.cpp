// Why a command of the keys, the pad or the side panel cannot be carried out now, and the windows
// that the commands and the side panel both open, so that they refuse for the same reasons and say
// so alike.
#include "gamemode/game_mode.h"
#include "world/actor.h"
#include "world/equipment.h"
#include "world/gump.h"
#include "world/world.h"

namespace vr {

namespace {

constexpr std::int32_t kBackpackSlot = 7;
constexpr std::uint16_t kPaperdollShape = 1;

}  // namespace

std::string GameMode::avatar_refusal() const {
    const Item* item = world->objects.avatar_item();
    const Actor* avatar = item ? item->as_actor() : nullptr;
    if (!avatar) return "There is no Avatar.";
    if (avatar->actor_flags & actor_flag::dead) return "The Avatar is dead.";
    if (world->talk.avatar_stasis) return "The Avatar cannot act now.";
    return {};
}

std::string GameMode::window_refusal() const {
    if (world->gumps.top_modal()) return "Close the open window first.";
    if (atlas.shown || help.page >= 0) return "Close the map or the help first.";
    return {};
}

bool GameMode::refuse(const std::string& why) {
    if (why.empty()) return false;
    world->refusal_cursor_time = World::refusal_cursor_steps;
    toast(why, 60);
    return true;
}

void GameMode::open_backpack() {
    if (refuse(avatar_refusal())) return;
    const std::uint16_t pack = equipped_item(*world, avatar_id, kBackpackSlot);
    if (!pack) {
        refuse("You have no backpack.");
        return;
    }
    // The game's script for the backpack opens its window; a game without one says so.
    if (world->call_usecode_event(pack, WorldObjects::event_use) == 0 &&
        !world->gumps.container_gump_for(pack))
        refuse("The backpack does not open.");
}

void GameMode::open_paperdoll(PaperdollWay way) {
    if (Gump* doll = world->gumps.container_window_for(avatar_id)) {
        world->gumps.raise(*doll);
        return;
    }
    std::string why = window_refusal();
    if (why.empty()) why = avatar_refusal();
    if (refuse(why)) return;
    if (way == PaperdollWay::use_event)
        world->call_usecode_event(avatar_id, WorldObjects::event_use);
    else
        world->open_container_gump(avatar_id, kPaperdollShape);
}

}  // namespace vr
