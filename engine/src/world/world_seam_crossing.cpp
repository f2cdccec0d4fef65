// Taking the Avatar across a seam of the stitched world into the neighbouring map, and hatching the
// eggs around the place it arrives.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>

#include "gamedata/log_line.h"
#include "world/actor.h"
#include "world/stitched_world.h"
#include "world/world_features.h"
#include "world/world_map.h"
#include "world/world_motion.h"
#include "world/world_objects.h"
#include "world/world_screen.h"
#include "world/world_stitch.h"

namespace vr {

namespace {

// Within the teleport egg family this frame marks the arriving end; any other frame is taken as a
// sending egg.
constexpr std::uint16_t arrival_frame = 1;
constexpr std::uint32_t event_hatch = 0x07;
constexpr std::int32_t egg_reach_z = 48;
constexpr std::int32_t egg_range_unit = 32;
// A fight in turns ends with this outcome when the Avatar leaves the map.
constexpr std::int32_t fight_left_map = 3;
// The landing may stand this far below the point and still count as standing on it.
constexpr std::int32_t landing_step_down = 24;
// On foot with no room around, the Avatar may drop this far onto ground below the point.
constexpr std::int32_t max_drop = 96;
// The landing search runs rings of radius 8, 16 and so on up to 128, so 16 rings of 16 directions
// and 4 heights: at most 1024 scans before it gives up.
constexpr std::int32_t search_step = 8;
constexpr std::int32_t search_radius = 128;
// Directions of the landing search in halves of the radius, clockwise from -y.
constexpr std::int32_t search_dirs[16][2] = {{0, -2}, {1, -2},  {2, -2},  {2, -1}, {2, 0},  {2, 1},
                                             {2, 2},  {1, 2},   {0, 2},   {-1, 2}, {-2, 2}, {-2, 1},
                                             {-2, 0}, {-2, -1}, {-2, -2}, {-1, -2}};
// Tried in this order at each spot, so level ground wins over a step up or down.
constexpr std::int32_t search_heights[4] = {0, 8, -8, 16};

bool in_map_space(const WorldPoint& p) {
    return p.x >= 0 && p.y >= 0 && p.x <= 0x7FFF && p.y <= 0x7FFF && p.z >= 0 && p.z <= 255;
}

}  // namespace

// Moves the Avatar to the same world point on the neighbouring map, or to a free place near it. A
// negative `egg` means he crosses on foot; otherwise it is the number of the arrival egg to fall
// back on. Every check down to the map space test comes before any change, so a refusal there
// leaves the world as it was.
bool WorldStitch::cross_seam(std::int32_t target_map, std::int32_t egg) {
    const auto start = std::chrono::steady_clock::now();
    Item* avatar = m_objects.objects.avatar_item();
    const std::uint32_t m = m_map.map.map_number;
    // A negative target has to be refused here, before the cast below would turn -1 into
    // 4294967295.
    if (!avatar || !stitched || target_map < 0 || m > StitchedWorld::max_map || !stitched->placed(m))
        return false;
    const auto n = static_cast<std::uint32_t>(target_map);
    if (!stitched->placed(n) || !stitched->layout().find_seam(m, n)) return false;

    const WorldPoint w = stitched->to_world(m, {avatar->x, avatar->y, avatar->z});
    const WorldPoint l = stitched->to_map(n, w);
    if (!in_map_space(l)) return false;

    // Hands the teleport eggs of one kind to `fn` in id order and stops at the first for which it
    // returns true. It reads the live object table, so the same call finds other eggs once the map
    // has changed.
    const auto teleport_eggs = [this](bool arrival, auto fn) {
        for (std::size_t id = ObjectTable::first_item_id; id < m_objects.objects.size(); ++id) {
            const Item* item = m_objects.objects.find(static_cast<std::uint32_t>(id));
            if (!item || item->grid_cell < 0 ||
                m_objects.type_flags_of(static_cast<std::uint16_t>(id)).family() != item_family::teleport_egg)
                continue;
            if ((item->frame == arrival_frame) == arrival && fn(*item)) return;
        }
    };
    // Gathered while map m is still the current one. After the change, hatch_arrival_egg matches
    // these numbers against the arrival eggs of map n.
    std::vector<std::uint8_t> numbers;
    teleport_eggs(false, [&](const Item& e) {
        if (e.mapnum == n) numbers.push_back(static_cast<std::uint8_t>(e.quality & 0xFF));
        // False keeps the walk going, so every sending egg that leads to map n is noted.
        return false;
    });

    // The fight ends only after the refusals above, so a crossing turned down there does not break
    // it off.
    if (m_features.turn_combat && m_features.turn_combat->fight_running())
        m_features.turn_combat->end_fight(fight_left_map);

    // A copy, since the Avatar's own fields change with the move; the way back and the closing log
    // line both need the old place.
    const WorldPoint old_pos{avatar->x, avatar->y, avatar->z};
    avatar->mapnum = static_cast<std::uint8_t>(n);
    // Success also requires that the current map really is n. The Avatar is looked up again rather
    // than through the pointer from before the change, and gets his old map number back.
    if (!m_map.change_map(n) || m_map.map.map_number != n) {
        if ((avatar = m_objects.objects.avatar_item())) avatar->mapnum = static_cast<std::uint8_t>(m);
        return false;
    }
    const Footprint fp = m_objects.item_footprint(avatar_id);
    const std::uint16_t mover_flags = m_motion.collision.shape_flags(avatar_id);
    m_objects.push_ethereal(avatar_id);
    m_objects.pop_ethereal();
    // He stands at the unchecked point first, because the view centre can follow him and the fast
    // area is built round that centre. The landing search corrects the place afterwards.
    m_objects.move_item(avatar_id, l.x, l.y, l.z, true);
    const WorldPoint centre = m_screen.view_center();
    m_map.map.update_fast_area(centre, centre, m_screen.view_width, m_screen.view_height);
    m_map.fast_center = centre;
    m_map.fast_center_valid = true;

    const auto scan = [&](const WorldPoint& p) {
        return m_motion.collision.surface_scan(p.x, p.y, p.z, fp.x, fp.y, fp.z, mover_flags, avatar_id);
    };
    // A spot will do when the body fits and something carries it, or when the ground is at most 24
    // below: at z 40 a top of 16 passes and 15 does not.
    const auto lands = [&](const WorldPoint& p) {
        if (!in_map_space(p)) return false;
        const SurfaceInfo s = scan(p);
        return s.free && (s.supported || s.top >= p.z - landing_step_down);
    };
    std::optional<WorldPoint> landing;
    if (lands(l)) landing = l;
    // Rings grow outwards and the first fit ends the search, so he lands on the nearest ring with
    // room. With r = 24 the direction {1, -2} gives an offset of 12, -24.
    for (std::int32_t r = search_step; !landing && r <= search_radius; r += search_step)
        for (const auto& d : search_dirs) {
            for (std::int32_t dz : search_heights) {
                const WorldPoint c{l.x + (r * d[0]) / 2, l.y + (r * d[1]) / 2, l.z + dz};
                if (c.z < 0 || c.z > 255 || !lands(c)) continue;
                landing = c;
                break;
            }
            if (landing) break;
        }

    if (!landing) {
        const SurfaceInfo s = scan(l);
        // Only for a crossing on foot: with the point at z 100, ground at z 4 or higher is
        // accepted. The landing stays at the point itself, above the ground.
        if (egg < 0 && s.free && s.top >= l.z - max_drop) {
            log_line("world: seam crossing %u -> %u: the ground is %d below; he drops onto it",
                     m, n, l.z - s.top);
            landing = l;
        } else {
            log_line("world: seam crossing %u -> %u: the same point %d,%d,%d is %s (blocker shape %u, "
                     "support z %d)",
                     m, n, l.x, l.y, l.z, s.free ? "unsupported" : "blocked",
                     s.blocker ? m_objects.objects.find(s.blocker) ? m_objects.objects.find(s.blocker)->shape : 0u
                          : 0u,
                     s.top);
            // A teleport falls back on the first arrival egg whose low quality byte is the number
            // asked for, and takes that egg's place without a scan.
            if (egg >= 0)
                teleport_eggs(true, [&](const Item& e) {
                    if ((e.quality & 0xFF) != egg) return false;
                    landing = WorldPoint{e.x, e.y, e.z};
                    return true;
                });
        }
    }
    // Going back repeats the steps in the same order: the map number first, then the map, then the
    // old place.
    if (!landing) {
        log_line("world: seam crossing %u -> %u: no room at %d,%d,%d; back", m, n, l.x, l.y,
                 l.z);
        if ((avatar = m_objects.objects.avatar_item())) avatar->mapnum = static_cast<std::uint8_t>(m);
        m_map.change_map(m);
        m_objects.move_item(avatar_id, old_pos.x, old_pos.y, old_pos.z, true);
        return false;
    }
    if (!(*landing == l)) m_objects.move_item(avatar_id, landing->x, landing->y, landing->z, true);

    // Runs after the final move, because it measures from where the Avatar now stands.
    hatch_arrival_egg(numbers, egg);

    m_map.arrived_by_teleport = true;
    const WorldPoint from = stitched->map_offset(m);
    const WorldPoint to = stitched->map_offset(n);
    crossing.from_map = static_cast<std::int32_t>(m);
    crossing.to_map = static_cast<std::int32_t>(n);
    // Offset of the old map less that of the new one: 1000 and 400 give dx = 600.
    crossing.dx = from.x - to.x;
    crossing.dy = from.y - to.y;
    crossing.dz = from.z - to.z;
    ++crossing.serial;
    ++crossing.count;
    if (neighbour_cache) neighbour_cache->reset();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    crossing.last_ms = ms;
    crossing.longest_ms = std::max(crossing.longest_ms, ms);
    log_line(
        "world: seam crossing map %u -> %u at world %d,%d,%d (map %u %d,%d,%d -> map %u %d,%d,%d), %.2f ms",
        m, n, w.x, w.y, w.z, m, old_pos.x, old_pos.y, old_pos.z, n, landing->x, landing->y, landing->z, ms);
    return true;
}

// Picks the wanted arrival egg nearest to the Avatar, then hatches the ordinary eggs that someone
// standing on it would set off. Without a matching arrival egg nothing happens.
void WorldStitch::hatch_arrival_egg(const std::vector<std::uint8_t>& numbers, std::int32_t egg) {
    const Item* avatar = m_objects.objects.avatar_item();
    if (!avatar) return;
    const std::int32_t ax = avatar->x;
    const std::int32_t ay = avatar->y;
    const std::int32_t az = avatar->z;

    const Item* arrival = nullptr;
    std::int64_t best = 0;
    for (std::size_t id = ObjectTable::first_item_id; id < m_objects.objects.size(); ++id) {
        const Item* item = m_objects.objects.find(static_cast<std::uint32_t>(id));
        if (!item || item->grid_cell < 0 || item->frame != arrival_frame ||
            m_objects.type_flags_of(static_cast<std::uint16_t>(id)).family() != item_family::teleport_egg)
            continue;
        const std::uint8_t number = item->quality & 0xFF;
        const bool wanted =
            egg >= 0 ? number == egg : std::find(numbers.begin(), numbers.end(), number) != numbers.end();
        if (!wanted) continue;
        // Distance along x plus distance along y, height left out. On a tie the lower id stays,
        // since only a smaller distance replaces it.
        const std::int64_t d = std::abs(std::int64_t{item->x} - ax) + std::abs(std::int64_t{item->y} - ay);
        if (!arrival || d < best) {
            arrival = item;
            best = d;
        }
    }
    if (!arrival) return;
    const std::int32_t ex = arrival->x;
    const std::int32_t ey = arrival->y;
    const std::int32_t ez = arrival->z;
    const Footprint fp = m_objects.item_footprint(avatar_id);

    // Ids are collected first and hatched afterwards, because an egg's script may change the
    // objects this loop walks over.
    std::vector<std::uint16_t> taken;
    for (std::size_t id = ObjectTable::first_item_id; id < m_objects.objects.size(); ++id) {
        const auto oid = static_cast<std::uint16_t>(id);
        const Item* e = m_objects.objects.find(oid);
        if (!e || e->grid_cell < 0 || e->hatched || m_objects.type_flags_of(oid).family() != item_family::egg)
            continue;
        // The high four bits of npcnum give the x range and the low four the y range: 0x23 reaches
        // 64 in x and 96 in y to either side.
        const std::int32_t rx = egg_range_unit * (e->npcnum >> 4);
        const std::int32_t ry = egg_range_unit * (e->npcnum & 0x0F);
        // The Avatar's footprint placed on the arrival egg, widened by 32 on each side, must meet
        // the egg's range. With e->x 1000, rx 64 and fp.x 32, ex may run from 904 to 1127.
        const bool near_arrival = ex + 32 >= e->x - rx && ex - fp.x - 32 < e->x + rx &&
                                  ey + 32 >= e->y - ry && ey - fp.y - 32 < e->y + ry &&
                                  e->z - egg_reach_z < ez && ez <= e->z + egg_reach_z;
        // The egg hatcher hatches the eggs whose range the Avatar stands in.
        const bool avatar_inside = ax >= e->x - rx && ax - fp.x < e->x + rx && ay >= e->y - ry &&
                                   ay - fp.y < e->y + ry && e->z - egg_reach_z < az &&
                                   az <= e->z + egg_reach_z;
        // Eggs he already stands in are left to the hatcher, so that they are not set off twice.
        if (near_arrival && !avatar_inside) taken.push_back(oid);
    }
    for (std::uint16_t id : taken) {
        // Looked up afresh, since the script of an egg hatched before it may have removed this
        // one.
        Item* e = m_objects.objects.find(id);
        if (!e) continue;
        // Marked before the event, so the egg already counts as hatched while its script runs.
        e->hatched = 1;
        log_line("world: seam crossing: arrival egg %u (shape %u q %u at %d,%d,%d) hatched", id,
                 e->shape, e->quality, e->x, e->y, e->z);
        m_objects.call_usecode_event(id, event_hatch);
    }
}

}  // namespace vr
