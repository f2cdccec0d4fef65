/*
 * Works out where a figure with the Avatar's footprint can stand in a map cell, from boxes built
 * out of the map's items. levels looks up a cell and, if it is not computed, compute_levels
 * queries the boxes around it. query first has check_chunk hash the chunks in reach; a changed
 * hash drops and rebuilds that chunk's boxes and clears the cells near it. A chunk is hashed once
 * per value of stamp, so item changes are noticed after stamp has changed.
 */
#include "processes/route_grid.h"

#include <algorithm>

#include "gamedata/game_data.h"
#include "gamedata/world_ids.h"

namespace vr {

namespace {

constexpr std::int32_t chunk_side = CurrentMap::chunks_per_side;
constexpr std::int32_t buckets_per_chunk = CurrentMap::chunk_size / WalkGrid::bucket_size;
constexpr std::uint32_t hash_basis = 2166136261u;
constexpr std::uint32_t hash_prime = 16777619u;
constexpr std::uint16_t transient_flag = 0x80;
constexpr std::uint8_t skipped_byte5_bit = 0x10;
constexpr std::int32_t trigger_band = 48;
constexpr std::int32_t trigger_margin = 8;
constexpr std::int32_t max_top = 319;
constexpr std::int32_t support_reach = 8;
constexpr std::int32_t merge_gap = 3;
constexpr std::int32_t no_height = -1000;

// Strict on both sides, so spans that merely touch do not overlap: 0..64 and 64..128 give false.
bool overlap(std::int32_t lo1, std::int32_t hi1, std::int32_t lo2, std::int32_t hi2) {
    return lo1 < hi2 && lo2 < hi1;
}

// An FNV-1a step on a whole 32-bit value; the product wraps. The order of the values matters, so
// callers must feed them in a fixed order.
std::uint32_t fold(std::uint32_t hash, std::uint32_t value) {
    return (hash ^ value) * hash_prime;
}

}  // namespace

std::int32_t clamp_index(std::int32_t value, std::int32_t unit, std::int32_t size) {
    return std::clamp(value / unit, 0, size - 1);
}

WalkGrid::WalkGrid(const Collision& collision)
    : collision(collision),
      pages(static_cast<std::size_t>(pages_per_side * pages_per_side)) {
    chunks.resize(static_cast<std::size_t>(CurrentMap::chunk_count));
}

// result is emptied along with the index, as its pointers lead into the buckets. Fresh chunk
// states have stamp 0, which must differ from the grid's stamp or no chunk would be looked at.
void WalkGrid::reset(std::uint32_t new_map) {
    map = new_map;
    std::fill(chunks.begin(), chunks.end(), ChunkState{});
    // Dropped whole: a new map rarely shares much with the old one.
    index.clear();
    index.shrink_to_fit();
    result.clear();
    for (auto& p : pages) p.reset();
}

const std::vector<WalkBox>* WalkGrid::bucket_at(std::int32_t bx, std::int32_t by) const {
    if (index.empty()) return nullptr;
    const std::vector<WalkBox>& bucket = index[static_cast<std::size_t>(by * buckets_per_side + bx)];
    return bucket.empty() ? nullptr : &bucket;
}

std::vector<WalkBox>& WalkGrid::bucket_for(std::int32_t bx, std::int32_t by) {
    if (index.empty()) index.resize(static_cast<std::size_t>(buckets_per_side * buckets_per_side));
    return index[static_cast<std::size_t>(by * buckets_per_side + bx)];
}

std::size_t WalkGrid::page_count() const {
    return static_cast<std::size_t>(
        std::count_if(pages.begin(), pages.end(), [](const auto& p) { return p != nullptr; }));
}

GridPage* WalkGrid::page(std::int32_t cx, std::int32_t cy, bool create) {
    if (cx < 0 || cy < 0 || cx >= cells_per_side || cy >= cells_per_side) return nullptr;
    auto& p = pages[static_cast<std::size_t>((cy / GridPage::side) * pages_per_side + cx / GridPage::side)];
    if (!p && create) {
        p = std::make_unique<GridPage>();
        std::fill(p->heads.begin(), p->heads.end(), -1);
    }
    return p.get();
}

// The hash and the index both ask here, so an item left out makes no boxes and does not change the
// hash: an actor walking about does not force its chunk to be indexed again.
bool WalkGrid::counts(std::uint16_t id) const {
    if (id >= collision.objects().size()) return false;
    const Item* item = collision.objects().find(id);
    return item && !item->as_actor() && !(item->ext_flags & item_ext_flag::sprite) &&
           !(item->flags & transient_flag);
}

std::uint32_t WalkGrid::chunk_hash(std::int32_t chunk) const {
    std::uint32_t hash = hash_basis;
    const auto& ids = collision.map().chunks[static_cast<std::size_t>(chunk)];
    for (std::uint16_t id : ids) {
        if (!counts(id)) continue;
        const Item& item = *collision.objects().find(id);
        for (std::uint32_t v : {std::uint32_t{id}, std::uint32_t{item.shape}, std::uint32_t{item.frame},
                                static_cast<std::uint32_t>(item.x), static_cast<std::uint32_t>(item.y),
                                static_cast<std::uint32_t>(item.z),
                                static_cast<std::uint32_t>(item.flags & item_flag::flipped)})
            hash = fold(hash, v);
    }
    return hash;
}

void WalkGrid::check_chunk(std::int32_t kx, std::int32_t ky) {
    const std::int32_t chunk = ky * chunk_side + kx;
    ChunkState& state = chunks[static_cast<std::size_t>(chunk)];
    if (state.stamp == stamp) return;
    state.stamp = stamp;
    if (static_cast<std::size_t>(chunk) >= collision.map().chunks.size()) return;
    const std::uint32_t hash = chunk_hash(chunk);
    if (!state.indexed) {
        state.hash = hash;
        index_chunk(chunk);
    } else if (state.hash != hash) {
        // The old boxes must go first, since index_chunk adds without looking for duplicates.
        drop_chunk(chunk);
        chunks[static_cast<std::size_t>(chunk)].hash = hash;
        index_chunk(chunk);
    }
}

const std::vector<const WalkBox*>& WalkGrid::query(std::int32_t x0, std::int32_t y0, std::int32_t x1,
                                                   std::int32_t y1) {
    result.clear();
    const std::int32_t last = buckets_per_side - 1;
    // The rectangle excludes its low edge, hence x0 + 1: an x0 of 63 starts in bucket 1, not 0.
    const std::int32_t bx0 = std::min(std::max(0, (x0 + 1) / bucket_size), last);
    const std::int32_t bx1 = std::min(std::max(0, x1 / bucket_size), last);
    const std::int32_t by0 = std::min(std::max(0, (y0 + 1) / bucket_size), last);
    const std::int32_t by1 = std::min(std::max(0, y1 / bucket_size), last);
    // One chunk further toward higher x and y: items reach from their far corner toward lower ones.
    for (std::int32_t ky = by0 / buckets_per_chunk;
         ky <= std::min(by1 / buckets_per_chunk, chunk_side - 2) + 1; ++ky)
        for (std::int32_t kx = bx0 / buckets_per_chunk;
             kx <= std::min(bx1 / buckets_per_chunk, chunk_side - 2) + 1; ++kx)
            check_chunk(kx, ky);
    // A box stored in several buckets is taken only from the first of them that the range holds.
    const bool several = bx1 > bx0 || by1 > by0;
    for (std::int32_t by = by0; by <= by1; ++by)
        for (std::int32_t bx = bx0; bx <= bx1; ++bx) {
            const std::vector<WalkBox>* bucket = bucket_at(bx, by);
            if (!bucket) continue;
            for (const WalkBox& box : *bucket) {
                if (several) {
                    // Must match the first bucket that store works out. Along x, a box at 130 with
                    // size 128 lies in buckets 0 to 2; a query over 1 and 2 takes it from 1.
                    const std::int32_t first_x = std::clamp((box.x - box.size_x + 1) / bucket_size, 0, last);
                    const std::int32_t first_y = std::clamp((box.y - box.size_y + 1) / bucket_size, 0, last);
                    if (bx != std::max(first_x, bx0) || by != std::max(first_y, by0)) continue;
                }
                // Pointers are taken after the chunk checks above, because storing or dropping
                // boxes can move what they lead to.
                result.push_back(&box);
            }
        }
    return result;
}

void WalkGrid::store(const WalkBox& box) {
    const std::int32_t last = buckets_per_side - 1;
    const std::int32_t bx0 = std::clamp((box.x - box.size_x + 1) / bucket_size, 0, last);
    const std::int32_t bx1 = std::clamp(box.x / bucket_size, 0, last);
    const std::int32_t by0 = std::clamp((box.y - box.size_y + 1) / bucket_size, 0, last);
    const std::int32_t by1 = std::clamp(box.y / bucket_size, 0, last);
    for (std::int32_t by = by0; by <= by1; ++by)
        for (std::int32_t bx = bx0; bx <= bx1; ++bx) bucket_for(bx, by).push_back(box);
}

void WalkGrid::add_item_box(std::int32_t chunk, std::uint16_t shape, std::int32_t x, std::int32_t y,
                            std::int32_t z, bool flipped) {
    const TypeFlagRecord& r = collision.game_data().type_flags.lookup(shape);
    const std::uint16_t flags = r.shape_flags();
    // indexed is the union of the other walk_flag masks, so a shape passed over for its flags
    // would match none of them.
    if ((r.bytes[5] & skipped_byte5_bit) || !(flags & walk_flag::indexed)) return;
    WalkBox box;
    box.x = x;
    box.y = y;
    box.z = z;
    box.size_x = 32 * r.footprint_x();
    box.size_y = 32 * r.footprint_y();
    if (flipped) std::swap(box.size_x, box.size_y);
    box.height = 8 * r.footprint_z();
    box.flags = flags;
    box.door = collision.doors().is_door(shape) ? 1 : 0;
    box.chunk = static_cast<std::int16_t>(chunk);
    store(box);
}

void WalkGrid::index_chunk(std::int32_t chunk) {
    const auto& ids = collision.map().chunks[static_cast<std::size_t>(chunk)];
    for (std::uint16_t id : ids) {
        if (!counts(id)) continue;
        const Item& item = *collision.objects().find(id);
        const std::uint8_t family = collision.game_data().type_flags.lookup(item.shape).family();
        if (family == item_family::teleport_egg && item.frame != 1) {
            // Half-widths in steps of 32 around the item: npcnum 0x23 gives 2 and 3, so x runs
            // from 64 below to 64 above, and the 1 added to the size takes in both ends. The box
            // keeps flags at 0, so it neither carries nor blocks.
            const std::int32_t xr = item.npcnum >> 4, yr = item.npcnum & 0x0F;
            WalkBox box;
            box.x = item.x + 32 * xr;
            box.y = item.y + 32 * yr;
            box.z = item.z;
            box.size_x = 64 * xr + 1;
            box.size_y = 64 * yr + 1;
            box.trigger = 1;
            box.chunk = static_cast<std::int16_t>(chunk);
            store(box);
        } else if (family == item_family::glob_egg) {
            // The contents sit in the egg's own 512-unit square: an egg at x 1300 has its square
            // start at 1024, and a g.x of 100 gives 1024 | 201 = 1225. They carry the egg's chunk
            // number, which ties them to that chunk when it is dropped.
            for (const GlobItem& g : collision.game_data().glob(item.quality))
                add_item_box(chunk, g.shape, (item.x & ~0x1FF) | (2 * g.x + 1),
                             (item.y & ~0x1FF) | (2 * g.y + 1), item.z + g.z, false);
        } else {
            add_item_box(chunk, item.shape, item.x, item.y, item.z, (item.flags & item_flag::flipped) != 0);
        }
    }
    chunks[static_cast<std::size_t>(chunk)].indexed = 1;
}

// Searches the chunk's own 8 buckets and the 8 before them on each axis, then clears cells: chunk
// column 3 means buckets 16 to 31 and cells 30 to 65. Just the level counts are cleared, so the
// heads and stamps in a page stay as they are.
void WalkGrid::drop_chunk(std::int32_t chunk) {
    const std::int32_t kx = chunk % chunk_side, ky = chunk / chunk_side;
    const std::int32_t last = buckets_per_side - 1;
    for (std::int32_t by = std::max(0, 8 * ky - 8); by <= std::min(8 * ky + 7, last); ++by)
        for (std::int32_t bx = std::max(0, 8 * kx - 8); bx <= std::min(8 * kx + 7, last); ++bx) {
            // bucket_at comes first because bucket_for would make the whole table when there is
            // none.
            if (bucket_at(bx, by))
                std::erase_if(bucket_for(bx, by), [&](const WalkBox& b) { return b.chunk == chunk; });
        }
    // The chunk's cells, with the reach of items toward lower coordinates and a little beyond.
    const std::int32_t lastc = cells_per_side - 1;
    for (std::int32_t cy = std::max(0, 16 * ky - 18); cy <= std::min(16 * ky + 17, lastc); ++cy)
        for (std::int32_t cx = std::max(0, 16 * kx - 18); cx <= std::min(16 * kx + 17, lastc); ++cx)
            if (GridPage* p = page(cx, cy, false)) p->cells[slot(cx, cy)].count = CellLevels::not_computed;
    chunks[static_cast<std::size_t>(chunk)].indexed = 0;
}

// A computed cell is returned without looking at its chunks; it is drop_chunk, reached through
// query, that sets it back to not_computed. The reference holds until reset, since pages are held
// by pointer, but its contents may be computed anew.
const CellLevels& WalkGrid::levels(std::int32_t cx, std::int32_t cy) {
    GridPage* p = page(cx, cy, true);
    if (!p) return outside;
    CellLevels& cell = p->cells[slot(cx, cy)];
    if (cell.count == CellLevels::not_computed) compute_levels(cx, cy, cell);
    return cell;
}

void WalkGrid::compute_levels(std::int32_t cx, std::int32_t cy, CellLevels& out) {
    // The footprint is centred on the cell: cell 10 has its centre at 336, and a foot 64 wide
    // covers 304 to 368.
    const std::int32_t ex = cell_size * cx + foot_x / 2 + 16;
    const std::int32_t ey = cell_size * cy + foot_y / 2 + 16;
    const std::int32_t ax0 = ex - foot_x, ay0 = ey - foot_y;
    const std::int32_t centre_x = cell_size * cx + 16, centre_y = cell_size * cy + 16;
    // This may clear the very cell being filled, which does not matter because out.count is
    // written at the end.
    const std::vector<const WalkBox*>& boxes = query(ax0, ay0, ex, ey);
    auto under_avatar = [&](const WalkBox& b) {
        return overlap(ax0, ex, b.x - b.size_x, b.x) && overlap(ay0, ey, b.y - b.size_y, b.y);
    };

    std::vector<std::int32_t> tops;
    for (const WalkBox* b : boxes) {
        if (b->door || !(b->flags & walk_flag::standable) || !under_avatar(*b)) continue;
        const std::int32_t top = b->z + b->height;
        // Tops already listed are passed over before the cap is tested, so a floor of many tiles
        // at one height takes one place.
        if (top < 0 || top > max_top || std::find(tops.begin(), tops.end(), top) != tops.end()) continue;
        if (tops.size() >= static_cast<std::size_t>(max_candidates)) break;
        tops.push_back(top);
    }
    std::sort(tops.begin(), tops.end());

    std::uint8_t count = 0;
    for (const std::int32_t d : tops) {
        if (count >= CellLevels::max_levels) break;
        bool near_trigger = false, door_marked = false, blocked = false;
        std::int32_t support = no_height, surface = no_height;
        std::uint16_t surface_flags = 0;
        for (const WalkBox* b : boxes) {
            if (b->trigger) {
                // The area is widened by 8 on each side; a trigger at z 40 marks heights above -8
                // and up to 88.
                if (overlap(ax0 - trigger_margin, ex + trigger_margin, b->x - b->size_x, b->x) &&
                    overlap(ay0 - trigger_margin, ey + trigger_margin, b->y - b->size_y, b->y) &&
                    b->z - trigger_band < d && d <= b->z + trigger_band)
                    near_trigger = true;
                continue;
            }
            const std::int32_t top = b->z + b->height;
            if (b->x - b->size_x < centre_x && centre_x <= b->x && b->y - b->size_y < centre_y &&
                centre_y <= b->y) {
                // Support counts under the centre alone, so the foot may overhang an edge by up to
                // half its width.
                if ((b->flags & walk_flag::supports) && top <= d) support = std::max(support, top);
                // The surface may lie up to 8 above d, so a thin layer over the floor decides what
                // is trodden on.
                if (top <= d + support_reach && !b->door) {
                    if (top > surface) {
                        surface = top;
                        surface_flags = b->flags;
                    } else if (top == surface && (b->flags & walk_flag::solid) &&
                               !(surface_flags & walk_flag::solid)) {
                        // At equal height a solid box wins, so water level with a solid floor does
                        // not rule the place out.
                        surface_flags = b->flags;
                    }
                }
            }
            // A box whose top is at d is the floor, not an obstacle. With d 16 and foot_z 40, a
            // box starting at 56 is clear of the head. Doors mark the level instead of ruling it
            // out.
            if ((b->flags & walk_flag::blocks) && under_avatar(*b) && d < top && b->z < d + foot_z) {
                if (b->door)
                    door_marked = true;
                else
                    blocked = true;
            }
        }
        const bool bad_surface = (surface_flags & walk_flag::damaging) ||
                                 ((surface_flags & walk_flag::water) && !(surface_flags & walk_flag::solid));
        // With d at 40, a support at 32 will do and one at 31 will not. no_height fails for each
        // d, as tops below 0 were left out.
        if (blocked || support + support_reach < d || bad_surface) continue;
        if (count > 0 && d - out.levels[count - 1u].z <= merge_gap) {
            // Close heights become one level at the higher z, and the next is compared with that:
            // 16, 18 and 21 end as 21.
            out.levels[count - 1u].z = static_cast<std::int16_t>(d);
            continue;
        }
        out.levels[count] =
            CellLevel{static_cast<std::int16_t>(d),
                      static_cast<std::uint8_t>((near_trigger ? level_flag::near_trigger : 0) |
                                                (door_marked ? level_flag::door : 0))};
        ++count;
    }
    out.count = count;
}

}  // namespace vr
