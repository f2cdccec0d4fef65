/*
 * Answers story conditions by reading the world's objects, maps and usecode globals at the moment
 * of asking. The exception is item_gone, which can look directly only at the current map and
 * elsewhere leans on item_memory, the saved lists and the fixed items. Answers thus depend on what
 * was asked earlier with the same context. mark_visited supplies the set that visited_map reads.
 */
#include "story/world_crit_context.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

#include "gamedata/game_data.h"
#include "world/actor.h"
#include "world/equipment.h"
#include "world/item_list.h"
#include "world/world_map.h"
#include "world/world_objects.h"
#include "world/world_processes.h"

namespace vr {

namespace {

// Type-flag families whose quality is the size of the stack.
// How far a placed item may have been nudged and still count as there.
constexpr std::int32_t placed_item_slack = 32;

}  // namespace

WorldCritContext::WorldCritContext(WorldObjects& objects, WorldMap& map, WorldProcesses& processes)
    : objects(objects), world_map(map), processes(processes) {}

// Masking keeps the result from 0 to 65535, so a global holding 0x12345 is reported as 0x2345.
std::int32_t WorldCritContext::global_value(std::int32_t offset, std::int32_t bits) {
    const std::uint32_t g =
        processes.usecode.get_globals(static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(bits));
    return static_cast<std::int32_t>(g & 0xFFFF);
}

// A negative frame or quality matches any value. A reagent stack of quality 5 and another of
// quality 0 together count 6, while a match from another family counts 1 whatever its quality.
std::int32_t WorldCritContext::item_count(std::uint32_t shape, std::int32_t frame, std::int32_t quality) const {
    const Actor* avatar = actor_of(objects, avatar_id);
    if (!avatar) return 0;
    std::vector<bool> seen(objects.objects.size());
    seen[avatar_id] = true;
    // Contents are pushed in reverse because the list is taken from its end, which visits them in
    // their stored order.
    std::vector<std::uint16_t> open(avatar->contents.rbegin(), avatar->contents.rend());
    std::int64_t count = 0;
    while (!open.empty()) {
        const std::uint16_t id = open.back();
        open.pop_back();
        const Item* item = objects.objects.find(id);
        if (!item || seen[id]) continue;
        seen[id] = true;
        if (item->shape == shape && (frame < 0 || item->frame == frame) && (quality < 0 || item->quality == quality)) {
            const std::uint8_t family = objects.game_data.type_flags.lookup(item->shape).family();
            const bool stack = family == item_family::quantity || family == item_family::reagent;
            count += stack && item->quality != 0 ? item->quality : 1;
        }
        // Done for items that did not match too, since a bag of another shape may hold the wanted
        // one.
        open.insert(open.end(), item->contents.rbegin(), item->contents.rend());
    }
    // Summed in 64 bits and capped, so huge stacks cannot wrap to a negative count.
    return static_cast<std::int32_t>(std::min<std::int64_t>(count, std::numeric_limits<std::int32_t>::max()));
}

// Looks only at what sits directly in the equipment slots, the backpack slot included; things
// inside the backpack do not count.
bool WorldCritContext::has_equipped(std::int32_t shape) {
    for (std::int32_t slot = first_equipment_slot; slot <= backpack_slot; ++slot) {
        const Item* item = objects.objects.find(equipped_item(objects, avatar_id, slot));
        if (item && item->shape == shape) return true;
    }
    return false;
}

std::int32_t WorldCritContext::current_map() {
    return static_cast<std::int32_t>(world_map.map.map_number);
}

bool WorldCritContext::visited_map(std::int32_t map) {
    return world_map.visited_maps.contains(map);
}

bool WorldCritContext::npc_dead(std::int32_t id) {
    const Actor* actor = actor_of(objects, static_cast<std::uint16_t>(id & 0xFFFF));
    return actor && (actor->actor_flags & actor_flag::dead) != 0;
}

// Returns 1 when the placed item is gone and 0 when it is still there. The height takes part in
// the memory key but not in any search, so questions differing only in z are remembered apart yet
// looked up alike.
std::int32_t WorldCritContext::item_gone(std::int32_t shape, std::int32_t map, std::int32_t x, std::int32_t y,
                                         std::int32_t z) {
    char key[64];
    std::snprintf(key, sizeof key, "%u/%u/%d/%d/%d", static_cast<unsigned>(shape), static_cast<unsigned>(map), x,
                  y, z);
    if (map == current_map()) {
        const Item* found =
            world_map.map.find_shape_near(static_cast<std::uint16_t>(shape), -1, x, y, placed_item_slack);
        const std::int32_t state = found ? 0 : 1;
        // Overwrites any older answer, so after the Avatar leaves, the last state seen here is the
        // one reported.
        item_memory[key] = state;
        return state;
    }
    // Comes before the saved list, so a remembered answer stands until the map is current again
    // and asked about, or the memory is cleared.
    if (const auto known = item_memory.find(key); known != item_memory.end()) return known->second;
    const auto placed_here = [&](const MapRecord& r) { return r.shape == shape && r.x == x && r.y == y; };
    // The position must match exactly here, without the slack used on the current map. A find is
    // returned without being remembered, so the saved list is read again next time.
    if (map >= 0 && static_cast<std::size_t>(map) < world_map.saved_items.size())
        for (const NestedRecord& saved : world_map.saved_items[static_cast<std::size_t>(map)])
            if (placed_here(saved.record)) return 0;
    std::int32_t state = 1;
    // An item in neither list counts as gone, and this answer is remembered either way.
    for (const MapRecord& fixed : read_item_list(objects.game_data.fixed, static_cast<std::uint32_t>(map)))
        if (placed_here(fixed)) state = 0;
    item_memory[key] = state;
    return state;
}

// On false the output values are left untouched, so callers must check the result before using
// them.
bool WorldCritContext::item_position(std::int32_t id, std::int32_t& map, std::int32_t& x, std::int32_t& y,
                                     std::int32_t& z) {
    const Actor* actor = actor_of(objects, static_cast<std::uint16_t>(id & 0xFFFF));
    if (!actor) return false;
    const auto at = objects.item_position(actor->objid);
    if (!at) return false;
    // A carried character is where his outermost holder is: on the current map when that lies in
    // its grid, else on the holding character's map.
    const Item* root = objects.objects.find(objects.root_container(actor->objid));
    const Actor* holder = root ? root->as_actor() : nullptr;
    if (root && root->grid_cell >= 0)
        map = current_map();
    else
        map = holder ? holder->mapnum : actor->mapnum;
    x = at->x;
    y = at->y;
    z = at->z;
    return true;
}

// The Avatar's map is taken to be the current one, so no holder needs to be looked up as in
// item_position.
bool WorldCritContext::avatar_position(std::int32_t& map, std::int32_t& x, std::int32_t& y, std::int32_t& z) {
    const Actor* avatar = actor_of(objects, avatar_id);
    if (!avatar) return false;
    const auto at = objects.item_position(avatar_id);
    if (!at) return false;
    map = current_map();
    x = at->x;
    y = at->y;
    z = at->z;
    return true;
}

void WorldCritContext::mark_visited() {
    world_map.visited_maps.insert(current_map());
}

}  // namespace vr
