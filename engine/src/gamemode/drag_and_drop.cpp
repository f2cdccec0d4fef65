/*
 * Carries a mouse drag from the press to the drop, for windows and for items. The press is sorted
 * into a window drag, an item drag or a refusal, and while an item hangs on the pointer its
 * possible drop is judged afresh as verdicts, a target and a reason for refusal. On release it is
 * judged once more, the state is copied and cancelled, and the copy is carried out at once, after
 * a walk, or after a question of quantity. An item drag raises the kernel's pause count, so it
 * must end through cancel, which lowers it again.
 */
#include "gamemode/drag_and_drop.h"

#include <algorithm>
#include <climits>

#include "gamedata/game_data.h"
#include "gamedata/log_line.h"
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

// The verdict number is the index, so the order of the names matters; a number outside 0 to 4
// reads as refused.
const char* verdict_name(std::int32_t verdict) {
    static constexpr const char* kNames[] = {"refused", "place", "throw", "into the backpack", "merge"};
    return verdict >= 0 && verdict <= 4 ? kNames[verdict] : "refused";
}

// A window's answer to a drop: refused, taken, or taken into a container.
const char* gump_verdict_name(std::int32_t verdict) {
    return verdict == 1 ? "taken" : verdict == 2 ? "into a container" : "refused";
}

// Said when nothing more particular tells why a drop is refused.
constexpr const char* kCannotGoThere = "It cannot go there";

// The last test uses the carried item's family. An item never merges with itself, nor with one
// that no longer exists.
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
    // Strength 15 and weight 20 give a speed of 59. The floor of 1 applies to anything heavier
    // than strength + 63.
    return static_cast<std::int32_t>(std::max<std::int64_t>(strength - weight + 64, 1));
}

}  // namespace

// Judges the left button's press. The state starts as refused, so each early return below leaves a
// drag that moves nothing and whose release shows the reason, if one was set.
void DragAndDrop::begin() {
    ButtonPress& press = m_game.mouse.buttons[0];
    press.handled = true;
    DragState::operator=(DragState{});
    state = kDragRefused;
    // The window under the press may have closed since, so its pointer is used only after the
    // check that it is open.
    Gump* g = press.gump && m_game.world->gumps.is_open(press.gump) ? press.gump : nullptr;
    const Item* pressed = m_game.world->objects.find(press.item);
    if (g) {
        // A modal window is not dragged and its items are not lifted; even the refused state is
        // dropped, so the release stays silent.
        if (g->modal) {
            state = kDragNone;
            return;
        }
        // The backpack on the paperdoll counts as part of the window: dragging it moves the window
        // and does not take the pack off.
        const bool pack_on_paperdoll =
            pressed && pressed->shape == kBackpackShape && gump_as<PaperdollGump>(g);
        if (!pressed || pack_on_paperdoll) {
            if (!g->draggable) return;
            state = kDragWindow;
            moved = g;
            // The distance from the window's corner to the press stays fixed during the drag. A
            // press at 100 on a window at 60 stores 40, so a pointer at 110 puts the window at 70.
            grab_x = press.down_x - g->x;
            grab_y = press.down_y - g->y;
            m_game.world->gumps.raise(*g);
            move_window();
            return;
        }
        if (!g->can_take(press.item) || m_game.world->talk.ask_menu) {
            // A scene or an open question is named first, since walking closer would not help
            // then.
            refusal = m_game.world->talk.avatar_stasis || m_game.world->talk.ask_menu
                          ? "Not now"
                          : "Too far away: walk closer to it first";
            return;
        }
        // For an item the grab offset is measured from its picture, so that it hangs on the
        // pointer where it was taken hold of.
        std::int32_t sx = 0, sy = 0;
        g->item_screen_pos(press.item, sx, sy);
        grab_x = press.down_x - sx;
        grab_y = press.down_y - sy;
        source = g;
        // Marks the item as being carried in the container's window; cancel sets the mark back to
        // 0.
        if (ContainerGump* container = g->as_container()) container->dragged_item = press.item;
        // Lifted off its owner's body: no longer worn while it is carried, worn again if it stays.
        if (Item* lifted = m_game.world->objects.find(press.item);
            lifted && gump_as<PaperdollGump>(g) && lifted->parent == g->owner &&
            (lifted->flags & item_flag::equipped)) {
            lifted->flags =
                static_cast<std::uint16_t>((lifted->flags & ~item_flag::equipped) | item_flag::contained);
            // Kept for rewear_lifted_item, which puts the worn flag back if the item never left.
            unequip_item = press.item;
        }
    } else {
        const Actor* actor = pressed ? pressed->as_actor() : nullptr;
        const TypeFlagRecord* types = pressed ? &m_game.world->type_flags_of(press.item) : nullptr;
        const bool movable = types && !(types->bytes[0] & 1) && types->bytes[6] != 0;
        // These refusals set no text, so a release after them shows nothing. A dead actor can be
        // lifted; a living one and the Avatar cannot.
        if (!pressed || m_game.world->talk.avatar_stasis || m_game.world->talk.ask_menu ||
            m_game.world->gumps.top_modal() || !movable || press.item == avatar_id ||
            (actor && !(actor->actor_flags & actor_flag::dead)))
            return;
        // An item beyond reach can still be dragged if the Avatar can walk to it by a path that
        // passes safe_path_exists. The drag is then marked from_afar, and the walk comes only
        // after the drop.
        const bool reachable = m_game.world->can_reach(avatar_id, press.item, kReach);
        if (!reachable &&
            !(m_game.walk_act.can_reach(press.item) && m_game.walk_act.safe_path_exists(press.item)))
            return;
        from_afar = !reachable;
        std::int32_t sx = 0, sy = 0;
        m_game.world->screen_position(press.item, sx, sy);
        grab_x = press.down_x - sx;
        grab_y = press.down_y - sy;
    }
    // Set only after all the checks, so that the pause count rises on just the path whose cancel
    // lowers it again.
    state = kDragItem;
    item = press.item;
    // The game holds still while an item hangs on the pointer, as it does for a blocking window.
    ++m_game.world->kernel.pause_count;
    // Judges the drop at once, so a verdict exists even if the pointer never moves.
    over();
}

void DragAndDrop::move_window() {
    Gump* g = moved;
    if (!g || !m_game.world->gumps.is_open(g)) return;
    // The movement is taken as a difference because a container's stored offset has to shift by
    // the same amount.
    const std::int32_t dx = m_game.pointer_x - grab_x - g->x, dy = m_game.pointer_y - grab_y - g->y;
    g->x += dx;
    g->y += dy;
    // A container's window keeps its place beside the item: the place moves with it.
    if (ContainerGump* container = g->as_container()) {
        container->offset_x += dx;
        container->offset_y += dy;
    }
}

// Works out what a release at the pointer would do, without moving the item. A verdict left at 0
// means refusal; the world verdict also carries a merge inside a window.
void DragAndDrop::over() {
    // The item may have vanished during the drag; cancelling here lifts the pause too.
    if (!m_game.world->objects.find(item)) {
        cancel();
        return;
    }
    if (from_afar) {
        over_from_afar();
        return;
    }
    refusal.clear();
    Gump* g = m_game.world->gumps.gump_at(m_game.pointer_x, m_game.pointer_y);
    // A modal window takes no drop, so the pointer is judged as if only the world lay under it.
    if (g && g->modal) g = nullptr;
    // The window that the pointer has left is told so, unless it closed meanwhile and its pointer
    // no longer holds.
    if (drop_gump && drop_gump != g && m_game.world->gumps.is_open(drop_gump)) drop_gump->drag_leave();
    drop_gump = g;
    // Cleared on each run, or a verdict from the pointer's last position would survive an early
    // return.
    gump_verdict = world_verdict = 0;
    target = 0;
    if (g) {
        const std::int32_t lx = m_game.pointer_x - g->x, ly = m_game.pointer_y - g->y;
        const std::uint16_t under = g->item_at(lx, ly);
        // Over a pile it can join, the item goes into the pile and not to a spot in the window, so
        // the window is told that the drag left. On the paperdoll the window always decides for
        // itself.
        if (under && m_game.world->objects.find(under) && may_merge(*m_game.world, item, under) &&
            !gump_as<PaperdollGump>(g)) {
            g->drag_leave();
            // Any value but 0 lets the drop through; the merge verdict beside it is what
            // perform_drop acts on.
            gump_verdict = 2;
            world_verdict = kVerdictMerge;
            target = under;
        } else {
            gump_verdict = g->drag_over(item, lx, ly, grab_x, grab_y);
        }
        return;
    }
    const std::uint16_t o = m_game.pick_item_at(m_game.pointer_x, m_game.pointer_y);
    target = o;
    // Verdict and refusal both stay empty here, so the release falls back on the general message.
    if (o == 0 || o == item) return;
    const Item* aimed = m_game.world->objects.find(o);
    // Dropping on the Avatar or a party member means that one's backpack. An empty answer from the
    // check means that the item may go in.
    if (o == avatar_id || (m_game.world->party && m_game.world->party->in_party(o))) {
        const std::uint16_t pack = equipped_item(*m_game.world, o, kBackpackSlot);
        refusal = pack ? m_game.world->move_into_container_check(item, pack) : "No backpack";
        if (refusal.empty()) world_verdict = kVerdictBackpack;
        return;
    }
    // A merge needs the pile within reach; a pile farther off is treated as a surface to place on
    // or throw at.
    if (may_merge(*m_game.world, item, o) && m_game.world->can_reach(avatar_id, o, kReach)) {
        world_verdict = kVerdictMerge;
        return;
    }
    WorldPoint at;
    if (!m_game.pick_at(m_game.pointer_x, m_game.pointer_y, at) || (aimed && aimed->as_actor())) return;
    const Footprint f = m_game.world->item_footprint(item);
    // The spot is shifted by half the footprint: x 1000 with a width of 64 becomes 1032. The same
    // point is tested for room, for reach and for the throw, and is kept for the drop.
    drop = {at.x + f.x / 2, at.y + f.y / 2, at.z};
    if (!m_game.world
             ->collision.surface_scan(drop.x, drop.y, drop.z, f.x, f.y, f.z, m_game.world->collision.shape_flags(item), item)
             .free) {
        refusal = "No room for it there";
        return;
    }
    const ItemBox box{drop.x, drop.y, drop.z, f.x, f.y, f.z};
    if (m_game.world->line_of_reach(avatar_id, box, 0, kReach, item)) {
        world_verdict = kVerdictPlace;
        return;
    }
    // Out of reach: thrown, when the Avatar throws that far and the flight is clear.
    const std::int32_t speed = throw_speed(*m_game.world, item);
    // Speed 59 reaches 59 * 59 / 2 = 1740, and speed 1 reaches 0. Squaring in 64 bits and capping
    // keeps a great speed from overflowing.
    const auto range =
        static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{speed} * speed / 2, INT32_MAX));
    if (!m_game.world->line_of_reach(avatar_id, box, 0, range, item)) {
        refusal = "Too far to throw it there";
        return;
    }
    const std::optional<WorldPoint> hands = m_game.world->item_position(avatar_id);
    // The flight is traced from the height, speed and gravity that throw_item uses; a change to
    // one must be made in both.
    if (hands && m_game.world->trace_throw(item, hands->x, hands->y, hands->z + kHandHeight, drop.x, drop.y,
                                           drop.z, speed, kThrowGravity, avatar_id))
        world_verdict = kVerdictThrow;
    else
        refusal = "Something is in the way";
}

// Gives the reason why a release now would fail, or nothing when it would succeed. An open window
// that refuses speaks for itself with its own text.
std::string DragAndDrop::refusal_text() const {
    if (state == kDragRefused) return refusal;
    if (state != kDragItem) return {};
    const bool gump_open = drop_gump && m_game.world->gumps.is_open(drop_gump);
    if (gump_open && gump_verdict == 0) return drop_gump->text;
    if (drop_gump || world_verdict != 0) return {};
    return refusal;
}

void DragAndDrop::end() {
    if (state == kDragRefused) {
        if (!refusal.empty()) m_game.world->show_pointer_message(refusal);
        cancel();
        return;
    }
    if (state != kDragItem) {
        cancel();
        return;
    }
    // Judged again at the point of release, since the pointer or the world may have changed since
    // the last run. This can itself cancel the drag, hence the next check.
    over();
    if (state != kDragItem) return;
    // The reason and the state are both taken before cancel, which wipes them. Cancelling first
    // also lowers the pause before the drop begins.
    const std::string why = refusal_text();
    const DragState done = *this;
    cancel();
    const bool to_gump = done.drop_gump && m_game.world->gumps.is_open(done.drop_gump);
    const std::string where = to_gump ? std::string(done.drop_gump->kind()) + " " : std::string("world ");
    const std::int32_t verdict = to_gump ? done.gump_verdict : done.world_verdict;
    log_line("drop %u: %s%s at %d,%d,%d (target %u)", done.item, where.c_str(),
             to_gump && done.world_verdict != kVerdictMerge ? gump_verdict_name(verdict) : verdict_name(done.world_verdict),
             done.drop.x, done.drop.y, done.drop.z,
             done.target);
    // Cancelling calls into windows, so the item is looked up afresh before anything is done with
    // it.
    if (!m_game.world->objects.find(done.item)) return;
    if (verdict == 0) {
        m_game.world->show_pointer_message(why.empty() ? std::string(kCannotGoThere) : why);
        return;
    }
    DropAt at;
    if (to_gump) {
        at.gump = done.drop_gump;
        // Windows take a drop in their own coordinates, the world takes the pointer's.
        at.x = m_game.pointer_x - done.drop_gump->x;
        at.y = m_game.pointer_y - done.drop_gump->y;
    } else {
        at.x = m_game.pointer_x;
        at.y = m_game.pointer_y;
    }
    at.grab_x = done.grab_x;
    at.grab_y = done.grab_y;
    at.verdict = done.world_verdict;
    at.drop = done.drop;
    at.target = done.target;
    // An item taken from afar needs the walk first; the drop's details go along with the walk, and
    // only a walk that cannot start is reported here.
    if (!done.from_afar)
        drop_now(done.item, at);
    else if (!m_game.walk_act.start(kActTake, done.item, &at))
        m_game.world->show_pointer_message("No way there to pick it up");
}

void DragAndDrop::drop_now(std::uint16_t id, DropAt at) {
    const Item* item = m_game.world->objects.find(id);
    if (!item) return;
    // A merge goes by its target alone. Forgetting the window also means that it may close before
    // the drop is carried out.
    if (at.verdict == kVerdictMerge) at.gump = nullptr;
    const std::uint8_t family = m_game.world->type_flags_of(id).family();
    // For these piles the quality field holds the number of pieces.
    const std::int32_t count = item->quality;
    if (m_game.ask_quantity && (family == item_family::quantity || family == item_family::reagent) &&
        count > 1) {
        // How many go is asked first; the rest stays where it was.
        auto slider =
            std::make_unique<SliderGump>(*m_game.world, 0, count, 1, proposed_amount(id, at, count));
        // The answer comes after this method has returned, so the id and the drop are captured by
        // value.
        slider->callback = [this, id, at](std::int32_t n) { drop_part(id, at, n); };
        m_game.world->gumps.add(std::move(slider));
        return;
    }
    // Those nearby are alerted only when the item really went somewhere.
    if (perform_drop(id, at)) m_game.world->alert_npcs_near_take(id);
}

// Proposes the whole pile, except when it is dropped into the backpack of a target above 1, where
// obsidian_offer picks the number.
std::int32_t DragAndDrop::proposed_amount(std::uint16_t id, const DropAt& at, std::int32_t count) const {
    if (at.verdict != kVerdictBackpack || at.gump || at.target <= 1) return count;
    return obsidian_offer(*m_game.world, id, at.target, count);
}

void DragAndDrop::drop_part(std::uint16_t id, const DropAt& at, std::int32_t n) {
    Item* item = m_game.world->objects.find(id);
    if (!item || n < 1) return;
    // The pile as it is now: the slider held the game still, but the answer never splits off more
    // than there is.
    const std::int32_t count = item->quality;
    // Taking everything moves the pile itself, so no empty pile is left behind.
    if (n >= count) {
        if (perform_drop(id, at)) m_game.world->alert_npcs_near_take(id);
        return;
    }
    const std::uint16_t part = m_game.world->create_item(item->shape, item->frame);
    Item* piece = part ? m_game.world->objects.find(part) : nullptr;
    if (!piece) return;
    // Looked up again because creating an item may have disturbed the pointer taken before.
    item = m_game.world->objects.find(id);
    // The total stays the same: 3 out of 10 leaves a piece of 3 and a pile of 7.
    piece->quality = static_cast<std::uint16_t>(n);
    piece->flags = static_cast<std::uint16_t>(item->flags & kSplitKeptFlags);
    item->quality = static_cast<std::uint16_t>(count - n);
    if (perform_drop(part, at)) {
        m_game.world->alert_npcs_near_take(part);
        return;
    }
    // The drop failed, so the pieces go back (7 + 3 = 10) and the split-off item is destroyed, or
    // they would exist twice.
    if (Item* back = m_game.world->objects.find(id))
        back->quality = static_cast<std::uint16_t>(back->quality + n);
    m_game.world->destroy_item(part);
}

// Carries out a judged drop and returns whether the item found its new place; drop_part relies on
// false to undo a split. Things may have changed during a walk or a question, so targets and
// windows are checked again.
bool DragAndDrop::perform_drop(std::uint16_t id, const DropAt& d) {
    Item* item = m_game.world->objects.find(id);
    if (!item || !m_game.world->objects.avatar_item()) return false;
    // A piece just split off a pile lies nowhere yet.
    const bool from_world = item->parent == 0 && item->grid_cell != -1;
    // Comes before the window case, since a merge inside a window is also a merge. The target is
    // checked before the item is lifted, so a vanished pile leaves the item where it was.
    if (d.verdict == kVerdictMerge) {
        if (!m_game.world->objects.find(d.target)) return false;
        if (from_world) m_game.world->grab_item(id);
        m_game.add_to_pile(id, d.target);
        return true;
    }
    if (d.gump) {
        // The window may have closed since the verdict, and its pointer is then not to be used.
        if (!m_game.world->gumps.is_open(d.gump)) return false;
        if (from_world) m_game.world->grab_item(id);
        if (!d.gump->drop(id, d.x, d.y, d.grab_x, d.grab_y)) return false;
        // An item taken by a window may still join a pile of its kind there.
        m_game.join_stack(id);
        return true;
    }
    if (d.verdict == kVerdictPlace) {
        if (from_world) m_game.world->grab_item(id);
        m_game.world->legal_move_to_point(id, d.drop.x, d.drop.y, d.drop.z, false, false);
        // Lets the item settle after it is put at the point.
        m_game.world->fall_item(id);
        return true;
    }
    if (d.verdict == kVerdictThrow) {
        if (from_world) m_game.world->grab_item(id);
        throw_item(id, d.drop);
        return true;
    }
    // A companion's pack; the Avatar's own, which has another way in and other messages, follows
    // below.
    if (d.verdict == kVerdictBackpack && d.target > avatar_id && d.target != id) {
        if (from_world) m_game.world->grab_item(id);
        const std::uint16_t pack = equipped_item(*m_game.world, d.target, kBackpackSlot);
        if (pack && m_game.world->move_to_container(id, pack, true, false)) {
            // A tome or elixir given to a companion is read or drunk at once.
            if (Leveling* leveling = leveling_of(*m_game.world))
                leveling->growth.use_on_companion(id, d.target);
            // Reading or drinking may have used the item up, so it is looked for before it is
            // stacked.
            if (m_game.world->objects.find(id)) m_game.join_stack(id);
            return true;
        }
        // Asks for the reason only after the move failed; when the check finds none, a general
        // text is shown.
        const std::string text = pack ? m_game.world->move_into_container_check(id, pack) : "No backpack";
        m_game.world->show_pointer_message(text.empty() ? std::string("No room in the backpack") : text);
        return false;
    }
    if (d.verdict == kVerdictBackpack) {
        if (from_world) m_game.world->grab_item(id);
        if (m_game.world->put_in_backpack(id)) {
            // The name is read before join_stack, which may merge the item into another pile and
            // end its id.
            const std::string name = display_name(*m_game.world, *m_game.world, *m_game.world, id, false);
            m_game.join_stack(id);
            // Only an item picked up from the world is announced; one moved between containers, or
            // split off a pile, is not.
            if (from_world) m_game.world->messages.push(0, 3, "Taken: " + name + ".");
            return true;
        }
        const std::uint16_t pack = equipped_item(*m_game.world, avatar_id, kBackpackSlot);
        std::string text = pack ? m_game.world->move_into_container_check(id, pack) : "No backpack";
        if (text.empty()) text = "Too heavy for you to carry";
        m_game.world->show_pointer_message(text);
        return false;
    }
    return false;
}

void DragAndDrop::throw_item(std::uint16_t id, const WorldPoint& to) {
    const Item* avatar = m_game.world->objects.avatar_item();
    const Actor* actor = avatar ? avatar->as_actor() : nullptr;
    if (!actor) return;
    const std::int32_t speed = throw_speed(*m_game.world, id);
    // The less dextrous, the wider of the mark.
    const std::int32_t spread = std::max(20, 120 - 4 * static_cast<std::int32_t>(actor->dexterity));
    // Each axis is off by its own random amount. Dexterity 20 gives a spread of 40, so one of 81
    // values less 40; from dexterity 25 up the spread stays at 20.
    const WorldPoint aim{to.x + m_game.world->random(2 * spread + 1) - spread,
                         to.y + m_game.world->random(2 * spread + 1) - spread, to.z};
    const WorldPoint from{avatar->x, avatar->y, avatar->z + kHandHeight};
    // The item must be at the hands before it is hurled, because the velocity is worked out from
    // there.
    m_game.world->move_item(id, from.x, from.y, from.z, false);
    const ShotVelocity v = shot_velocity(from.x, from.y, from.z, aim.x, aim.y, aim.z, speed, kThrowGravity);
    m_game.world->hurl_item(id, v.dx, v.dy, v.dz, kThrowGravity);
    // A busy Avatar throws all the same but keeps its current animation.
    if (!(actor->actor_flags & kActorBusy))
        m_game.world->start_actor_anim(avatar_id, kThrowAnimation,
                                       direction_of(aim.x - avatar->x, aim.y - avatar->y), 0);
}

// Settles an item lifted off a body once the drag is over. While a quantity window is open it
// returns with the id still kept, so a later call can finish the work.
void DragAndDrop::rewear_lifted_item() {
    if (unequip_item == 0 || state != kDragNone) return;
    for (const auto& g : m_game.world->gumps.gumps)
        if (!g->closed && gump_as<SliderGump>(g.get())) return;  // the quantity is still asked
    Item* item = m_game.world->objects.find(unequip_item);
    constexpr std::uint16_t lifted = item_flag::contained, worn = item_flag::equipped;
    // Only an item with a parent id of 1 to 255 that is still marked as contained is worn again;
    // one that went into the world, or that was equipped by the drop, keeps its flags.
    if (item && item->parent >= 1 && item->parent <= 255 && (item->flags & lifted) && !(item->flags & worn))
        item->flags = static_cast<std::uint16_t>((item->flags & ~lifted) | worn);
    // Forgotten in either case, so an item that moved elsewhere is not equipped by a later call.
    unequip_item = 0;
}

// Ends a drag from any state without moving the item. Only an item drag had raised the pause, so
// only that one lowers it, and never below 0.
void DragAndDrop::cancel() {
    if (state == kDragItem && m_game.world->kernel.pause_count > 0) --m_game.world->kernel.pause_count;
    if (drop_gump && m_game.world->gumps.is_open(drop_gump)) drop_gump->drag_leave();
    // The window that the item came from may have closed during the drag, so it is checked before
    // its mark is cleared.
    if (source && m_game.world->gumps.is_open(source))
        if (ContainerGump* container = source->as_container()) container->dragged_item = 0;
    DragState::operator=(DragState{});
}

}  // namespace vr
