/*
 * Tidies an open container window: like piles are merged, then the items are put in listing order,
 * packed into the window's area and written back with new positions. `sort_container` runs its
 * checks first, merges, raises a usecode event on each changed pile that still exists, and lays
 * out. The pids those events return go into `window.pending_pids` together with a countdown, so
 * that `relayout_container` can repeat the layout alone afterwards. Items are looked up again by
 * id in each phase, because merging destroys objects.
 */
#include "gumps/container_sort.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "gamedata/game_data.h"
#include "gamedata/log_line.h"
#include "gamedata/shape.h"
#include "gamedata/world_ids.h"
#include "gumps/container_gump.h"
#include "gumps/container_packing.h"
#include "gumps/container_sorting.h"
#include "world/world_motion.h"
#include "world/world_objects.h"
#include "world/world_screen.h"
#include "world/world_talk.h"

namespace vr {
namespace {

constexpr std::int32_t reach = 128;
// No pile is filled past this by a merge: 600 and 100 become 666 and 34.
constexpr std::int32_t pile_limit = 666;
constexpr std::uint32_t quantity_changed_event = 0x0C;
constexpr std::int32_t resort_steps = 60;
constexpr std::int32_t max_place = 254;

bool shown_in_window(const Item& item) {
    return !(item.flags & (item_flag::equipped | item_flag::invisible));
}

// A stored quality of 0 counts as one piece, so merging such a pile adds 1.
std::int32_t quantity(const Item& item) {
    return std::max<std::int32_t>(item.quality, 1);
}

const ShapeFrame* current_frame(const WorldObjects& world, const Item& item) {
    const Shape* s = world.game_data.shapes.shape(item.shape);
    return s ? s->frame(item.frame) : nullptr;
}

// Merges like piles into the earlier ones; the changed piles in the order they first changed.
std::int32_t merge_piles(WorldObjects& world, const Item& container, std::vector<std::uint16_t>& changed) {
    struct Entry {
        std::uint16_t id;
        std::int32_t start;
        bool emptied = false;
    };
    // A snapshot of ids and starting amounts: it fixes the order of the merge and shows later
    // whether a pile's amount changed.
    std::vector<Entry> copy;
    for (std::uint16_t id : container.contents) {
        const Item* item = world.objects.find(id);
        copy.push_back({id, item ? item->quality : 0});
    }
    auto mark = [&](std::uint16_t id) {
        if (std::find(changed.begin(), changed.end(), id) == changed.end()) changed.push_back(id);
    };
    std::int32_t merged = 0;
    for (std::size_t i = 0; i < copy.size(); ++i) {
        Item* h = world.objects.find(copy[i].id);
        if (!h || !shown_in_window(*h) || !has_quantity(world, *h)) continue;
        // Only earlier entries are targets, so pieces move toward the front, and one pile may be
        // spread over several targets until it is empty.
        for (std::size_t j = 0; j < i; ++j) {
            Item* v = world.objects.find(copy[j].id);
            // Emptied piles stay in the object table until the end, so they have to be skipped
            // here.
            if (!v || !shown_in_window(*v) || copy[j].emptied) continue;
            if (!can_stack(world, *v, *h) || v->quality > pile_limit - 1) continue;
            const std::int32_t room = pile_limit - quantity(*v);
            const std::int32_t amount = quantity(*h);
            const std::int32_t moved = std::min(room, amount);
            v->quality = static_cast<std::uint16_t>(quantity(*v) + moved);
            h->quality = static_cast<std::uint16_t>(amount - moved);
            mark(v->objid);
            if (h->quality == 0) {
                copy[i].emptied = true;
                ++merged;
                break;
            }
        }
        // A pile that gave away only a part is marked too; a start of 0 is compared as 1, the
        // amount it counted as.
        if (!copy[i].emptied && h->quality != 0 && h->quality != std::max(copy[i].start, 1)) mark(h->objid);
    }
    // Destruction waits until the pairing is over, so no pointer in use above goes stale.
    for (const Entry& e : copy) {
        if (!e.emptied) continue;
        changed.erase(std::remove(changed.begin(), changed.end(), e.id), changed.end());
        world.destroy_item_keep_contents(e.id, true);
    }
    return merged;
}

}  // namespace

SortResult sort_container(ContainerGump& window) {
    WorldObjects& objects = window.objects;
    SortResult result;
    if (!window.is_container_window()) {
        result.reason = "not sortable";
        return result;
    }
    if (window.talk.avatar_stasis) {
        result.reason = "stasis";
        return result;
    }
    const Item* container = objects.objects.find(window.owner);
    if (!container) {
        result.reason = "no container";
        return result;
    }
    if (!window.motion.can_reach(avatar_id, window.owner, reach)) {
        result.reason = "out of reach";
        window.screen.show_pointer_message("Too far away to sort it");
        return result;
    }
    std::vector<std::uint16_t> changed;
    result.merged = merge_piles(objects, *container, changed);
    window.pending_pids.clear();
    for (std::uint16_t id : changed) {
        // An event raised for an earlier pile may have removed this one.
        if (!objects.objects.find(id)) continue;
        if (const std::uint16_t pid = objects.call_usecode_event(id, quantity_changed_event, {}))
            window.pending_pids.push_back(pid);
    }
    // The countdown starts only when at least one event returned a pid; otherwise the 0 also
    // clears one left by an earlier sort.
    window.resort_countdown = window.pending_pids.empty() ? 0 : resort_steps;
    sort_container_items(objects, window, result);
    result.done = true;
    const char* crowd = "";
    if (result.layout == pack_layout::overlap) crowd = result.all_clickable ? " (all clickable)" : " (crowded)";
    log_line("sort container %u: %d items, %d stacks merged away, layout %s%s", window.owner,
             result.items, result.merged, pack_layout_name(result.layout), crowd);
    return result;
}

void sort_container_items(WorldObjects& world, ContainerGump& window, SortResult& result) {
    Item* container = world.objects.find(window.owner);
    if (!container) return;
    // Items that are hidden, have no frame or no longer exist are not packed; they keep their
    // positions and go to the front of the rebuilt list.
    std::vector<std::uint16_t> sortable;
    std::vector<std::uint16_t> others;
    for (std::uint16_t id : container->contents) {
        const Item* item = world.objects.find(id);
        if (item && shown_in_window(*item) && current_frame(world, *item))
            sortable.push_back(id);
        else
            others.push_back(id);
    }
    std::stable_sort(sortable.begin(), sortable.end(),
                     [&](std::uint16_t a, std::uint16_t b) { return sort_order_less(world, a, b); });
    std::vector<PackItem> packs;
    for (std::uint16_t id : sortable) {
        const Item* item = world.objects.find(id);
        const ShapeFrame* f = current_frame(world, *item);
        PackItem p;
        p.frame = f;
        p.flipped = item->flags & item_flag::flipped;
        p.width = f->width;
        p.height = f->height;
        // `left` and `top` are the picture's edges relative to the item's place. With width 10 and
        // x_offset 3 the left edge is at -3, or at 3 - 10 + 1 = -6 when flipped.
        p.left = p.flipped ? f->x_offset - f->width + 1 : -f->x_offset;
        p.top = -f->y_offset;
        packs.push_back(p);
    }
    const PackResult packed = pack_container(packs, window.area_w, window.area_h);
    std::vector<std::uint16_t> contents = others;
    // `packed.order` gives the new contents order as indices into `sortable`; an index missing
    // from it would drop that item from the container.
    for (std::size_t k : packed.order) {
        Item* item = world.objects.find(sortable[k]);
        const std::int32_t px = std::clamp(packed.x[k] - packs[k].left, 0, max_place);
        const std::int32_t py = std::clamp(packed.y[k] - packs[k].top, 0, max_place);
        // x goes in the low byte and y in the next, which the clamp to 254 keeps apart: 10 and 3
        // give 10 + 768 = 778.
        item->y = px | (py << 8);
        contents.push_back(sortable[k]);
    }
    container->contents = contents;
    result.items = static_cast<std::int32_t>(sortable.size());
    result.layout = packed.layout;
    result.covered = packed.covered;
    result.all_clickable = packed.all_clickable;
}

void relayout_container(WorldObjects& world, ContainerGump& window) {
    SortResult ignored;
    sort_container_items(world, window, ignored);
}

ContainerGump* container_gump_at(WorldScreen& world, std::int32_t x, std::int32_t y) {
    if (Gump* under = world.gumps.gump_at(x, y); under && under->is_container_window()) return under->as_container();
    // The list runs from bottom to top, so it is walked backwards to meet the topmost window
    // first.
    for (auto it = world.gumps.gumps.rbegin(); it != world.gumps.gumps.rend(); ++it)
        if (!(*it)->closed && (*it)->is_container_window()) return (*it)->as_container();
    return nullptr;
}

}  // namespace vr
