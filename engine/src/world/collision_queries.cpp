// The fit-and-support scan and the box sweep over the chunk grid of the current map.
#include "world/collision_queries.h"

#include <algorithm>

#include "gamedata/game_data.h"
#include "gamedata/world_ids.h"
#include "world/containment.h"
#include "world/insertion_sort.h"
#include "world/item_footprint.h"
#include "world/world_settings.h"

namespace vr {

namespace {

constexpr std::uint16_t scanned_bits = scan_flag_bits;
constexpr std::uint16_t top_bits = 0x040A;         // items whose top counts as the box's ground
constexpr std::uint16_t support_bits = 0x0408;     // items that can carry the box's centre
constexpr std::uint8_t scan_blocking_bits = 0x42;  // mover and item share one: the item blocks
constexpr std::uint8_t sweep_blocking_bits = 0x4A;
// A box whose centre support lies further below than this does not stand.
constexpr std::int32_t step_down = 8;
// A door opened for the Avatar's assisted movement carries this quality bit.
constexpr std::uint16_t door_held_open = 0x100;

std::uint16_t flag_word(const TypeFlagRecord& r) {
    return scan_flag_word(r.bytes[0], r.bytes[1]);
}

// The bounds of an item on the map on one axis.
struct Span {
    std::int32_t lo;
    std::int32_t hi;
};

// The contact of the moving interval [m0, m1] with [i0, i1] along one axis moved by v.
struct AxisContact {
    bool hit = false;
    std::int64_t entry = -1;
    std::int64_t exit = whole_move;
    bool touch = false;
    bool floor = false;
};

std::int64_t move_time(std::int64_t distance, std::int64_t v) {
    return distance * whole_move / v;
}

AxisContact flat_axis(std::int32_t m0, std::int32_t m1, std::int32_t i0, std::int32_t i1, std::int32_t v) {
    AxisContact c;
    if (v == 0) {
        c.hit = !(m1 < i0 || i1 < m0);
        c.touch = m0 == i1 || i0 == m1;
    } else if (v > 0) {
        c.entry = move_time(std::int64_t{i0} - m1, v);
        c.exit = move_time(std::int64_t{i1} - m0, v);
        c.touch = m0 == i1 || std::int64_t{i0} == std::int64_t{m1} + v;
        c.hit = true;
    } else {
        c.entry = move_time(std::int64_t{i1} - m0, v);
        c.exit = move_time(std::int64_t{i0} - m1, v);
        c.touch = std::int64_t{m0} + v == i1 || i0 == m1;
        c.hit = true;
    }
    return c;
}

// Along z the mover's bottom b and top t: resting on the item's top is a floor contact.
AxisContact height_axis(std::int32_t b, std::int32_t t, std::int32_t i0, std::int32_t i1, std::int32_t v) {
    AxisContact c;
    if (v == 0) {
        c.hit = !(t < i0 || i1 < b);
        c.floor = b == i1;
        c.touch = t == i0 || c.floor;
    } else if (v < 0) {
        c.entry = move_time(std::int64_t{i1} - b, v);
        c.exit = move_time(std::int64_t{i0} - t, v);
        c.floor = std::int64_t{b} + v == i1;
        c.touch = c.floor || i0 == t;
        c.hit = true;
    } else {
        c.entry = move_time(std::int64_t{i0} - t, v);
        c.exit = move_time(std::int64_t{i1} - b, v);
        c.touch = b == i1 || std::int64_t{t} + v == i0;
        c.hit = true;
    }
    return c;
}

std::int32_t overlap(Span a, Span b) {
    return std::min(a.hi, b.hi) - std::max(a.lo, b.lo);
}

}  // namespace

ChunkWindow chunk_window(std::int32_t xlo, std::int32_t xhi, std::int32_t ylo, std::int32_t yhi) {
    const auto chunk_of = [](std::int32_t v) { return v < 0 ? -1 : v / CurrentMap::chunk_size; };
    const std::int32_t last_inner = CurrentMap::chunks_per_side - 2;
    return {std::max(xlo / CurrentMap::chunk_size - 1, 0), std::min(chunk_of(xhi), last_inner) + 1,
            std::max(ylo / CurrentMap::chunk_size - 1, 0), std::min(chunk_of(yhi), last_inner) + 1};
}

LentLists<SweepHit>& sweep_hit_lists() {
    static LentLists<SweepHit> lists;
    return lists;
}

Collision::Collision(const GameData& game_data, const ObjectTable& objects, const CurrentMap& map,
                     const WorldSettings& settings, const DoorRule& doors, const PartyPassRule& party)
    : m_game_data(game_data), m_objects(objects), m_map(map), m_settings(settings), m_doors(doors), m_party(party) {}

std::optional<WorldPoint> Collision::item_position(std::uint16_t id) const {
    const Item* root = m_objects.find(root_holder(m_objects, id));
    if (!root) return std::nullopt;
    return WorldPoint{root->x, root->y, root->z};
}

const TypeFlagRecord& Collision::type_flags_of(std::uint16_t id) const {
    static const TypeFlagRecord none;
    const Item* item = m_objects.find(id);
    return item ? m_game_data.type_flags.lookup(item->shape) : none;
}

Footprint Collision::item_footprint(std::uint16_t id) const {
    const Item* item = m_objects.find(id);
    return item ? vr::item_footprint(*item, m_game_data.type_flags) : Footprint{};
}

ItemBox Collision::item_box(std::uint16_t id) const {
    const std::optional<WorldPoint> at = item_position(id);
    if (!at) return {};
    const Footprint fp = item_footprint(root_holder(m_objects, id));
    return {at->x, at->y, at->z, fp.x, fp.y, fp.z};
}

std::uint16_t Collision::shape_flags(std::uint16_t id) const {
    return m_objects.find(id) ? type_flags_of(id).shape_flags() : 0;
}

// A door that the assisted movement holds open lets everything through.
bool Collision::door_held_open_by_assist(const Item& item) const {
    return m_settings.controls_responsive && m_settings.movement_assist && (item.quality & door_held_open) &&
           m_doors.is_door(item.shape);
}

// Whether the scans see a listed item when `mover` moves; null when they do not.
const Item* Collision::collider(std::uint16_t id, std::uint16_t mover) const {
    if (id == mover) return nullptr;
    const Item* item = m_objects.find(id);
    if (!item || (item->ext_flags & item_ext_flag::sprite)) return nullptr;
    if (door_held_open_by_assist(*item)) return nullptr;
    if (id <= ObjectTable::last_actor_id && m_party.party_lets_pass(mover, id)) return nullptr;
    return item;
}

template <typename Fn>
void Collision::for_each_collider(const ChunkWindow& window, std::uint16_t mover, ColliderSet set, Fn fn) const {
    for (std::int32_t cy = window.cy0; cy <= window.cy1; ++cy)
        for (std::int32_t cx = window.cx0; cx <= window.cx1; ++cx)
            for (std::uint16_t id : set == ColliderSet::all ? m_map.chunk(cx, cy) : m_map.scan_candidates(cx, cy))
                if (const Item* item = collider(id, mover)) fn(*item);
}

namespace {

ScanRecord scan_record(const Item& item, const TypeFlagRecord& flags) {
    const Footprint fp = item_footprint(item, flags);
    return {item.x - fp.x, item.x, item.y - fp.y, item.y, item.z, item.z + fp.z, item.objid, flag_word(flags)};
}

}  // namespace

void Collision::snapshot_scans(std::uint16_t mover, const ChunkWindow& window, ScanSnapshot& snap) const {
    snap.reset(window, mover);
    // Neighbours in a chunk list often share a shape (a heap of one kind of thing): its flags are
    // looked up once for the run.
    std::uint32_t last_shape = ~0u;
    const TypeFlagRecord* last_flags = nullptr;
    for (std::int32_t cy = window.cy0; cy <= window.cy1; ++cy)
        for (std::int32_t cx = window.cx0; cx <= window.cx1; ++cx) {
            snap.starts.push_back(static_cast<std::uint32_t>(snap.records.size()));
            for (std::uint16_t id : m_map.scan_candidates(cx, cy)) {
                const Item* item = m_objects.find(id);
                if (!item) continue;
                if (item->shape != last_shape) {
                    last_shape = item->shape;
                    last_flags = &m_game_data.type_flags.lookup(item->shape);
                }
                const TypeFlagRecord& flags = *last_flags;
                // The candidates hold every character whatever its shape.
                if (!(flag_word(flags) & scanned_bits) || !collider(id, mover)) continue;
                snap.records.push_back(scan_record(*item, flags));
            }
        }
    snap.starts.push_back(static_cast<std::uint32_t>(snap.records.size()));
    snap.index_cells();
}

SurfaceInfo Collision::surface_scan(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t dx,
                                std::int32_t dy, std::int32_t dz, std::uint16_t mover_flags,
                                std::uint16_t skip, const ItemBox* current) const {
    SurfaceInfo info;
    std::int32_t centre_top = -1000;
    const std::int32_t cx = x - dx / 2;
    const std::int32_t cy = y - dy / 2;
    const bool passes_all = skip == avatar_id && m_settings.noclip;
    // An item whose reference corner lies left of, above or over the box can neither block it nor
    // carry it: skipping those before their flags are looked up keeps the hot path short.
    const bool box_sane = dx >= 0 && dy >= 0 && dz > 0;
    const std::int32_t left = x - dx, top_edge = y - dy, over = z + dz;
    const auto out_of_reach = [&](std::int32_t ix1, std::int32_t iy1, std::int32_t iz0) {
        return box_sane && (ix1 < left || iy1 < top_edge || iz0 >= over);
    };
    // Would the item block the box, were the mover nowhere yet?
    const auto in_the_way = [&](const ScanRecord& r) {
        const auto byte0 = static_cast<std::uint8_t>(r.word & 0xFF);
        return (mover_flags & byte0 & scan_blocking_bits) && x - dx < r.x1 && r.x0 < x && y - dy < r.y1 &&
               r.y0 < y && z < r.z1 && r.z0 < z + dz && !passes_all;
    };
    // An item the mover's present box already stands in lets it move on.
    const auto let_through = [&](const ScanRecord& r) {
        return current && current->x - current->dx < r.x1 && r.x0 < current->x && current->y - current->dy < r.y1 &&
               r.y0 < current->y && current->z < r.z1 && r.z0 < current->z + current->dz;
    };
    // The ground under the box and the item carrying its centre.
    const auto carry = [&](const ScanRecord& r) {
        if (r.z1 > z) return;
        const bool overlaps_xy = x - dx < r.x1 && r.x0 < x && y - dy < r.y1 && r.y0 < y;
        if ((r.word & top_bits) && overlaps_xy) info.top = std::max(info.top, r.z1);
        if ((r.word & support_bits) && r.x0 < cx && cx <= r.x1 && r.y0 < cy && cy <= r.y1 && r.z1 > centre_top) {
            info.support = r.objid;
            centre_top = r.z1;
        }
    };
    const auto visit = [&](const ScanRecord& r) {
        if (!(r.word & scanned_bits)) return;
        if (info.blocker == 0 && in_the_way(r) && !let_through(r)) {
            info.free = false;
            info.blocker = r.objid;
        }
        carry(r);
    };
    // A point this mover scanned before in the snapshot: its window was covered then, and is now.
    const ScanSnapshot::Memo* seen =
        box_sane && scan_snapshot && skip == scan_snapshot->mover
            ? scan_snapshot->known(x, y, z, dx, dy, dz, mover_flags)
            : nullptr;
    if (seen && !seen->more_blockers) {
        info.top = seen->top;
        info.support = seen->support;
        for (std::uint8_t k = 0; k < seen->blocker_count && info.blocker == 0; ++k) {
            const ScanRecord& r = scan_snapshot->records[seen->blockers[k]];
            if (!let_through(r)) {
                info.free = false;
                info.blocker = r.objid;
            }
        }
        info.supported = z <= 0 || (info.top == z && seen->centre_top >= z - step_down);
        return info;
    }
    const ChunkWindow window = chunk_window(x - dx, x, y - dy, y);
    if (box_sane && scan_snapshot && scan_snapshot->covers(window, skip)) {
        // The cells hold every record whose box meets the scan's box or carries its centre (edges
        // included); the rest could not change the answer. What does not depend on the mover's
        // present box is remembered per point.
        const ScanSnapshot& snap = *scan_snapshot;
        bool known = false;
        ScanSnapshot::Memo unkept;
        ScanSnapshot::Memo& memo = snap.recall == ScanSnapshot::Recall::per_point
                                       ? snap.memo(x, y, z, dx, dy, dz, mover_flags, known)
                                       : unkept;
        if (!known) {
            // The cells hand the records over in no order and some twice, so the answer is made not
            // to hang on either: the blockers kept are the first few in record order, and of the
            // items carrying the centre at one height the first in record order wins, as a walk over
            // the records in order would find.
            constexpr std::uint32_t none = ~0u;
            std::uint32_t support_index = none;
            const auto note_blocker = [&memo](std::uint32_t i) {
                constexpr std::size_t most = ScanSnapshot::Memo::max_blockers;
                std::uint8_t& count = memo.blocker_count;
                for (std::uint8_t k = 0; k < count; ++k)
                    if (memo.blockers[k] == i) return;
                if (count == most) {
                    memo.more_blockers = true;
                    if (i > memo.blockers[most - 1]) return;
                    --count;
                }
                std::uint8_t at = count++;
                for (; at > 0 && memo.blockers[at - 1] > i; --at) memo.blockers[at] = memo.blockers[at - 1];
                memo.blockers[at] = i;
            };
            snap.visit_near(window, left, x, top_edge, y, [&](std::uint32_t i, const ScanRecord& r) {
                if (out_of_reach(r.x1, r.y1, r.z0) || !(r.word & scanned_bits)) return;
                if (in_the_way(r)) note_blocker(i);
                if (r.z1 > z) return;
                const bool overlaps_xy = x - dx < r.x1 && r.x0 < x && y - dy < r.y1 && r.y0 < y;
                if ((r.word & top_bits) && overlaps_xy) info.top = std::max(info.top, r.z1);
                if ((r.word & support_bits) && r.x0 < cx && cx <= r.x1 && r.y0 < cy && cy <= r.y1 &&
                    (r.z1 > centre_top || (r.z1 == centre_top && support_index != none && i < support_index))) {
                    info.support = r.objid;
                    centre_top = r.z1;
                    support_index = i;
                }
            });
            memo.top = info.top;
            memo.centre_top = centre_top;
            memo.support = info.support;
        }
        info.top = memo.top;
        centre_top = memo.centre_top;
        info.support = memo.support;
        for (std::uint8_t k = 0; k < memo.blocker_count && info.blocker == 0; ++k) {
            const ScanRecord& r = snap.records[memo.blockers[k]];
            if (!let_through(r)) {
                info.free = false;
                info.blocker = r.objid;
            }
        }
        // Rare: every remembered item let the mover through and more were in the way.
        if (info.blocker == 0 && memo.more_blockers)
            for (std::uint32_t i : snap.near(window, left, x, top_edge, y)) {
                const ScanRecord& r = snap.records[i];
                if (info.blocker != 0) break;
                if (!out_of_reach(r.x1, r.y1, r.z0) && (r.word & scanned_bits) && in_the_way(r) && !let_through(r)) {
                    info.free = false;
                    info.blocker = r.objid;
                }
            }
    } else if (scan_snapshot && scan_snapshot->covers(window, skip)) {
        const ScanSnapshot& snap = *scan_snapshot;
        const std::int32_t width = snap.window.cx1 - snap.window.cx0 + 1;
        for (std::int32_t wy = window.cy0; wy <= window.cy1; ++wy)
            for (std::int32_t wx = window.cx0; wx <= window.cx1; ++wx) {
                const auto chunk = static_cast<std::size_t>((wy - snap.window.cy0) * width + (wx - snap.window.cx0));
                for (std::uint32_t i = snap.starts[chunk]; i < snap.starts[chunk + 1]; ++i) {
                    const ScanRecord& r = snap.records[i];
                    if (!out_of_reach(r.x1, r.y1, r.z0)) visit(r);
                }
            }
    } else {
        for_each_collider(window, skip, ColliderSet::scanned, [&](const Item& item) {
            if (out_of_reach(item.x, item.y, item.z)) return;
            const TypeFlagRecord& flags = m_game_data.type_flags.lookup(item.shape);
            if (flag_word(flags) & scanned_bits) visit(scan_record(item, flags));
        });
    }
    info.supported = z <= 0 || (info.top == z && centre_top >= z - step_down);
    return info;
}

SurfaceInfo Collision::shape_fits_at(std::uint16_t shape, std::int32_t x, std::int32_t y, std::int32_t z,
                                 std::uint16_t skip) const {
    const TypeFlagRecord& flags = m_game_data.type_flags.lookup(shape);
    const Footprint fp = flags.footprint(Flipped::no);
    return surface_scan(x, y, z, fp.x, fp.y, fp.z, flags.bytes[0], skip);
}

void Collision::sweep_box(const ItemBox& start, std::int32_t end_x, std::int32_t end_y, std::int32_t end_z,
                      std::uint16_t mover_flags, std::uint16_t skip, bool blocking_only,
                      std::vector<SweepHit>& hits) const {
    hits.clear();
    const std::int32_t vx = end_x - start.x, vy = end_y - start.y, vz = end_z - start.z;
    const std::int32_t lowest_z = std::min(start.z, end_z);
    const bool noclip_mover = skip == avatar_id && m_settings.noclip;
    const ChunkWindow window = chunk_window(std::min(start.x, end_x) - start.dx, std::max(start.x, end_x),
                                            std::min(start.y, end_y) - start.dy, std::max(start.y, end_y));
    for_each_collider(window, skip, ColliderSet::all, [&](const Item& item) {
        const TypeFlagRecord& flags = type_flags_of(item.objid);
        const Footprint fp = item_footprint(item.objid);
        const Span ix{item.x - fp.x, item.x}, iy{item.y - fp.y, item.y}, iz{item.z, item.z + fp.z};
        if (noclip_mover && iz.hi > lowest_z) return;
        const bool blocking = (mover_flags & sweep_blocking_bits) & flags.bytes[0];
        if (blocking_only && !blocking) return;
        const Span mx{start.x - start.dx, start.x}, my{start.y - start.dy, start.y},
            mz{start.z, start.z + start.dz};
        if (overlap(ix, mx) >= 2 && overlap(iy, my) >= 2 && overlap(iz, mz) >= 2) return;

        const AxisContact axes[3] = {flat_axis(mx.lo, mx.hi, ix.lo, ix.hi, vx),
                                     flat_axis(my.lo, my.hi, iy.lo, iy.hi, vy),
                                     height_axis(mz.lo, mz.hi, iz.lo, iz.hi, vz)};
        std::int64_t first = axes[0].entry, last = axes[0].exit;
        for (const AxisContact& a : axes) {
            if (!a.hit || a.exit < 0 || a.entry > whole_move) return;
            first = std::max(first, a.entry);
            last = std::min(last, a.exit);
        }
        if (last < first) return;
        SweepHit hit;
        hit.objid = item.objid;
        hit.hit_time = first < 0 ? -1 : static_cast<std::int32_t>(first);
        hit.end_time = static_cast<std::int32_t>(std::min<std::int64_t>(last, whole_move));
        hit.touching = axes[0].touch || axes[1].touch || axes[2].touch;
        hit.floor = axes[2].floor;
        hit.blocking = blocking;
        for (int axis = 0; axis < 3; ++axis)
            if (axes[axis].entry == first) hit.dirs |= 1 << axis;
        hits.push_back(hit);
    });
    insertion_sort(hits, [](const SweepHit& a, const SweepHit& b) {
        return a.hit_time != b.hit_time ? a.hit_time < b.hit_time : a.end_time < b.end_time;
    });
}

WorldPoint Collision::sweep_point(const ItemBox& start, std::int32_t end_x, std::int32_t end_y,
                              std::int32_t end_z, const SweepHit& hit) const {
    const std::int64_t t = std::clamp(hit.hit_time, 0, whole_move);
    const auto along = [t](std::int32_t from, std::int32_t to) {
        return static_cast<std::int32_t>(from + (std::int64_t{to} - from) * t / whole_move);
    };
    WorldPoint p{along(start.x, end_x), along(start.y, end_y), along(start.z, end_z)};
    if (hit.hit_time >= 0 && m_objects.find(hit.objid)) {
        const ItemBox item = item_box(hit.objid);
        if (hit.dirs & contact_axis::x) p.x = end_x > start.x ? item.x - item.dx : item.x + start.dx;
        if (hit.dirs & contact_axis::y) p.y = end_y > start.y ? item.y - item.dy : item.y + start.dy;
        if (hit.dirs & contact_axis::z) p.z = end_z > start.z ? item.z - start.dz : item.z + item.dz;
    }
    // Never behind the start, seen from the end.
    const auto not_behind = [](std::int32_t v, std::int32_t from, std::int32_t to) {
        if ((to > from && v < from) || (to < from && v > from)) return from;
        return v;
    };
    return {not_behind(p.x, start.x, end_x), not_behind(p.y, start.y, end_y),
            not_behind(p.z, start.z, end_z)};
}

}  // namespace vr
