// Dragging items out of windows and the world, and dropping them into windows, the backpack, onto
// like piles or onto the ground.
#include <algorithm>
#include <climits>
#include <cstdio>

#include "gamedata/game_data.h"
#include "gamemode/game_mode.h"
#include "gamemode/obsidian_offer.h"
#include "gamemode/stacking.h"
#include "growth/leveling.h"
#include "gumps/container_gump.h"
#include "gumps/paperdoll_gump.h"
#include "gumps/slider_gump.h"
#include "world/actor.h"
#include "world/collision.h"
#include "world/equipment.h"
#include "world/gump.h"
#include "world/item_weight.h"
#include "world/message_feed.h"
#include "world/party_hooks.h"
#include "world/world.h"

namespace vr {

namespace {

constexpr std::int32_t kBackpackSlot = 7;
constexpr std::int32_t kReach = 128;
constexpr std::uint16_t kBackpackShape = 529;

constexpr std::int32_t kThrowGravity = 4;
// A thrown item starts from the Avatar's hands, this far above its feet.
constexpr std::int32_t kHandHeight = 24;
constexpr std::uint32_t kActorBusy = 0x8;
constexpr std::int32_t kThrowAnimation = 2;
// Shape families whose items come in piles: amounts and reagents.
// The flags a piece split off a pile keeps of the pile's.
constexpr std::uint16_t kSplitKeptFlags = 0x40b6;

const char* verdict_name(std::int32_t verdict) {
    static constexpr const char* kNames[] = {"refused", "place", "throw", "into the backpack", "merge"};
    return verdict >= 0 && verdict <= 4 ? kNames[verdict] : "refused";
}

bool may_merge(const World& world, std::uint16_t item, std::uint16_t stack) {
    const Item* a = world.objects.find(item);
    const Item* b = world.objects.find(stack);
    return a && b && item != stack &&
           can_merge(a->shape, a->frame, b->shape, b->frame, world.type_flags_of(item).family(), true);
}

// How fast the Avatar throws the item, in world units a step: the lighter, the faster. Strength is
// the Avatar's own; levelling adds nothing to it yet.
std::int32_t throw_speed(const World& world, std::uint16_t item) {
    const Item* avatar = world.objects.avatar_item();
    const Actor* actor = avatar ? avatar->as_actor() : nullptr;
    std::int64_t strength = actor ? actor->strength : 0;
    // Levelling lets a weak Avatar throw as if it were of middling strength.
    if (actor && world.leveling)
        strength = world.leveling->effective_strength(avatar_id, static_cast<std::int32_t>(strength));
    const std::int64_t weight = item_total_weight(world.objects, item, world.game_data.type_flags);
    return static_cast<std::int32_t>(std::max<std::int64_t>(strength - weight + 64, 1));
}

}  // namespace

void GameMode::begin_drag() {
    ButtonPress& press = buttons[0];
    press.handled = true;
    drag = DragState{};
    drag.state = kDragRefused;
    Gump* g = press.gump && world->gumps.is_open(press.gump) ? press.gump : nullptr;
    const Item* item = world->objects.find(press.item);
    if (g) {
        if (g->modal) {
            drag.state = kDragNone;
            return;
        }
        const bool pack_on_paperdoll = item && item->shape == kBackpackShape && gump_as<PaperdollGump>(g);
        if (!item || pack_on_paperdoll) {
            if (!g->draggable) return;
            drag.state = kDragWindow;
            drag.moved = g;
            drag.grab_x = press.down_x - g->x;
            drag.grab_y = press.down_y - g->y;
            world->gumps.raise(*g);
            move_window();
            return;
        }
        if (!g->can_take(press.item) || world->ask_menu) {
            drag.refusal = world->avatar_stasis || world->ask_menu ? "Not now" : "Too far away: walk closer to it first";
            return;
        }
        std::int32_t sx = 0, sy = 0;
        g->item_screen_pos(press.item, sx, sy);
        drag.grab_x = press.down_x - sx;
        drag.grab_y = press.down_y - sy;
        drag.source = g;
        if (ContainerGump* container = g->as_container()) container->dragged_item = press.item;
        // Lifted off its owner's body: no longer worn while it is carried, worn again if it stays.
        if (Item* lifted = world->objects.find(press.item); lifted && gump_as<PaperdollGump>(g) &&
                                                            lifted->parent == g->owner &&
                                                            (lifted->flags & item_flag::equipped)) {
            lifted->flags =
                static_cast<std::uint16_t>((lifted->flags & ~item_flag::equipped) | item_flag::contained);
            unequip_item = press.item;
        }
    } else {
        const Actor* actor = item ? item->as_actor() : nullptr;
        const TypeFlagRecord* types = item ? &world->type_flags_of(press.item) : nullptr;
        const bool movable = types && !(types->bytes[0] & 1) && types->bytes[6] != 0;
        if (!item || world->avatar_stasis || world->ask_menu || world->gumps.top_modal() || !movable ||
            press.item == avatar_id || (actor && !(actor->actor_flags & actor_flag::dead)))
            return;
        const bool reachable = world->can_reach(avatar_id, press.item, kReach);
        if (!reachable && !(can_reach_for_act(press.item) && safe_path_exists(press.item))) return;
        drag.from_afar = !reachable;
        std::int32_t sx = 0, sy = 0;
        world->screen_position(press.item, sx, sy);
        drag.grab_x = press.down_x - sx;
        drag.grab_y = press.down_y - sy;
    }
    drag.state = kDragItem;
    drag.item = press.item;
    // The game holds still while an item hangs on the pointer, as it does for a blocking window.
    ++world->kernel.pause_count;
    drag_over();
}

void GameMode::move_window() {
    Gump* g = drag.moved;
    if (!g || !world->gumps.is_open(g)) return;
    const std::int32_t dx = pointer_x - drag.grab_x - g->x, dy = pointer_y - drag.grab_y - g->y;
    g->x += dx;
    g->y += dy;
    // A container's window keeps its place beside the item: the place moves with it.
    if (ContainerGump* container = g->as_container()) {
        container->offset_x += dx;
        container->offset_y += dy;
    }
}

void GameMode::drag_over() {
    if (!world->objects.find(drag.item)) {
        cancel_drag();
        return;
    }
    if (drag.from_afar) {
        drag_over_from_afar();
        return;
    }
    drag.refusal.clear();
    Gump* g = world->gumps.gump_at(pointer_x, pointer_y);
    if (g && g->modal) g = nullptr;
    if (drag.drop_gump && drag.drop_gump != g && world->gumps.is_open(drag.drop_gump)) drag.drop_gump->drag_leave();
    drag.drop_gump = g;
    drag.gump_verdict = drag.world_verdict = 0;
    drag.target = 0;
    if (g) {
        const std::int32_t lx = pointer_x - g->x, ly = pointer_y - g->y;
        const std::uint16_t under = g->item_at(lx, ly);
        if (under && world->objects.find(under) && may_merge(*world, drag.item, under) &&
            !gump_as<PaperdollGump>(g)) {
            g->drag_leave();
            drag.gump_verdict = 2;
            drag.world_verdict = kVerdictMerge;
            drag.target = under;
        } else {
            drag.gump_verdict = g->drag_over(drag.item, lx, ly, drag.grab_x, drag.grab_y);
        }
        return;
    }
    const std::uint16_t o = pick_item_at(pointer_x, pointer_y);
    drag.target = o;
    if (o == 0 || o == drag.item) return;
    const Item* target = world->objects.find(o);
    if (o == avatar_id || (world->party && world->party->in_party(o))) {
        const std::uint16_t pack = equipped_item(*world, o, kBackpackSlot);
        drag.refusal = pack ? world->move_into_container_check(drag.item, pack) : "No backpack";
        if (drag.refusal.empty()) drag.world_verdict = kVerdictBackpack;
        return;
    }
    if (may_merge(*world, drag.item, o) && world->can_reach(avatar_id, o, kReach)) {
        drag.world_verdict = kVerdictMerge;
        return;
    }
    WorldPoint at;
    if (!pick_at(pointer_x, pointer_y, at) || (target && target->as_actor())) return;
    const Footprint f = world->item_footprint(drag.item);
    drag.drop = {at.x + f.x / 2, at.y + f.y / 2, at.z};
    if (!world->surface_scan(drag.drop.x, drag.drop.y, drag.drop.z, f.x, f.y, f.z, world->shape_flags(drag.item),
                             drag.item)
             .free) {
        drag.refusal = "No room for it there";
        return;
    }
    const ItemBox box{drag.drop.x, drag.drop.y, drag.drop.z, f.x, f.y, f.z};
    if (world->line_of_reach(avatar_id, box, 0, kReach, drag.item)) {
        drag.world_verdict = kVerdictPlace;
        return;
    }
    // Out of reach: thrown, when the Avatar throws that far and the flight is clear.
    const std::int32_t speed = throw_speed(*world, drag.item);
    const auto range =
        static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{speed} * speed / 2, INT32_MAX));
    if (!world->line_of_reach(avatar_id, box, 0, range, drag.item)) {
        drag.refusal = "Too far to throw it there";
        return;
    }
    const std::optional<WorldPoint> hands = world->item_position(avatar_id);
    if (hands && world->trace_throw(drag.item, hands->x, hands->y, hands->z + kHandHeight, drag.drop.x,
                                    drag.drop.y, drag.drop.z, speed, kThrowGravity, avatar_id))
        drag.world_verdict = kVerdictThrow;
    else
        drag.refusal = "Something is in the way";
}

bool GameMode::pick_at(std::int32_t x, std::int32_t y, WorldPoint& at) {
    const std::uint16_t id = pick_item_at(x, y);
    if (id == 0 || !world->objects.find(id)) return false;
    const ItemBox box = world->item_box(id);
    const WorldPoint v = world->view_center();
    const std::int32_t cx = (v.x - v.y) / 4, cy = (v.x + v.y) / 8 - v.z;
    const std::int32_t a = x + cx - 160, b = (y + cy - 100 + box.z + box.dz) * 4;
    at.x = std::clamp(b + 2 * a, box.x - box.dx + 1, box.x);
    at.y = std::clamp(b - 2 * a, box.y - box.dy + 1, box.y);
    at.z = box.z + box.dz;
    return true;
}

std::string GameMode::drag_refusal_text() const {
    if (drag.state == kDragRefused) return drag.refusal;
    if (drag.state != kDragItem) return {};
    const bool gump_open = drag.drop_gump && world->gumps.is_open(drag.drop_gump);
    if (gump_open && drag.gump_verdict == 0) return drag.drop_gump->text;
    if (drag.drop_gump || drag.world_verdict != 0) return {};
    return drag.refusal;
}

void GameMode::end_drag() {
    if (drag.state == kDragRefused) {
        if (!drag.refusal.empty()) world->show_pointer_message(drag.refusal);
        cancel_drag();
        return;
    }
    if (drag.state != kDragItem) {
        cancel_drag();
        return;
    }
    drag_over();
    if (drag.state != kDragItem) return;
    const std::string refusal = drag_refusal_text();
    const DragState done = drag;
    cancel_drag();
    const bool to_gump = done.drop_gump && world->gumps.is_open(done.drop_gump);
    const std::string where = to_gump ? std::string(done.drop_gump->kind()) + " " : std::string("world ");
    std::fprintf(stderr, "drop %u: %s%s at %d,%d,%d (target %u)\n", done.item, where.c_str(),
                 verdict_name(done.world_verdict), done.drop.x, done.drop.y, done.drop.z, done.target);
    if (!world->objects.find(done.item)) return;
    const std::int32_t verdict = to_gump ? done.gump_verdict : done.world_verdict;
    if (verdict == 0) {
        if (!refusal.empty()) world->show_pointer_message(refusal);
        return;
    }
    DropAt at;
    if (to_gump) {
        at.gump = done.drop_gump;
        at.x = pointer_x - done.drop_gump->x;
        at.y = pointer_y - done.drop_gump->y;
    } else {
        at.x = pointer_x;
        at.y = pointer_y;
    }
    at.grab_x = done.grab_x;
    at.grab_y = done.grab_y;
    at.verdict = done.world_verdict;
    at.drop = done.drop;
    at.target = done.target;
    if (!done.from_afar)
        drop_now(done.item, at);
    else if (!walk_to_act(kActTake, done.item, &at))
        world->refusal_cursor_time = World::refusal_cursor_steps;
}

void GameMode::drop_now(std::uint16_t id, DropAt at) {
    const Item* item = world->objects.find(id);
    if (!item) return;
    if (at.verdict == kVerdictMerge) at.gump = nullptr;
    const std::uint8_t family = world->type_flags_of(id).family();
    const std::int32_t count = item->quality;
    if (ask_quantity && (family == item_family::quantity || family == item_family::reagent) && count > 1) {
        // How many go is asked first; the rest stays where it was.
        auto slider = std::make_unique<SliderGump>(*world, 0, count, 1, proposed_amount(id, at, count));
        slider->callback = [this, id, at](std::int32_t n) { drop_part(id, at, n); };
        world->gumps.add(std::move(slider));
        return;
    }
    if (perform_drop(id, at)) world->alert_npcs_near_take(id);
}

std::int32_t GameMode::proposed_amount(std::uint16_t id, const DropAt& at, std::int32_t count) const {
    if (at.verdict != kVerdictBackpack || at.gump || at.target <= 1) return count;
    return obsidian_offer(*world, id, at.target, count);
}

void GameMode::drop_part(std::uint16_t id, const DropAt& at, std::int32_t n) {
    Item* item = world->objects.find(id);
    if (!item || n < 1) return;
    // The pile as it is now: the slider held the game still, but the answer never splits off more
    // than there is.
    const std::int32_t count = item->quality;
    if (n >= count) {
        if (perform_drop(id, at)) world->alert_npcs_near_take(id);
        return;
    }
    const std::uint16_t part = world->create_item(item->shape, item->frame);
    Item* piece = part ? world->objects.find(part) : nullptr;
    if (!piece) return;
    item = world->objects.find(id);
    piece->quality = static_cast<std::uint16_t>(n);
    piece->flags = static_cast<std::uint16_t>(item->flags & kSplitKeptFlags);
    item->quality = static_cast<std::uint16_t>(count - n);
    if (perform_drop(part, at)) {
        world->alert_npcs_near_take(part);
        return;
    }
    if (Item* back = world->objects.find(id)) back->quality = static_cast<std::uint16_t>(back->quality + n);
    world->destroy_item(part);
}

bool GameMode::perform_drop(std::uint16_t id, const DropAt& d) {
    Item* item = world->objects.find(id);
    if (!item || !world->objects.avatar_item()) return false;
    // A piece just split off a pile lies nowhere yet.
    const bool from_world = item->parent == 0 && item->grid_cell != -1;
    if (d.verdict == kVerdictMerge) {
        if (!world->objects.find(d.target)) return false;
        if (from_world) world->grab_item(id);
        add_to_pile(id, d.target);
        return true;
    }
    if (d.gump) {
        if (!world->gumps.is_open(d.gump)) return false;
        if (from_world) world->grab_item(id);
        if (!d.gump->drop(id, d.x, d.y, d.grab_x, d.grab_y)) return false;
        join_stack(id);
        return true;
    }
    if (d.verdict == kVerdictPlace) {
        if (from_world) world->grab_item(id);
        world->legal_move_to_point(id, d.drop.x, d.drop.y, d.drop.z, false, false);
        world->fall_item(id);
        return true;
    }
    if (d.verdict == kVerdictThrow) {
        if (from_world) world->grab_item(id);
        throw_item(id, d.drop);
        return true;
    }
    if (d.verdict == kVerdictBackpack && d.target > avatar_id && d.target != id) {
        if (from_world) world->grab_item(id);
        const std::uint16_t pack = equipped_item(*world, d.target, kBackpackSlot);
        if (pack && world->move_to_container(id, pack, true, false)) {
            // A tome or elixir given to a companion is read or drunk at once.
            if (Leveling* leveling = leveling_of(*world)) leveling->growth.use_on_companion(id, d.target);
            if (world->objects.find(id)) join_stack(id);
            return true;
        }
        const std::string text = pack ? world->move_into_container_check(id, pack) : "No backpack";
        if (text.empty())
            world->refusal_cursor_time = World::refusal_cursor_steps;
        else
            world->show_pointer_message(text);
        return false;
    }
    if (d.verdict == kVerdictBackpack) {
        if (from_world) world->grab_item(id);
        if (world->put_in_backpack(id)) {
            const std::string name = display_name(*world, *world, *world, id, false);
            join_stack(id);
            if (from_world) world->messages.push(0, 3, "Taken: " + name + ".");
            return true;
        }
        const std::uint16_t pack = equipped_item(*world, avatar_id, kBackpackSlot);
        std::string text = pack ? world->move_into_container_check(id, pack) : "No backpack";
        if (text.empty()) text = "Too heavy for you to carry";
        world->show_pointer_message(text);
        return false;
    }
    return false;
}

void GameMode::throw_item(std::uint16_t id, const WorldPoint& to) {
    const Item* avatar = world->objects.avatar_item();
    const Actor* actor = avatar ? avatar->as_actor() : nullptr;
    if (!actor) return;
    const std::int32_t speed = throw_speed(*world, id);
    // The less dextrous, the wider of the mark.
    const std::int32_t spread = std::max(20, 120 - 4 * static_cast<std::int32_t>(actor->dexterity));
    const WorldPoint aim{to.x + world->random(2 * spread + 1) - spread,
                         to.y + world->random(2 * spread + 1) - spread, to.z};
    const WorldPoint from{avatar->x, avatar->y, avatar->z + kHandHeight};
    world->move_item(id, from.x, from.y, from.z, false);
    const ShotVelocity v = shot_velocity(from.x, from.y, from.z, aim.x, aim.y, aim.z, speed, kThrowGravity);
    world->hurl_item(id, v.dx, v.dy, v.dz, kThrowGravity);
    if (!(actor->actor_flags & kActorBusy))
        world->start_actor_anim(avatar_id, kThrowAnimation, direction_of(aim.x - avatar->x, aim.y - avatar->y),
                                0);
}

void GameMode::cancel_drag() {
    if (drag.state == kDragItem && world->kernel.pause_count > 0) --world->kernel.pause_count;
    if (drag.drop_gump && world->gumps.is_open(drag.drop_gump)) drag.drop_gump->drag_leave();
    if (drag.source && world->gumps.is_open(drag.source))
        if (ContainerGump* container = drag.source->as_container()) container->dragged_item = 0;
    drag = DragState{};
}

}  // namespace vr
