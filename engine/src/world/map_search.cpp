/*
 * Finds items of the current map by where they stand. Both searches turn their box into a range of
 * chunks, walk those chunks row by row and then test each listed item exactly, since the chunks
 * are only a coarse first choice. Results are appended to the caller's list, which is not emptied
 * here.
 */
#include "world/map_search.h"

#include <algorithm>

#include "gamedata/game_data.h"
#include "world/containment.h"
#include "world/current_map.h"
#include "world/item_footprint.h"
#include "world/object_table.h"

namespace vr {

namespace {

constexpr std::int64_t chunk = CurrentMap::chunk_size;
constexpr std::int64_t last_inner_chunk = CurrentMap::chunks_per_side - 2;

// The chunk indexes a span lo..hi touches, with one chunk of margin on each side.
std::pair<std::int32_t, std::int32_t> chunk_span(std::int64_t lo, std::int64_t hi) {
    // Clamping before the margin is added keeps the span on the map: chunks 3 to 4 give 2 to 5,
    // while a low end in chunk 0 still gives 0.
    return {static_cast<std::int32_t>(std::max<std::int64_t>(lo / chunk, 1) - 1),
            static_cast<std::int32_t>(std::min<std::int64_t>(hi / chunk, last_inner_chunk) + 1)};
}

template <typename Fn>
void visit_chunks(const CurrentMap& map, std::pair<std::int32_t, std::int32_t> xs,
                  std::pair<std::int32_t, std::int32_t> ys, Fn fn) {
    for (std::int32_t cy = ys.first; cy <= ys.second; ++cy)
        for (std::int32_t cx = xs.first; cx <= xs.second; ++cx)
            for (std::uint16_t id : map.chunk(cx, cy)) fn(id);
}

bool searchable(const Item* item) {
    return item && !(item->ext_flags & item_ext_flag::sprite);
}

}  // namespace

void area_search(const CurrentMap& map, std::int32_t x, std::int32_t y, std::int32_t range, bool recursive,
                 std::vector<std::uint16_t>& out, std::int32_t xe, std::int32_t ye) {
    const std::int64_t hx = std::int64_t{x} + range;
    const std::int64_t hy = std::int64_t{y} + range;
    if (hx < 0 || hy < 0) return;
    // The extents widen only the low side, as a footprint runs from its anchor towards smaller
    // coordinates: x 1000, range 50 and xe 32 give 918 to 1050.
    const std::int64_t lx = std::int64_t{x} - range - xe;
    const std::int64_t ly = std::int64_t{y} - range - ye;
    visit_chunks(map, chunk_span(lx, hx), chunk_span(ly, hy), [&](std::uint16_t id) {
        const Item* item = map.table.find(id);
        if (!searchable(item)) return;
        if (item->x < lx || item->x > hx || item->y < ly || item->y > hy) return;
        out.push_back(id);
        // Contents are added without a position test of their own.
        if (recursive) append_contents(map.table, id, out);
    });
}

void surface_search(const CurrentMap& map, std::uint16_t id, bool above, std::vector<std::uint16_t>& out) {
    const Item* s = map.table.find(id);
    if (!s || s->grid_cell < 0) return;
    const TypeFlags& types = map.game_data.type_flags;
    const Footprint sf = item_footprint(*s, types);
    // The margin chunk matters here: an overlapping item may have its anchor beyond s->x, in the
    // next chunk.
    visit_chunks(map, chunk_span(std::int64_t{s->x} - sf.x, s->x),
                 chunk_span(std::int64_t{s->y} - sf.y, s->y), [&](std::uint16_t other) {
                     if (other == id) return;
                     const Item* t = map.table.find(other);
                     if (!searchable(t)) return;
                     const Footprint tf = item_footprint(*t, types);
                     // Strict comparisons, so sharing an edge is no overlap: with footprints 32
                     // wide, anchors at 100 and 132 fail.
                     if (!(t->x > s->x - sf.x && s->x > t->x - tf.x)) return;
                     if (!(t->y > s->y - sf.y && s->y > t->y - tf.y)) return;
                     // Heights must meet exactly: on an item at z 10 with height 8, only z 18
                     // counts as resting.
                     const bool touches = above ? t->z == s->z + sf.z : t->z + tf.z == s->z;
                     if (touches) out.push_back(other);
                 });
}

}  // namespace vr
