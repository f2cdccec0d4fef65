// The World's items and actors: creation, the walks up the holders, moving between the map,
// containers and the ethereal stack, and destruction.
#include <algorithm>
#include <bitset>
#include <utility>
#include <vector>

#include "gamedata/game_data.h"
#include "gamedata/world_ids.h"
#include "world/containment.h"
#include "world/item_footprint.h"
#include "world/item_weight.h"
#include "world/npc_actor.h"
#include "world/world.h"

namespace vr {

namespace {

// The mark of a contained item that has no place in its container's window yet.
constexpr std::int32_t unplaced_y = 65535;
// The animation a newly made monster is recorded as having played last.
constexpr std::uint16_t stand_action = 2;
// An NPC's usecode class, whose name is the NPC's name, is its number plus this.
constexpr std::uint32_t npc_class_base = 1024;
// A container whose volume byte is 0 holds this much.
constexpr std::int32_t default_capacity = 32;

// Keeps the order of the remaining ids and does nothing when the id is absent, so unlinking
// something not in the list is harmless.
void remove_first(std::vector<std::uint16_t>& list, std::uint16_t id) {
    if (auto it = std::find(list.begin(), list.end(), id); it != list.end()) list.erase(it);
}

}  // namespace

// Registers the item but puts it in no map, container or ethereal list; the caller must place it
// with one of the moves below.
std::uint16_t World::create_item(std::uint16_t shape, std::uint16_t frame) {
    auto item = std::make_unique<Item>();
    item->shape = shape;
    item->frame = frame;
    item->ext_flags = item_ext_flag::created;
    item->origin = item_origin::created;
    item->valid = 1;
    const std::uint16_t id = objects.add(std::move(item));
    if (spells) spells->on_item_created(id);
    return id;
}

// Each usable record becomes an actor whose object id is its NPC number. The fields are filled
// before the table takes ownership of the actor.
void World::create_npcs() {
    for (const NpcRecord& npc : game_data.npcs) {
        if (!npc_number_usable(npc)) continue;
        std::unique_ptr<Actor> actor = actor_from_npc(npc);
        actor->ext_flags = item_ext_flag::npc;
        actor->strength = npc.strength;
        actor->dexterity = npc.dexterity;
        actor->intelligence = npc.intelligence;
        actor->hit_points = npc.hit_points;
        actor->mana = npc.mana;
        actor->direction = static_cast<std::uint8_t>(npc.direction & 7);
        actor->dir_at_load = actor->direction;
        actor->last_anim = npc.last_anim;
        // One byte holds both sides: 0x21 gives alignment 1 and enemy alignment 2.
        actor->alignment = npc.alignment & 0x0F;
        actor->enemy_alignment = static_cast<std::uint8_t>(npc.alignment >> 4);
        actor->npc_byte = npc.byte12;
        actor->actor_flags = npc.actor_flags;
        // NPC 5 takes its name from class 1029.
        actor->name = game_data.usecode.class_name(static_cast<std::uint32_t>(npc.number) + npc_class_base);
        std::unique_ptr<Item> owned = std::move(actor);
        objects.assign_id(static_cast<std::uint16_t>(npc.number), std::move(owned));
    }
}

// Without a creature record for the shape, the actor keeps its default stats. The new actor is not
// listed on the map here.
std::uint16_t World::create_monster(std::uint16_t shape, std::uint16_t frame) {
    auto actor = std::make_unique<Actor>();
    actor->shape = shape;
    actor->frame = frame;
    actor->origin = item_origin::created;
    actor->flags = item_flag::kept;
    actor->last_anim = stand_action;
    actor->valid = 1;
    if (const CreatureRecord* record = creatures ? creatures->record(shape) : nullptr) {
        // Both ends are included: 5 to 8 becomes 5 + random(4). When high is not above low, the
        // result is low and no random number is drawn.
        auto draw = [this](std::int32_t low, std::int32_t high) {
            return high > low ? low + random(high - low + 1) : low;
        };
        actor->hit_points =
            static_cast<std::uint16_t>(draw(record->min_hit_points(), record->max_hit_points()));
        actor->dexterity = static_cast<std::uint16_t>(draw(record->min_dexterity(), record->max_dexterity()));
        actor->alignment = record->alignment();
        actor->enemy_alignment = record->enemy_alignment();
    }
    // Ownership moves into the table on the next line, so this plain pointer is kept for the
    // fields that depend on the id. It is used only when the id is not 0.
    Actor* made = actor.get();
    const std::uint16_t id = objects.add_actor(std::move(actor));
    if (id != 0) {
        made->npcnum = static_cast<std::uint8_t>(id & 0xFF);
        made->mapnum = static_cast<std::uint8_t>(map.map_number);
    }
    if (leveling) leveling->on_actor_created(id);
    return id;
}

std::uint16_t WorldObjects::root_container(std::uint16_t id) const {
    return root_holder(objects, id);
}

// Uses the outermost holder's coordinates, because a contained item's own x and y are its place in
// the container's window.
std::optional<WorldPoint> WorldObjects::item_position(std::uint16_t id) const {
    const Item* root = objects.find(root_container(id));
    if (!root) return std::nullopt;
    return WorldPoint{root->x, root->y, root->z};
}

// A missing object yields a shared blank record, so the returned reference is valid for any id.
const TypeFlagRecord& WorldObjects::type_flags_of(std::uint16_t id) const {
    static const TypeFlagRecord none;
    const Item* item = objects.find(id);
    return item ? game_data.type_flags.lookup(item->shape) : none;
}

// The vr:: prefix is needed because this method's name hides the free function.
Footprint WorldObjects::item_footprint(std::uint16_t id) const {
    const Item* item = objects.find(id);
    return item ? vr::item_footprint(*item, game_data.type_flags) : Footprint{};
}

// Actors count as containers whatever their shape's family, since they carry contents too.
bool WorldObjects::is_container(std::uint16_t id) const {
    const Item* item = objects.find(id);
    return item && (item->as_actor() || type_flags_of(id).family() == item_family::container);
}

// Takes the id out of the one list that holds it, leaving its parent and flags for the caller to
// update. The ethereal flag is tested first because an ethereal item may still name its old
// container as parent.
void World::unlink_item(std::uint16_t id) {
    Item* item = objects.find(id);
    if (!item) return;
    if (item->flags & item_flag::ethereal) {
        remove_first(ether, id);
    } else if (item->parent == 0) {
        map.unlist_item(id);
    } else if (Item* holder = objects.find(item->parent)) {
        remove_first(holder->contents, id);
    }
}

// Places the item on the map from wherever it was, then brings its fast-area state into line with
// the new spot. Each event or hook may destroy the item, so it is looked up again by id before
// further use.
void World::move_item(std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t z, bool with_events) {
    Item* item = objects.find(id);
    if (!item) return;
    const std::uint16_t old_flags = item->flags;
    // Read before the parent is cleared: an item coming out of a container does not count as
    // having been in the fast area on the map.
    const bool was_fast = (old_flags & item_flag::fast_area) && item->parent == 0;
    unlink_item(id);
    item->parent = 0;
    item->flags &=
        static_cast<std::uint16_t>(~(item_flag::ethereal | item_flag::equipped | item_flag::contained));
    // Out-of-range coordinates are pulled to the edge: a z of 300 becomes 255.
    item->x = std::clamp(x, 0, 65535);
    item->y = std::clamp(y, 0, 65535);
    item->z = std::clamp(z, 0, 255);
    map.list_item(id, !(old_flags & (item_flag::transient | item_flag::glob_part)));
    if (with_events) call_usecode_event(id, event_moved);

    item = objects.find(id);
    if (!item) return;
    if (map.in_fast_area(item->x, item->y)) {
        if (item->flags & item_flag::fast_area) return;
        // A glob egg is expanded before its own enter event, and the expansion may remove the egg,
        // hence the lookup that follows.
        if (game_data.type_flags.lookup(item->shape).family() == item_family::glob_egg) map.expand_glob(id);
        if (!(item = objects.find(id))) return;
        on_enter_fast_area(*item);
        if ((item = objects.find(id))) item->flags |= item_flag::fast_area;
        return;
    }
    // No leaving is done for an item that was not in the fast area, that the moved event made
    // ethereal, or that the camera follows.
    if (!was_fast || (item->flags & item_flag::ethereal) || camera_position() == id) return;
    on_leave_fast_area(*item);
    if (!(item = objects.find(id))) return;
    item->flags &= static_cast<std::uint16_t>(~item_flag::fast_area);
    // A transient item does not outlive its leaving the fast area. Destruction is deferred, and
    // what it contained is put back on the map.
    if (old_flags & item_flag::transient) destroy_item_keep_contents(id, true);
}

// Returns false, with nothing changed, when the move is refused. An item already inside counts as
// moved, without an event. With check set, room and weight must also allow it; at_end picks the
// end or the front of the contents.
bool World::move_to_container(std::uint16_t id, std::uint16_t container, bool check, bool at_end) {
    Item* item = objects.find(id);
    Item* holder = objects.find(container);
    if (!item || !holder || !is_container(container)) return false;
    if (item->parent == container && !(item->flags & item_flag::ethereal)) return true;
    // Ids up to last_actor_id belong to actors, which cannot be put in containers.
    if (id <= ObjectTable::last_actor_id) return false;
    // Also refuses a holder chain that does not end: a cycle only damaged data can hold.
    if (holds_or_is(objects, container, id)) return false;
    if (check && !move_into_container_check(id, container).empty()) return false;

    // An item put back from the ethereal stack into the container it came from keeps its window
    // position; any other arrival is marked unplaced. This must be read before the flags are
    // cleared.
    const bool keeps_place = (item->flags & item_flag::ethereal) && item->parent == container;
    unlink_item(id);
    item->parent = container;
    if (!keeps_place) {
        item->x = 0;
        item->y = unplaced_y;
    }
    item->z = 0;
    item->flags &= static_cast<std::uint16_t>(~(item_flag::ethereal | item_flag::equipped));
    item->flags |= item_flag::contained;
    if (at_end)
        holder->contents.push_back(id);
    else
        holder->contents.insert(holder->contents.begin(), id);

    // The held mark goes to everything nested inside the item as well, so a bag picked up by the
    // Avatar marks its contents.
    if (root_container(id) == avatar_id) {
        item->flags |= item_flag::held_by_avatar;
        for_each_content(objects, id, [this](std::uint16_t content) {
            objects.find(content)->flags |= item_flag::held_by_avatar;
        });
    }
    call_usecode_event(id, event_moved);

    item = objects.find(id);
    holder = objects.find(container);
    // The move itself was made, so the answer stays true even if the event destroyed the item.
    if (!item) return true;
    // A contained item belongs to the fast area only while its holder's window is open. The Avatar
    // as direct holder does not count as open, so things put there leave the fast area.
    const bool open = container != avatar_id && holder && (holder->flags & item_flag::gump_open);
    if ((item->flags & item_flag::fast_area) && !open) {
        on_leave_fast_area(*item);
        if ((item = objects.find(id))) item->flags &= static_cast<std::uint16_t>(~item_flag::fast_area);
    } else if (!(item->flags & item_flag::fast_area) && open) {
        on_enter_fast_area(*item);
        if ((item = objects.find(id))) item->flags |= item_flag::fast_area;
    }
    return true;
}

// Returns the reason for refusal as text for the player, or an empty string when the item fits. It
// changes nothing, so it can be asked before a move.
std::string World::move_into_container_check(std::uint16_t id, std::uint16_t container) const {
    const Item* item = objects.find(id);
    const Item* holder = objects.find(container);
    if (!item || !holder || id <= ObjectTable::last_actor_id || !is_container(container))
        return "It won't go in there";
    if (item->parent == container) return {};
    if (holds_or_is(objects, container, id)) return "It can't go inside itself";

    const TypeFlags& types = game_data.type_flags;
    // Bulk limits only real containers, not actors. The sum counts the direct contents, and an
    // exact fit is allowed: with capacity 32, 30 inside plus 2 fits, plus 3 does not.
    if (!holder->as_actor()) {
        std::int64_t bulk = item_bulk(*item, types);
        for (std::uint16_t content : holder->contents)
            if (const Item* c = objects.find(content); c && content != id) bulk += item_bulk(*c, types);
        std::int32_t capacity = types.lookup(holder->shape).volume();
        if (capacity == 0) capacity = default_capacity;
        if (bulk > capacity) return "Not enough room in there";
    }

    const std::uint16_t root = root_container(container);
    const Item* owner_item = objects.find(root);
    const Actor* owner = owner_item ? owner_item->as_actor() : nullptr;
    const bool party_member = owner && (owner->ext_flags & item_ext_flag::party_member);
    // Weight matters only when the outermost holder is the Avatar or a party member, and the item
    // is not already carried by that same actor; shifting things between one's own bags adds no
    // load.
    if (owner && root <= ObjectTable::last_actor_id && (root == avatar_id || party_member) &&
        root_container(id) != root) {
        std::int64_t load =
            std::int64_t{item_total_weight(objects, root, types)} + item_total_weight(objects, id, types);
        // A companion's own weight is taken back out of the total; for the Avatar no such
        // correction is made.
        if (root != avatar_id) load -= item_weight(*owner, types);
        const std::int64_t limit = carry_limit(*owner);
        if (load > limit) {
            const std::string who = root == avatar_id ? "you" : (owner->name.empty() ? "them" : owner->name);
            // Both numbers are shown divided by ten with the fraction dropped, so a load of 457
            // reads 45.
            return "Too heavy for " + who + ": load " + std::to_string(load / 10) + ", limit " +
                   std::to_string(limit / 10);
        }
    }
    return {};
}

// Unlinking must come before the flag is set: unlink_item picks the list by that flag and would
// otherwise leave the id in its old list. The parent is kept, which lets move_to_container
// recognise a return. A second push does nothing.
void World::push_ethereal(std::uint16_t id) {
    Item* item = objects.find(id);
    if (!item || (item->flags & item_flag::ethereal)) return;
    unlink_item(id);
    item->flags |= item_flag::ethereal;
    ether.push_back(id);
}

// A live top id is returned but stays on the stack; it comes off when a move or destruction
// unlinks it. An id whose object is gone is dropped here, and the result is 0 for that call.
std::uint16_t WorldObjects::pop_ethereal() {
    if (ether.empty()) return 0;
    const std::uint16_t id = ether.back();
    if (objects.find(id)) return id;
    ether.pop_back();
    return 0;
}

// Removes everything nested under the object, innermost first, but not the object itself. For a
// bag holding a pouch holding a coin, the coin goes first, then the pouch, and the bag stays.
void World::destroy_contents(std::uint16_t id) {
    Item* root = objects.find(id);
    if (!root || root->contents.empty()) return;
    // Each level takes its container's list before going down, which ends any cycle; the frames live
    // on the heap, so no nesting depth can overflow the call stack.
    struct Frame {
        std::uint16_t owner;
        std::vector<std::uint16_t> inside;
        std::size_t next = 0;
    };
    std::vector<Frame> stack;
    stack.push_back({id, std::exchange(root->contents, {})});
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next < top.inside.size()) {
            // The index moves on before the push below, which may reallocate the stack and leave
            // top dangling.
            const std::uint16_t content = top.inside[top.next++];
            Item* item = objects.find(content);
            if (!item || content == id) continue;
            stack.push_back({content, std::exchange(item->contents, {})});
            continue;
        }
        // Copied because the pop destroys the frame that top refers to.
        const std::uint16_t owner = top.owner;
        stack.pop_back();
        if (owner == id) continue;
        kernel.kill_processes(owner, Kernel::any_type);
        objects.remove(owner);
    }
}

// Destroys the object with all it contains, without sending events. The Avatar is refused. The
// camera returns to the Avatar if it was following the object, and the object's processes are
// killed before its id is removed.
void World::destroy_item(std::uint16_t id) {
    if (id == avatar_id || !objects.find(id)) return;
    unlink_item(id);
    destroy_contents(id);
    if (camera_position() == id) camera_follow(avatar_id);
    talk.stop_bark(id);
    kernel.kill_processes(id, Kernel::any_type);
    objects.remove(id);
}

// Moves the contents out to the item's own holder, or to its spot on the map, before destroying
// it. An actor's contents are not moved out. The moves into a holder skip the room and weight
// check.
void World::destroy_item_keep_contents(std::uint16_t id, bool deferred) {
    Item* item = objects.find(id);
    if (id == avatar_id || !item) return;
    if (!item->as_actor() && !item->contents.empty()) {
        // A copy, because each move takes an id out of the item's own contents list.
        const std::vector<std::uint16_t> inside = item->contents;
        const std::uint16_t holder = item->parent;
        const std::optional<WorldPoint> at = item_position(id);
        for (std::uint16_t content : inside) {
            if (holder != 0)
                move_to_container(content, holder, false, true);
            else if (at)
                move_item(content, at->x, at->y, at->z, false);
        }
    }
    unlink_item(id);
    if (camera_position() == id) camera_follow(avatar_id);
    talk.stop_bark(id);
    // Must run before the deferred destroy process is added, so that this kill cannot hit it.
    kernel.kill_processes(id, Kernel::any_type);
    if (!deferred) {
        destroy_item(id);
        return;
    }
    // Until this process runs, the item can still be found by id though it is already out of its
    // list, so callers still working with it keep a valid object.
    std::unique_ptr<Process> destroy = processes ? processes->destroy_item(id) : nullptr;
    kernel.add_process(destroy);
}

}  // namespace vr
