// The give action: an item into the Avatar's backpack, merged into his stacks, or at his feet.
#include <algorithm>
#include <set>

#include "debug/debug_menu.h"
#include "debug/debug_tools.h"
#include "gamedata/game_data.h"
#include "gumps/container_sorting.h"
#include "world/actor.h"
#include "world/equipment.h"
#include "world/item_weight.h"
#include "world/message_feed.h"
#include "world/world_features.h"
#include "world/world_objects.h"

namespace vr {

namespace {

// Creates the requested item first and then finds a place for it: existing stacks, free room in
// the backpack, or the ground. Stackable items keep their count in the quality field, so merging
// means moving numbers between quality fields and raising the combine event on the stacks changed.
// Until it is placed the new item lies outside the inventory, so each way out of give() must
// either place it or destroy it. The ways out report through give_report().
constexpr std::int32_t kBackpackSlot = 7;
// The most one stack holds.
constexpr std::int32_t kMaxStack = 666;
// A backpack shape whose capacity byte is 0 holds this much.
constexpr std::int32_t kDefaultCapacity = 32;
constexpr std::uint32_t kCombineEvent = 12;
// Containers nested deeper than this are not counted (a damaged save may hold a cycle).
constexpr std::int32_t kDeepestCount = 16;

// Whether the two items make one stack, as if both lay in the Avatar's inventory: the given item
// is outside it until it has been put away, and that alone must not keep it apart.
bool stacks_with(const WorldObjects& world, const Item& carried, Item& given) {
    const std::uint16_t saved = given.flags;
    // Only the held_by_avatar bit is borrowed from the carried item. The old flags must be put
    // back before returning, or the new item would pass for one already in the inventory.
    given.flags = static_cast<std::uint16_t>((saved & ~item_flag::held_by_avatar) |
                                             (carried.flags & item_flag::held_by_avatar));
    const bool same = can_stack(world, carried, given);
    given.flags = saved;
    return same;
}

// How many of the given item the holder carries, through every nested container.
std::int32_t carried_count(const WorldObjects& world, const Item& holder, Item& given, bool quantity,
                           std::set<std::uint16_t>& seen, std::int32_t depth) {
    // Stacks add their quality, at least 1 each; other items add 1 when shape and frame both
    // match. Stacks of 500 and 20 in the pack and 30 in a bag inside it make 550.
    std::int32_t n = 0;
    for (std::uint16_t id : holder.contents) {
        const Item* item = world.objects.find(id);
        // The set is shared by the whole recursion, so an item reached twice counts once and a
        // cycle comes to an end.
        if (!item || !seen.insert(id).second) continue;
        if (item->shape == given.shape) {
            if (quantity && (item->objid == given.objid || stacks_with(world, *item, given)))
                n += std::max<std::int32_t>(item->quality, 1);
            else if (!quantity && item->frame == given.frame)
                n += 1;
        }
        // Descends whatever the shape, since a bag of another kind may hold matching items.
        if (depth < kDeepestCount) n += carried_count(world, *item, given, quantity, seen, depth + 1);
    }
    return n;
}

}  // namespace

bool DebugTools::give(std::int32_t shape, std::int32_t frame, std::int32_t quantity, std::int32_t quality,
                      const std::string& label) {
    std::string name = label;
    // The name falls back from the label to the usecode class and then to the shape number. A
    // negative shape must not reach the unsigned cast.
    if (name.empty() && shape >= 0) name = objects.game_data.usecode.class_name(static_cast<std::uint32_t>(shape));
    if (name.empty()) name = "shape " + std::to_string(shape);
    Actor* a = avatar();
    // Shape 0 is refused too, and negative shapes are caught before the cast could turn them into
    // huge numbers.
    if (shape <= 0 || !a || static_cast<std::uint32_t>(shape) >= objects.game_data.shapes.count()) {
        give_report("No such item: shape " + std::to_string(shape));
        return false;
    }
    const std::uint16_t id =
        objects.create_item(static_cast<std::uint16_t>(shape), static_cast<std::uint16_t>(std::clamp(frame, 0, 255)));
    Item* item = id ? objects.objects.find(id) : nullptr;
    if (!item) {
        give_report("Cannot create shape " + std::to_string(shape));
        return false;
    }
    const bool quantity_item = has_quantity(objects, *item);
    // An item that does not stack is given once, whatever quantity was asked for.
    std::int32_t count = 1;
    if (quantity_item) {
        count = std::clamp(quantity, 1, kMaxStack);
        item->quality = static_cast<std::uint16_t>(count);
    } else if (quality >= 0) {
        // A negative quality keeps what create_item() set; larger ones are capped at the 16-bit
        // limit.
        item->quality = static_cast<std::uint16_t>(std::min(quality, 0xFFFF));
    }
    const std::string text = count >= 2 ? std::to_string(count) + " x " + name : name;
    auto gave_text = [&](Item& given) {
        std::set<std::uint16_t> seen;
        const std::int32_t carried = carried_count(objects, *avatar(), given, quantity_item, seen, 0);
        return "Gave " + text + " (" + std::to_string(carried) + " carried)";
    };
    // Dropping still counts as giving, so this returns true.
    auto drop = [&](const std::string& prefix) {
        const Actor* av = avatar();
        objects.move_item(id, av->x + 32, av->y, av->z, true);
        if (quantity_item) objects.call_usecode_event(id, kCombineEvent, {});
        give_report(prefix + ": " + text + " dropped at his feet");
        return true;
    };

    const std::uint16_t pack_id = equipped_item(objects, avatar_id, kBackpackSlot);
    Item* pack = pack_id ? objects.objects.find(pack_id) : nullptr;
    if (!pack) return drop("No backpack");

    if (quantity_item) {
        std::int32_t left = count;
        // A copy, because the combine events raised in the loop may run usecode that changes the
        // pack's own list.
        const std::vector<std::uint16_t> contents = pack->contents;
        for (std::uint16_t cid : contents) {
            if (left == 0) break;
            Item* stack = objects.objects.find(cid);
            // Only stacks lying directly in the pack are filled; those in nested bags are counted
            // but not topped up. A stack of 666 has no room and is passed over.
            if (!stack || stack->objid == id || !stacks_with(objects, *stack, *item) || stack->quality > kMaxStack - 1) continue;
            // With 500 left and a stack of 400, 266 go over, the stack reaches 666 and 234 remain
            // for the next one.
            const std::int32_t take = std::min(left, kMaxStack - stack->quality);
            stack->quality = static_cast<std::uint16_t>(stack->quality + take);
            left -= take;
            objects.call_usecode_event(cid, kCombineEvent, {});
        }
        if (left == 0) {
            // Counted before the new item goes: it lies outside the Avatar's inventory.
            const std::string report = gave_text(*item);
            objects.destroy_item(id);
            give_report(report);
            return true;
        }
        item->quality = static_cast<std::uint16_t>(left);
    }

    const TypeFlags& types = objects.game_data.type_flags;
    // Starts with the new item, whose quality now holds only what the stacks did not take, and
    // adds the pack's direct contents.
    std::int32_t bulk = item_bulk(*item, types);
    for (std::uint16_t cid : pack->contents)
        if (const Item* c = objects.objects.find(cid)) bulk += item_bulk(*c, types);
    std::int32_t capacity = types.lookup(pack->shape).volume();
    if (capacity == 0) capacity = kDefaultCapacity;
    // An exact fit is allowed. When the move itself is refused, the item goes to the ground like
    // one that is too bulky.
    if (bulk <= capacity && objects.move_to_container(id, pack_id, false, true)) {
        if (quantity_item) objects.call_usecode_event(id, kCombineEvent, {});
        give_report(gave_text(*objects.objects.find(id)));
        return true;
    }
    return drop("Backpack full");
}

// The text also goes to the message feed, and to the menu's message line if a menu is open.
void DebugTools::give_report(const std::string& text) {
    status(text);
    if (DebugMenuGump* menu = find_menu()) menu->message = text;
    features.messages.push(0, 3, "Debug: " + text, 0);
}

}  // namespace vr
