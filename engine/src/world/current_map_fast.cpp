/*
 * Keeps the chunks near the view live and finds the lowest roof over a point. update_fast_area
 * works out which chunks the view touches, compares them with the bitset `fast`, and runs
 * leave_pass on those dropped and enter_pass on those gained; enter_chunk brings in a single
 * chunk. Entering expands glob eggs into transient items and leaving destroys transient items, so
 * the two passes must stay paired. Hooks run in the middle of both passes and may remove objects,
 * so items are looked up again by id after such calls.
 */
#include <algorithm>

#include "gamedata/game_data.h"
#include "gamedata/world_ids.h"
#include "world/current_map.h"
#include "world/item_footprint.h"
#include "world/map_hooks.h"
#include "world/object_table.h"

namespace vr {

namespace {

// The transient flag makes leave_pass destroy these items, so expanding the same egg on the next
// entry does not pile up copies.
constexpr std::uint16_t glob_item_flags = item_flag::transient | item_flag::glob_part;

std::size_t cell_of(std::int32_t cx, std::int32_t cy) {
    return static_cast<std::size_t>(cy * CurrentMap::chunks_per_side + cx);
}

}  // namespace

// Bounds are inclusive and clamped to the map. The chunk lists are walked in place, so `fn` must
// not list or unlist items.
template <typename Fn>
void CurrentMap::for_each_in_window(std::int32_t cx0, std::int32_t cx1, std::int32_t cy0, std::int32_t cy1,
                                    Fn fn) const {
    cx0 = std::max(cx0, 0);
    cy0 = std::max(cy0, 0);
    cx1 = std::min(cx1, chunks_per_side - 1);
    cy1 = std::min(cy1, chunks_per_side - 1);
    for (std::int32_t cy = cy0; cy <= cy1; ++cy)
        for (std::int32_t cx = cx0; cx <= cx1; ++cx)
            for (std::uint16_t id : chunks[cell_of(cx, cy)]) fn(id);
}

void CurrentMap::expand_glob(std::uint16_t id) {
    const Item* egg = table.find(id);
    if (!egg) return;
    // Copies: making items may not move the egg, but the table's slots are not ours to hold on to.
    const std::int32_t base_x = egg->x & ~(chunk_size - 1);
    const std::int32_t base_y = egg->y & ~(chunk_size - 1);
    const std::int32_t base_z = egg->z;
    for (const GlobItem& g : game_data.glob(egg->quality)) {
        auto item = std::make_unique<Item>();
        item->shape = g.shape;
        item->frame = g.frame;
        // Glob offsets count in steps of 2 from the corner of the egg's chunk, plus 1: a g.x of 10
        // lands 21 units in.
        item->x = base_x + 2 * g.x + 1;
        item->y = base_y + 2 * g.y + 1;
        item->z = base_z + g.z;
        item->flags = glob_item_flags;
        item->origin = item_origin::glob;
        const std::uint16_t made = table.add(std::move(item));
        if (made) list_item(made, false);
    }
}

void CurrentMap::enter_pass(std::int32_t cx, std::int32_t cy) {
    if (cx < 0 || cy < 0 || cx >= chunks_per_side || cy >= chunks_per_side) return;
    const auto& list = chunks[cell_of(cx, cy)];
    // By index, re-reading the size: items the enter events add to this chunk get their own turn.
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::uint16_t id = list[i];
        Item* item = table.find(id);
        // A flagged item has already had its enter event and must not get a second one.
        if (!item || (item->flags & item_flag::fast_area)) continue;
        if (family_of(*item) == item_family::glob_egg) expand_glob(id);
        if (hooks && (item = table.find(id))) hooks->on_enter_fast_area(*item);
        // The hook may have removed the item, so the flag is set only if the id still resolves.
        if ((item = table.find(id))) item->flags |= item_flag::fast_area;
    }
}

void CurrentMap::leave_pass(std::int32_t cx, std::int32_t cy) {
    if (cx < 0 || cy < 0 || cx >= chunks_per_side || cy >= chunks_per_side) return;
    // A copy, because unlisting items and running hooks can change the chunk's own list during the
    // loop.
    const std::vector<std::uint16_t> list = chunks[cell_of(cx, cy)];
    for (std::uint16_t id : list) {
        Item* item = table.find(id);
        if (!item) continue;
        if (hooks && (item->flags & item_flag::fast_area)) hooks->on_leave_fast_area(*item);
        if (!(item = table.find(id))) continue;
        item->flags &= static_cast<std::uint16_t>(~item_flag::fast_area);
        item->hatched = 0;
        if (!(item->flags & item_flag::transient)) continue;
        unlist_item(id);
        if (hooks)
            hooks->destroy_object(id);
        else
            table.remove(id);
    }
}

void CurrentMap::enter_chunk(std::int32_t cx, std::int32_t cy) {
    if (cx < 0 || cy < 0 || cx >= chunks_per_side || cy >= chunks_per_side) return;
    if (fast.test(cell_of(cx, cy))) return;
    enter_pass(cx, cy);
    fast.set(cell_of(cx, cy));
}

bool CurrentMap::in_fast_area(std::int32_t x, std::int32_t y) const {
    // Tested before dividing: division rounds toward zero, so an x of -1 would otherwise count as
    // chunk 0.
    if (x < 0 || y < 0 || x > max_grid_coordinate || y > max_grid_coordinate) return false;
    return fast.test(cell_of(x / chunk_size, y / chunk_size));
}

void CurrentMap::update_fast_area(WorldPoint a, WorldPoint b, std::int32_t w, std::int32_t h) {
    last_fast_area_request = {a, b, w, h};
    ++fast_area_updates;

    const std::int32_t minx = std::min(a.x, b.x), maxx = std::max(a.x, b.x);
    const std::int32_t miny = std::min(a.y, b.y), maxy = std::max(a.y, b.y);
    const std::int32_t minz = std::min(a.z, b.z), maxz = std::max(a.z, b.z);

    // Chunks farther than this from the view never take part, whatever the view's shape.
    const std::int32_t t = (w / 256 + h / 128 + 10) / 2;
    // For a 640 by 480 view, t is (2 + 3 + 10) / 2 = 7 chunks on each side.
    const std::int32_t cx0 = std::max(minx / chunk_size - t, 0);
    const std::int32_t cx1 = std::min(maxx / chunk_size + t, chunks_per_side - 1);
    const std::int32_t cy0 = std::max(miny / chunk_size - t, 0);
    const std::int32_t cy1 = std::min(maxy / chunk_size + t, chunks_per_side - 1);

    // The view in screen pixels, with a margin of a chunk's half-width and height. In 64 bits: the
    // centres may lie anywhere in 32 bits, and their sums and differences do not fit there.
    const std::int64_t left = (std::int64_t{minx} - miny) / 4 - w / 2 - 128;
    const std::int64_t right = (std::int64_t{maxx} - maxy) / 4 + w / 2 + 128;
    const std::int64_t top = (std::int64_t{minx} + miny) / 8 - maxz - h / 2 - 64;
    const std::int64_t bottom = (std::int64_t{maxx} + maxy) / 8 - minz + h / 2 + 64;

    std::bitset<chunk_count> next;
    for (std::int32_t cy = cy0; cy <= cy1; ++cy)
        for (std::int32_t cx = cx0; cx <= cx1; ++cx) {
            // A chunk's ground is a diamond from sx - 128 to sx + 128 and from sy to sy + 128;
            // chunk (3, 1) has sx 256 and sy 256. The 256 taken off sy below keeps chunks under
            // the view's lower edge whose tall items reach up into it.
            const std::int32_t sx = (cx - cy) * 128;
            const std::int32_t sy = (cx + cy) * 64;
            if (sx + 128 > left && sx - 128 < right && sy + 128 > top && sy - 256 < bottom)
                next.set(cell_of(cx, cy));
        }
    // A view that stays within its chunks, as it does most steps, changes nothing.
    if (next == fast) return;

    // Leaving runs before entering, and `fast` is replaced only after both, so a hook that calls
    // in_fast_area during these passes does not yet see the new set.
    for (std::int32_t cy = 0; cy < chunks_per_side; ++cy)
        for (std::int32_t cx = 0; cx < chunks_per_side; ++cx)
            if (fast.test(cell_of(cx, cy)) && !next.test(cell_of(cx, cy))) leave_pass(cx, cy);
    for (std::int32_t cy = 0; cy < chunks_per_side; ++cy)
        for (std::int32_t cx = 0; cx < chunks_per_side; ++cx) {
            const std::size_t cell = cell_of(cx, cy);
            // Empty chunks need no pass but still become fast through the assignment below.
            if (next.test(cell) && !fast.test(cell) && !chunks[cell].empty()) enter_pass(cx, cy);
        }
    fast = next;
}

std::int32_t CurrentMap::roof_cutoff(std::int32_t px, std::int32_t py, std::int32_t pz) const {
    // A footprint runs from the item's anchor toward lower x and y, so a roof over the point may
    // be anchored in the next chunk. For px 1000 the columns searched are 0 to 2.
    const std::int32_t cx0 = std::max((px - 64) / chunk_size - 1, 0);
    const std::int32_t cx1 = std::min(px / chunk_size, chunks_per_side - 2) + 1;
    const std::int32_t cy0 = std::max((py - 64) / chunk_size - 1, 0);
    const std::int32_t cy1 = std::min(py / chunk_size, chunks_per_side - 2) + 1;
    std::int32_t lowest = no_roof;
    // A point far enough off the map leaves an empty range and has no roof.
    if (cx0 > cx1 || cy0 > cy1) return lowest;
    for_each_in_window(cx0, cx1, cy0, cy1, [&](std::uint16_t id) {
        if (id == avatar_id) return;
        const Item* item = table.find(id);
        if (!item) return;
        const TypeFlagRecord& flags = game_data.type_flags.lookup(item->shape);
        if (!flags.roof()) return;
        const Footprint fp = item_footprint(*item, game_data.type_flags);
        if (!(item->x - fp.x < px && px < item->x + 64)) return;
        if (!(item->y - fp.y < py && py < item->y + 64)) return;
        // A roof less than 16 above the point does not count; of the others the lowest wins.
        if (item->z >= pz + 16) lowest = std::min(lowest, item->z);
    });
    return lowest;
}

}  // namespace vr
