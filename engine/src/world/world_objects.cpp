// The World's object operations in their least form: creation, the walks up the holders, and
// moving and destroying items without the events and fast-area bookkeeping of the full item model.
#include <algorithm>
#include <vector>

#include "combat/spells.h"
#include "gamedata/game_data.h"
#include "processes/world_processes.h"
#include "usecode/uc_machine.h"
#include "world/world.h"

namespace vr {

namespace {

// Creates, places and destroys items, keeping two records of where an item is in step: the item's
// own parent and flags, and the one list that names it, which is the ether stack, the map grid or
// a holder's contents. unlink_item reads the first record to find the second, so every move calls
// it before changing parent or flags. Destruction goes on to the contents, takes the camera off
// the item and kills its processes before the id leaves the object table. Events go out through
// call_usecode_event, which picks the script class from the object's id, flags, shape or quality.
constexpr std::uint16_t avatar_id = 1;
// The holder walks stop here, whatever the links say.
constexpr int max_holder_links = 64;
constexpr std::uint8_t origin_created = 4;
constexpr std::uint8_t container_family = 6;
constexpr std::uint8_t shape_as_quality_family = 4;
constexpr std::uint16_t quality_class_base = 1151;
constexpr std::uint16_t npc_class_bit = 0x400;
// With x and z at 0, the y that contained items carry in place of a real point.
constexpr std::int32_t unplaced_y = 65535;

void remove_first(std::vector<std::uint16_t>& list, std::uint16_t id) {
    if (auto it = std::find(list.begin(), list.end(), id); it != list.end()) list.erase(it);
}

}  // namespace

// The new item is only in the object table; this method puts it in no list, so the caller places
// it with move_item or move_to_container.
std::uint16_t World::create_item(std::uint16_t shape, std::uint16_t frame) {
    auto item = std::make_unique<Item>();
    item->shape = shape;
    item->frame = frame;
    item->ext_flags = item_ext_flag::created;
    item->origin = origin_created;
    item->valid = 1;
    const std::uint16_t id = objects.add(std::move(item));
    if (spells) spells->on_item_created(id);
    return id;
}

std::uint16_t World::root_container(std::uint16_t id) const {
    const Item* item = objects.find(id);
    if (!item) return 0;
    std::uint16_t root = id;
    // The limit ends the walk even if the links form a loop. A parent id without an object ends it
    // too, and the last holder found counts as the root.
    for (int links = 0; links < max_holder_links && item->parent != 0; ++links) {
        const Item* holder = objects.find(item->parent);
        if (!holder) break;
        root = item->parent;
        item = holder;
    }
    return root;
}

// A contained item's own coordinates are only the unplaced marker, so the point is read from the
// root.
std::optional<WorldPoint> World::item_position(std::uint16_t id) const {
    const Item* root = objects.find(root_container(id));
    if (!root) return std::nullopt;
    return WorldPoint{root->x, root->y, root->z};
}

const TypeFlagRecord& World::type_flags_of(std::uint16_t id) const {
    // Static because the method returns a reference, which must stay valid after the call.
    static const TypeFlagRecord none;
    const Item* item = objects.find(id);
    return item ? game_data.type_flags.lookup(item->shape) : none;
}

Footprint World::item_footprint(std::uint16_t id) const {
    const Item* item = objects.find(id);
    if (!item) return {};
    return type_flags_of(id).footprint((item->flags & item_flag::flipped) ? Flipped::yes : Flipped::no);
}

bool World::is_container(std::uint16_t id) const {
    const Item* item = objects.find(id);
    return item && (item->as_actor() || type_flags_of(id).family() == container_family);
}

void World::unlink_item(std::uint16_t id) {
    Item* item = objects.find(id);
    if (!item) return;
    // Tested before the parent, so an ethereal item leaves only the ether stack, whatever its
    // parent field says. Parent and flags stay as they were; the caller updates them.
    if (item->flags & item_flag::ethereal) {
        remove_first(ether, id);
    } else if (item->parent == 0) {
        map.unlist_item(id);
    } else if (Item* holder = objects.find(item->parent)) {
        remove_first(holder->contents, id);
    }
}

void World::move_item(std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t z, bool with_events) {
    Item* item = objects.find(id);
    if (!item) return;
    const std::uint16_t old_flags = item->flags;
    unlink_item(id);
    item->parent = 0;
    item->flags &=
        static_cast<std::uint16_t>(~(item_flag::ethereal | item_flag::equipped | item_flag::contained));
    // Out-of-range input is pulled to the edge: x = -5 becomes 0 and z = 300 becomes 255.
    item->x = std::clamp(x, 0, 65535);
    item->y = std::clamp(y, 0, 65535);
    item->z = std::clamp(z, 0, 255);
    map.list_item(id, !(old_flags & (item_flag::transient | item_flag::glob_part)));
    if (with_events) call_usecode_event(id, 0x12);
}

bool World::move_to_container(std::uint16_t id, std::uint16_t container, bool, bool at_end) {
    Item* item = objects.find(id);
    Item* holder = objects.find(container);
    if (!item || !holder || !is_container(container)) return false;
    // Already inside counts as success and keeps the present place in the contents, whatever
    // at_end asks. An ethereal item goes on, since it has to be listed again.
    if (item->parent == container && !(item->flags & item_flag::ethereal)) return true;
    if (id <= ObjectTable::last_actor_id) return false;
    // Refuses to put an item into itself or into something it holds, which would close the parent
    // links into a ring. With pouch 600 inside bag 500, moving 500 into 600 visits 600, then 500,
    // and fails.
    for (std::uint16_t up = container; up != 0;) {
        if (up == id) return false;
        const Item* above = objects.find(up);
        up = above ? above->parent : 0;
    }
    unlink_item(id);
    item->parent = container;
    item->x = 0;
    item->y = unplaced_y;
    item->z = 0;
    item->flags &= static_cast<std::uint16_t>(~(item_flag::ethereal | item_flag::equipped));
    item->flags |= item_flag::contained;
    if (at_end)
        holder->contents.push_back(id);
    else
        holder->contents.insert(holder->contents.begin(), id);
    return true;
}

void World::destroy_contents(std::uint16_t id) {
    Item* item = objects.find(id);
    if (!item) return;
    // The list is taken out whole, so the recursion never alters what is being iterated and the
    // contents need no unlinking one by one.
    const std::vector<std::uint16_t> inside = std::move(item->contents);
    item->contents.clear();
    for (std::uint16_t content : inside) {
        destroy_contents(content);
        kernel.kill_processes(content, Kernel::any_type);
        objects.remove(content);
    }
}

void World::destroy_item(std::uint16_t id) {
    if (id == avatar_id || !objects.find(id)) return;
    unlink_item(id);
    destroy_contents(id);
    // Done while the object still exists, so the camera is never left on a removed id.
    if (camera_position() == id) camera_follow(avatar_id);
    kernel.kill_processes(id, Kernel::any_type);
    objects.remove(id);
}

void World::destroy_item_keep_contents(std::uint16_t id, bool deferred) {
    Item* item = objects.find(id);
    if (id == avatar_id || !item) return;
    // An actor's contents are not rescued; they go with it in destroy_item.
    if (!item->as_actor() && !item->contents.empty()) {
        // A copy, because each move below erases its item from the original list through
        // unlink_item.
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
    // Also needed for the deferred case: the item leaves its list at once, though its id stays in
    // the table until the process runs.
    unlink_item(id);
    if (camera_position() == id) camera_follow(avatar_id);
    kernel.kill_processes(id, Kernel::any_type);
    if (!deferred) {
        destroy_item(id);
        return;
    }
    // Added after kill_processes, which ends processes of any type for this id.
    std::unique_ptr<Process> destroy = std::make_unique<DestroyItemProcess>(*this, id);
    kernel.add_process(destroy);
}

std::uint16_t World::call_usecode_event(std::uint16_t id, std::uint32_t event,
                                        std::span<const std::uint8_t> args) {
    const Item* item = objects.find(id);
    if (!item) return 0;
    // The shape is the default class. NPC 5 gets 5 | 0x400 = 1029, and an item of family 4 with
    // quality 10 gets 1151 + 10 = 1161. An actor id without the npc flag is treated like an item.
    std::uint16_t code_class = item->shape;
    if (id <= ObjectTable::last_actor_id && (item->ext_flags & item_ext_flag::npc))
        code_class = static_cast<std::uint16_t>(id | npc_class_bit);
    else if (game_data.type_flags.lookup(item->shape).family() == shape_as_quality_family)
        code_class = static_cast<std::uint16_t>(item->quality + quality_class_base);
    const std::uint16_t pid = usecode.call_event(code_class, event, id, args);
    if (pid != 0) ++events_spawned;
    return pid;
}

}  // namespace vr
