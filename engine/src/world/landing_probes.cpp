// The world's probes of where things stand and land.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "gamedata/game_data.h"
#include "gamedata/log_line.h"
#include "world/collision_queries.h"
#include "world/world_settings.h"

namespace vr {

namespace {

// Type-flag bits of a shape that can carry something: solid, water, land, damaging (byte 0) and
// roof (byte 1).
constexpr std::uint8_t surface_bits_0 = 0x02 | 0x04 | 0x08 | 0x40;
constexpr std::uint8_t surface_bits_1 = 0x04;
constexpr std::uint16_t ground_bit = 0x0008;
constexpr std::uint16_t damaging_bit = 0x0040;
constexpr std::uint16_t water_mask = 0x000C;
constexpr std::uint16_t water_bits = 0x0004;
// A support may stand this far above the probe point and still carry it.
constexpr std::int32_t step_up = 8;
// The highest drop anything survives unhurt.
constexpr std::int32_t safe_drop = 72;

// Shapes that are bad to stand on whatever their flags say.
constexpr std::uint16_t hazard_shape_a = 409;
constexpr std::uint16_t hazard_shape_b = 483;
// The corners a stand test probes lie this far inside the footprint's edges.
constexpr std::int32_t corner_inset = 12;
// A jump landing is searched this high above the character and this far below it.
constexpr std::int32_t landing_reach_up = 40;
constexpr std::int32_t landing_reach_down = 72;
// The jump landing search: the shortest distance, the angle offsets tried (degrees) and the step
// between distances.
constexpr std::int32_t landing_min_distance = 32;
constexpr std::array<std::int32_t, 7> landing_angles = {0, 5, 10, 15, 20, 25, 30};
constexpr std::int32_t landing_distance_step = 8;

bool is_surface(const TypeFlagRecord& flags) {
    return (flags.bytes[0] & surface_bits_0) || (flags.bytes[1] & surface_bits_1);
}

// Water is unsafe only where its bit stands without the ground bit: flags of 0x0004 fail, 0x000C
// pass. A damaging surface fails either way.
bool unsafe_surface(std::uint16_t flags) {
    return (flags & damaging_bit) || (flags & water_mask) == water_bits;
}

// The four probe points inside the footprint of an item anchored at (x, y), in probing order.
std::array<WorldPoint, 4> corners(std::int32_t x, std::int32_t y, const Footprint& fp) {
    // A footprint reaches from its anchor toward lower x and y, so the far corners subtract its
    // size. An anchor at 1000 with a size of 64 gives probes at 988 and 948 on that axis.
    return {WorldPoint{x - corner_inset, y - corner_inset, 0},
            WorldPoint{x - fp.x + corner_inset, y - corner_inset, 0},
            WorldPoint{x - corner_inset, y - fp.y + corner_inset, 0},
            WorldPoint{x - fp.x + corner_inset, y - fp.y + corner_inset, 0}};
}

}  // namespace

// Finds the highest surface under a point whose top is at most step_up above z. Callers pass the
// asking item as `ignore`, so that it never counts as its own support.
SupportInfo Collision::support_below(std::int32_t x, std::int32_t y, std::int32_t z, std::uint16_t ignore) const {
    SupportInfo best;
    const std::int32_t last = CurrentMap::chunks_per_side - 1;
    // A footprint can reach over a chunk's edge, so the eight neighbours are searched too.
    // Clamping the centre keeps that block inside the map: a point in chunk 0 searches chunks 0 to
    // 2.
    const std::int32_t ccx = std::clamp(x / CurrentMap::chunk_size, 1, last - 1);
    const std::int32_t ccy = std::clamp(y / CurrentMap::chunk_size, 1, last - 1);
    for (std::int32_t cy = ccy - 1; cy <= ccy + 1; ++cy) {
        for (std::int32_t cx = ccx - 1; cx <= ccx + 1; ++cx) {
            for (std::uint16_t id : m_map.chunk(cx, cy)) {
                if (id == ignore) continue;
                const Item* item = m_objects.find(id);
                if (!item || (item->ext_flags & item_ext_flag::sprite)) continue;
                if (door_held_open_by_assist(*item)) continue;
                const TypeFlagRecord& flags = type_flags_of(id);
                if (!is_surface(flags)) continue;
                const Footprint fp = item_footprint(id);
                // The low edge is left out and the anchor is included: an anchor at 1000 with size
                // 64 covers 937 to 1000, so two items side by side never both claim a point.
                if (!(item->x - fp.x < x && x <= item->x && item->y - fp.y < y && y <= item->y)) continue;
                // Height counts in steps of 8 units: z 16 with a height of 3 puts the top at 40.
                const std::int32_t top = item->z + flags.footprint_z() * 8;
                if (top > z + step_up) continue;
                const std::uint16_t surface = flags.shape_flags();
                // At equal height a ground surface replaces one without the ground bit, whichever
                // is met first, so water level with land does not make the spot unsafe.
                const bool better = top > best.top || (top == best.top && (surface & ground_bit) &&
                                                       !(best.surface_flags & ground_bit));
                if (!better) continue;
                best = {true, top, surface, id};
            }
        }
    }
    return best;
}

// Probes below the centre of the footprint. With no support at all the drop is measured from
// height 0; otherwise the surface itself must be harmless and the fall at most safe_drop, so from
// z 100 a top at 28 passes and one at 27 does not. An id without an object reports no danger.
bool Collision::is_unsafe_drop(std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t z) const {
    if (!m_objects.find(id)) return false;
    const Footprint fp = item_footprint(id);
    const SupportInfo support = support_below(x - fp.x / 2, y - fp.y / 2, z, id);
    if (!support.found) return z > safe_drop;
    return unsafe_surface(support.surface_flags) || z - support.top > safe_drop;
}

bool Collision::standing_hazard(std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t z) const {
    if (is_unsafe_drop(id, x, y, z)) return true;
    const Footprint fp = item_footprint(id);
    const auto bad_under = [&](std::int32_t px, std::int32_t py) {
        const SupportInfo s = support_below(px, py, z, id);
        // Nothing within step_up below the feet means this point does not touch a surface, so it
        // is no hazard here. can_stand_at treats the same case as a failure.
        if (!s.found || s.top < z - step_up) return false;
        const Item* under = m_objects.find(s.item);
        return unsafe_surface(s.surface_flags) ||
               (under && (under->shape == hazard_shape_a || under->shape == hazard_shape_b));
    };
    if (bad_under(x - fp.x / 2, y - fp.y / 2)) return true;
    for (const WorldPoint& c : corners(x, y, fp))
        if (bad_under(c.x, c.y)) return true;
    return false;
}

// Asks more than the absence of a hazard: the box must fit and be supported, the centre must pass
// the drop test, and every corner needs a harmless support no lower than step_up below z. An
// overhanging corner is therefore enough to refuse the spot.
bool Collision::can_stand_at(std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t z) const {
    if (!m_objects.find(id)) return false;
    const Footprint fp = item_footprint(id);
    const SurfaceInfo fit = surface_scan(x, y, z, fp.x, fp.y, fp.z, shape_flags(id), id);
    if (!fit.free || !fit.supported || is_unsafe_drop(id, x, y, z)) return false;
    for (const WorldPoint& c : corners(x, y, fp)) {
        const SupportInfo s = support_below(c.x, c.y, z, id);
        if (!s.found || s.top < z - step_up || unsafe_surface(s.surface_flags)) return false;
    }
    return true;
}

// Keeps the requested spot if the character can stand there, and otherwise searches outward from
// where the jumper is now. Small turns are preferred to large ones and, within one angle,
// distances near the natural one come first, so the first fit ends the search. `out` is written
// only on success.
bool Collision::jump_landing(std::uint16_t id, std::int32_t direction, std::int32_t natural, std::int32_t x,
                         std::int32_t y, std::int32_t z, WorldPoint& out) const {
    const Item* jumper = m_objects.find(id);
    if (!jumper) return false;
    if (can_stand_at(id, x, y, z)) {
        out = {x, y, z};
        return true;
    }
    const WorldPoint step = direction_step(direction);
    const double heading = std::atan2(static_cast<double>(step.y), static_cast<double>(step.x));
    const Footprint fp = item_footprint(id);
    // The search skips the item the jumper stands on, so a moved landing does not put it back
    // where it started.
    const std::uint16_t standing_on =
        support_below(jumper->x - fp.x / 2, jumper->y - fp.y / 2, jumper->z, id).item;

    // A natural distance of 100 gives a window of 40 to 162 that starts at 100; a natural distance
    // of 20 gives 32 to 58 and starts at 32.
    const std::int32_t lo = std::max(landing_min_distance, natural * 40 / 100);
    const std::int32_t hi = natural * 130 / 100 + landing_min_distance;
    const std::int32_t middle = std::min(hi, std::max(natural, lo));
    const std::int32_t count = std::max((hi - lo) / landing_distance_step, -2) + 2;
    for (const std::int32_t t : landing_angles) {
        // Straight ahead has no mirror image and is tried once; other angles are tried on both
        // sides.
        for (std::int32_t side = 0; side < (t == 0 ? 1 : 2); ++side) {
            const std::int32_t offset = side == 0 ? t : -t;
            const double angle = heading + offset * std::numbers::pi / 180.0;
            for (std::int32_t k = 0; k < count; ++k) {
                // For k = 0, 1, 2, 3, 4 the distance is the middle plus 0, -8, 8, -16, 16.
                const std::int32_t d = middle + ((k % 2) ? -1 : 1) * landing_distance_step * ((k + 1) / 2);
                // Skips instead of stopping, because the opposite side of the middle may still be
                // inside the window.
                if (d < lo || d > hi) continue;
                const WorldPoint p{jumper->x + static_cast<std::int32_t>(std::lround(std::cos(angle) * d)),
                                   jumper->y + static_cast<std::int32_t>(std::lround(std::sin(angle) * d)),
                                   0};
                // Looking down from above the jumper lets a higher ledge be found. The top is then
                // held to a range around the requested z: for z 48 that is -24 to 88.
                const SupportInfo s =
                    support_below(p.x - fp.x / 2, p.y - fp.y / 2, jumper->z + landing_reach_up, id);
                if (!s.found || s.top < z - landing_reach_down || s.top > z + landing_reach_up) continue;
                // The stand test uses the height of the support found, not the requested z, since
                // that is where the character would come to rest.
                if (s.item == standing_on || !can_stand_at(id, p.x, p.y, s.top)) continue;
                out = {p.x, p.y, s.top};
                if (m_settings.debug_assist)
                    log_line("jump: landing moved %d degrees, %d units (natural %d) -> %d,%d,%d",
                             offset, d, natural, out.x, out.y, out.z);
                return true;
            }
        }
    }
    return false;
}

}  // namespace vr
