// Taking items into the Avatar's backpack, and piling them onto a like pile there.
#include <algorithm>

#include "gamedata/fix_switches.h"
#include "gamedata/log_line.h"
#include "gamemode/game_mode.h"
#include "gamemode/stacking.h"
#include "world/actor.h"
#include "world/equipment.h"
#include "world/message_feed.h"
#include "world/world.h"

namespace vr {

namespace {

constexpr std::int32_t kBackpackSlot = 7;
constexpr std::uint32_t kStackGrewEvent = 12;
// The message feed's game channel and its kind for takes.
constexpr std::uint32_t kFeedChannel = 0;
constexpr std::int32_t kTakenKind = 3;

}  // namespace

bool GameMode::take_item(std::uint16_t id) {
    const Item* avatar = world->objects.avatar_item();
    // The actor test comes before the slot lookup, so a world without an Avatar ends the take with
    // no message.
    if (!world->objects.find(id) || !avatar || !avatar->as_actor()) return false;
    const std::uint16_t backpack = equipped_item(*world, avatar_id, kBackpackSlot);
    // An empty refusal means go on. The check runs first because it can name a reason, while a
    // failed move gets one general text.
    std::string refusal = backpack ? world->move_into_container_check(id, backpack) : "No backpack";
    if (refusal.empty() && !world->move_to_container(id, backpack, true, true))
        refusal = "It won't go in your backpack";
    if (!refusal.empty()) {
        world->show_pointer_message(refusal);
        return false;
    }
    // The name is read before join_stack, which may destroy the item when a pile takes it whole.
    const std::string name = display_name(*world, *world, *world, id, false);
    world->alert_npcs_near_take(id);
    join_stack(id);
    world->messages.push(kFeedChannel, kTakenKind, "Taken: " + name + ".");
    return true;
}

std::uint16_t GameMode::join_stack(std::uint16_t id) {
    // Returns the id of the pile that took the item, or 0 when nothing was joined; an item outside
    // a container is left alone.
    if (!fix_switches().v212) return 0;
    Item* item = world->objects.find(id);
    if (!item || item->parent == 0) return 0;
    const std::uint32_t family = world->type_flags_of(id).family();
    const Item* container = world->objects.find(item->parent);
    if (!container) return 0;
    for (std::uint16_t other_id : container->contents) {
        Item* stack = world->objects.find(other_id);
        // A pile of 666 is passed over, while one of 665 still has room for a piece.
        if (other_id == id || !stack || stack->quality > kMaxStack - 1) continue;
        if (!can_merge(item->shape, item->frame, stack->shape, stack->frame, family, fix_switches().bug_fixes))
            continue;
        const std::uint32_t total = (item->quality == 0 ? 1u : item->quality) + stack->quality;
        log_line("v2.12 stacking: item %u (shape %u frame %u) joined stack %u in container %u (now %u)",
                 id, item->shape, item->frame, other_id, container->objid, std::min(total, kMaxStack));
        add_to_pile(id, other_id);
        // The first fitting pile ends the search, so contents is not read again after the item may
        // have been destroyed.
        return other_id;
    }
    return 0;
}

void GameMode::add_to_pile(std::uint16_t id, std::uint16_t pile) {
    Item* item = world->objects.find(id);
    Item* stack = world->objects.find(pile);
    if (!item || !stack) return;
    // A quantity of 0 is one piece.
    const std::uint32_t total = (item->quality == 0 ? 1u : item->quality) + stack->quality;
    // The pile is capped and the rest stays with the item: 600 and 100 make 700, so the pile holds
    // 666 and the item keeps 34.
    stack->quality = static_cast<std::uint16_t>(std::min(total, kMaxStack));
    world->call_usecode_event(pile, kStackGrewEvent);
    if (total > kMaxStack)
        item->quality = static_cast<std::uint16_t>(total - kMaxStack);
    else
        world->destroy_item_keep_contents(id, false);
}

}  // namespace vr
