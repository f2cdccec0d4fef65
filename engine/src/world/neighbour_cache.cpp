// Streaming the neighbouring maps' items near the view as ghost items.
#include "world/neighbour_cache.h"

#include <chrono>

#include "gamedata/game_data.h"
#include "world/stitched_world.h"

namespace vr {

namespace {

constexpr std::int32_t grid_limit = 0x8000;
constexpr std::int32_t cell_step = MapCells::cell_size;
// How far beyond the view, in screen pixels, chunks are streamed in.
constexpr std::int32_t view_margin = 256;

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Counts chunks row by row and must agree with the index worked out in update, or saved items
// would land in the wrong chunk.
std::size_t chunk_index(const MapRecord& r) {
    return static_cast<std::size_t>(r.y / CurrentMap::chunk_size) * CurrentMap::chunks_per_side +
           r.x / CurrentMap::chunk_size;
}

// The visible rectangle in screen coordinates, widened by the margin. In 64 bits: the view centre
// and a neighbour's offset may lie anywhere in 32 bits, and their sums and differences do not fit there.
struct ScreenRect {
    std::int64_t x_min, x_max, y_min, y_max;
};

// Projects the view centre to the screen and widens it by half the view plus the margin. For a
// view at (1000, 600, 40) and 640 by 400 pixels the centre is (100, 160), giving x -476 to 676 and
// y -296 to 616.
ScreenRect widened_view(WorldPoint v, std::int32_t w, std::int32_t h) {
    const std::int64_t sx = (std::int64_t{v.x} - v.y) / 4;
    const std::int64_t sy = (std::int64_t{v.x} + v.y) / 8 - v.z;
    return {sx - w / 2 - view_margin, sx + w / 2 + view_margin, sy - h / 2 - view_margin,
            sy + h / 2 + view_margin};
}

// The steps of a footprint walk from the low corner to the anchor, 64 units apart, the last on the anchor.
template <typename Fn>
bool any_step(std::int32_t low, std::int32_t high, Fn fn) {
    // Stops at the first hit. From 373 to 500 it tries 373, 437 and then 500, so the anchor is
    // tested whatever the length; when low equals high it is the only step.
    for (std::int32_t p = low; p < high; p += cell_step)
        if (fn(p)) return true;
    return fn(high);
}

}  // namespace

void NeighbourCache::add_ghost(Entry& entry, const Placement& at, const MapRecord& record,
                               std::uint8_t origin) {
    // The offset moves the record from its own map's coordinates into those of the current map,
    // which the ground test and the ghost both use.
    const std::int32_t x = record.x + at.offset.x;
    const std::int32_t y = record.y + at.offset.y;
    const Footprint fp = record_footprint(*at.types, record);
    // A footprint covers its size in units ending at the anchor, hence the + 1: x 500 and size 128
    // start at 373. A size of 0 leaves just the anchor.
    const std::int32_t low_x = fp.x > 0 ? x - fp.x + 1 : x;
    const std::int32_t low_y = fp.y > 0 ? y - fp.y + 1 : y;
    // The current map's own ground wins where both overlap.
    const bool on_ground = any_step(low_y, y, [&](std::int32_t py) {
        return any_step(low_x, x,
                        [&](std::int32_t px) { return (at.cells->at(px, py) & MapCells::ground) != 0; });
    });
    // One ground cell under any tested step drops the whole item.
    if (on_ground) return;
    auto ghost = std::make_unique<Item>();
    ghost->shape = record.shape;
    ghost->frame = record.frame;
    ghost->quality = record.quality;
    ghost->npcnum = record.npcnum;
    ghost->flags = static_cast<std::uint16_t>(record.flags & ~item_flag::fast_area);
    ghost->x = x;
    ghost->y = y;
    ghost->z = record.z + at.offset.z;
    // Holds the neighbour the ghost came from, in place of the record's own map number.
    ghost->mapnum = static_cast<std::uint8_t>(at.neighbour);
    ghost->origin = origin;
    // Marks the ghost as not listed in the current map's grid; surface_search, for one, finds
    // nothing for such an item.
    ghost->grid_cell = -1;
    entry.items.push_back(std::move(ghost));
}

void NeighbourCache::update(StitchedWorld& stitched, std::uint32_t m, WorldPoint view, std::int32_t w,
                            std::int32_t h, const SavedLookup& saved) {
    const auto start = std::chrono::steady_clock::now();
    // Ghost positions are relative to the current map, so nothing built for another map can be
    // reused.
    if (m != map) {
        entries.clear();
        map = m;
    }
    ++counter;
    // The list holds bare pointers into the entries, so it is emptied on each call before being
    // filled again.
    visible.clear();
    if (!stitched.placed(m) || stitched.neighbours(m).empty()) {
        live = 0;
        last_update_ms = ms_since(start);
        return;
    }
    const ScreenRect view_rect = widened_view(view, w, h);
    const TypeFlags& types = stitched.game_data().type_flags;
    const WorldPoint own = stitched.map_offset(m);
    // A copy: building a chunk may add to the model's caches, never to the neighbour lists.
    const std::vector<std::uint32_t> neighbours = stitched.neighbours(m);
    for (std::uint32_t n : neighbours) {
        const WorldPoint theirs = stitched.map_offset(n);
        const Placement at{
            n, {theirs.x - own.x, theirs.y - own.y, theirs.z - own.z}, &stitched.map_cells(m), &types};
        const ChunkItemLists& chunks = stitched.chunk_items(n);
        // Null when no lookup was given or it has no list for this neighbour; only the fixed items
        // are then built.
        const std::vector<NestedRecord>* saved_list = saved ? saved(n) : nullptr;
        for (std::int32_t cy = 0; cy < CurrentMap::chunks_per_side; ++cy) {
            for (std::int32_t cx = 0; cx < CurrentMap::chunks_per_side; ++cx) {
                const std::int64_t u = std::int64_t{CurrentMap::chunk_size} * cx + at.offset.x;
                const std::int64_t v = std::int64_t{CurrentMap::chunk_size} * cy + at.offset.y;
                const std::int64_t px = (u - v) / 4;
                const std::int64_t py = (u + v) / 8 - at.offset.z;
                // The chunk's low corner stands for all of it, with an allowance of 128 pixels to
                // the left, right and below and 256 above, where greater heights are drawn. With
                // x_max 676, a corner at 803 still passes and one at 804 does not.
                if (!(view_rect.x_min < px + 128 && px - 128 < view_rect.x_max &&
                      view_rect.y_min < py + 128 && py - 256 < view_rect.y_max))
                    continue;
                const auto index = static_cast<std::uint32_t>(cy * CurrentMap::chunks_per_side + cx);
                auto [it, fresh] = entries.try_emplace({n, index});
                Entry& entry = it->second;
                // Built once and then reused while the entry lives. A chunk without items keeps an
                // empty entry too, which saves building it again, and a change in the saved list
                // shows only after the entry has been dropped.
                if (fresh) {
                    const auto build_start = std::chrono::steady_clock::now();
                    for (const MapRecord& r : chunks[index]) add_ghost(entry, at, r, item_origin::fixed_data);
                    if (saved_list) {
                        for (const NestedRecord& nr : *saved_list) {
                            const MapRecord& r = nr.record;
                            // An item in a container stores its nesting depth as x, not a place,
                            // so it must be left out before its chunk is worked out.
                            if (nr.container >= 0 || r.x >= grid_limit || r.y >= grid_limit) continue;
                            if (chunk_index(r) != index || types.lookup(r.shape).editor()) continue;
                            add_ghost(entry, at, r, item_origin::saved_list);
                        }
                    }
                    ++builds;
                    const double build_ms = ms_since(build_start);
                    total_build_ms += build_ms;
                    longest_build_ms = std::max(longest_build_ms, build_ms);
                }
                entry.last_use = counter;
                // Each ghost is allocated on its own, so these pointers hold until its entry is
                // erased.
                for (const auto& ghost : entry.items) visible.push_back(ghost.get());
            }
        }
    }
    // Runs after the walk, when entries shown in this update have an idle count of 0, so the
    // pointers just collected stay valid. Chunks out of view are kept for max_idle_updates further
    // updates in case the view returns.
    std::erase_if(entries,
                  [this](const auto& kv) { return counter - kv.second.last_use > max_idle_updates; });
    live = static_cast<std::int32_t>(entries.size());
    last_update_ms = ms_since(start);
}

// Entries and pointers must go together. With no map set, the next update for a real map builds
// its chunks afresh; the update counter and build timings carry on.
void NeighbourCache::reset() {
    entries.clear();
    visible.clear();
    map = no_map;
    live = 0;
}

}  // namespace vr
