/*
 * Finds ledges the avatar can climb from the ground, pull up onto from a hang, or catch while
 * falling. The finders share one path: probe ahead for tops, list places to stand on them, then
 * play climb actions through the trial callback and take one that ends on a suitable surface away
 * from roofs. One LedgeSearch carries the avatar's box and the running counts of probes, climbs
 * and work through the whole search. Once it is spent, probes answer as blocked and the loops give
 * up, so a failure can also mean that the budget ran out.
 */
#include "processes/ledge_finders.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "gamedata/game_data.h"
#include "processes/anim_tracker.h"
#include "processes/avatar_mover.h"
#include "world/world_map.h"
#include "world/world_motion.h"
#include "world/world_objects.h"
#include "world/world_upkeep.h"

namespace vr {
namespace {

// Type-flag bits of what a climber cannot stand on: byte 0 0x40 (damaging), 0x04 without 0x08
// (water); byte 1 0x04 (a roof).
constexpr std::uint8_t damaging_bit = 0x40;
constexpr std::uint8_t wet_bits = 0x0C;
constexpr std::uint8_t water = 0x04;
constexpr std::uint8_t roof_bit = 0x04;
// Thin items carry a climber whatever their footprint; taller ones only when broad on both sides.
constexpr std::int32_t thin_below = 32;
// Both sides must exceed this, so a tall item of 32 by 64 is refused.
constexpr std::int32_t broad_above = 32;
// Around the end of a climb no roof may hang this close.
constexpr std::int32_t roof_reach = 32;
constexpr std::int32_t roof_below = 16;
constexpr std::int32_t roof_above = 48;

constexpr std::int32_t stand_action = 2;
constexpr std::int32_t hang_action = 45;
constexpr std::int32_t highest_climb = 26;
// The hang climbs, in the order they are tried, and the hang height they need below a top.
constexpr std::array<std::int32_t, 5> hang_climbs = {22, 21, 23, 20, 24};
// The inverse of `climb_lift`: climb 22 lifts 40, so for a top at 100 its hang starts at 60.
std::int32_t hang_z_for(std::int32_t top, std::int32_t climb) {
    return top - 8 * climb + 136;
}
// How far a climb raises the avatar: 16 for climb 19, then 8 more for each number, up to 72 for
// climb 26.
std::int32_t climb_lift(std::int32_t climb) {
    return 8 * (climb - 17);
}

// The ledge finder's reach: tops above z + 12 and up to z + 80 count; climbs reach 80 with a
// steered climb 26; hangs start at most 88 above the feet.
constexpr std::int32_t ledge_lowest = 12;
constexpr std::int32_t ledge_highest = 80;
constexpr std::int32_t direct_climb_reach = 80;
constexpr std::int32_t highest_hang = 88;
// The pull-up finder's tops above the hang point; the catch finder's above its point and the drop.
constexpr std::int32_t pull_up_lowest = 8;
constexpr std::int32_t pull_up_highest = 72;
constexpr std::int32_t catch_lowest = 8;
constexpr std::int32_t catch_highest = 68;
constexpr std::int32_t catch_below = 8;
constexpr std::int32_t catch_above = 12;
// Stays within the 8 units above a top that `test_ledge_climb` accepts, so a climb from the nudged
// hang can still go unsteered.
constexpr std::int32_t catch_hang_nudge = 4;
// A top this far above the void rescue's last safe spot is not worth grabbing.
constexpr std::int32_t catch_above_safe = 72;
// A steered climb lands on the top when its natural top is this close.
constexpr std::int32_t steer_reach = 12;
// A trial's work is this many probes (it scans the map at every frame).
constexpr std::int32_t trial_weight = 16;

// The order the finders turn away from the direction asked.
constexpr std::array<std::int32_t, 8> turn_order = {0, 1, -1, 2, -2, 3, -3, 4};

// `ahead` multiplies the raw direction step, while `side` is scaled to a true length and rounded.
// With a step of (1, 1), 8 ahead moves 8 on both axes, but 8 sideways moves -6 and 6.
WorldPoint moved(const WorldPoint& p, std::int32_t direction, std::int32_t ahead, std::int32_t side) {
    const std::int32_t dx = step_x(direction);
    const std::int32_t dy = step_y(direction);
    const double length = std::sqrt(static_cast<double>(dx * dx + dy * dy));
    // Sideways is 90 degrees clockwise of the direction.
    const auto sx = static_cast<std::int32_t>(std::lround(-dy * side / length));
    const auto sy = static_cast<std::int32_t>(std::lround(dx * side / length));
    return {p.x + dx * ahead + sx, p.y + dy * ahead + sy, p.z};
}

WorldPoint at_height(WorldPoint p, std::int32_t z) {
    p.z = z;
    return p;
}

// Whether the way sideways from `from` to the offset is open in 4-unit steps; `supported` asks for
// footing at every step as well.
bool sideways_open(LedgeSearch& search, const WorldPoint& from, std::int32_t direction, std::int32_t offset,
                   bool supported) {
    const std::int32_t size = std::abs(offset);
    const std::int32_t sign = offset < 0 ? -1 : 1;
    // The last step is cut to the offset itself, so the end point is probed even when it is no
    // multiple of 4: an offset of 10 probes 4, 8 and 10. An offset of 0 probes nothing and counts
    // as open.
    for (std::int32_t s = 4; s < size + 4; s += 4) {
        const WorldPoint p = moved(from, direction, 0, sign * std::min(s, size));
        if (!(supported ? search.stands(p.x, p.y, p.z) : search.fits(p.x, p.y, p.z))) return false;
    }
    return true;
}

// The hang climbs from the point (a hang at `at`, the point itself or 8 or 16 ahead).
bool hang_climb_from(LedgeSearch& search, const WorldPoint& at, std::int32_t direction, std::int32_t climb,
                     std::int32_t top, const LedgePlaces& places, LedgeClimb& out, WorldPoint& hang_point) {
    for (std::int32_t ahead : {0, 8, 16}) {
        const WorldPoint h = moved(at, direction, ahead, 0);
        if (!search.fits(h.x, h.y, h.z)) continue;
        if (test_ledge_climb(search, climb, direction, h, hang_action, top, places, out)) {
            hang_point = h;
            return true;
        }
        // A spent search answers as blocked, so trying the points further ahead would prove
        // nothing.
        if (search.spent()) return false;
    }
    return false;
}

WorldPoint marker_at(const LedgeSearch& search, const WorldPoint& spot, std::int32_t direction,
                     std::int32_t top) {
    // The marker lies at the height of the top, 4 units beyond half the box width from the spot.
    return at_height(moved(spot, direction, search.box.dx / 2 + 4, 0), top);
}

// A plan from the spot onto the first top ahead that takes one.
bool plan_at_spot(LedgeSearch& search, const WorldPoint& spot, std::int32_t direction, LedgePlan& plan) {
    const std::int32_t z = spot.z;
    // The tops come back lowest first, so a plan for a low ledge is taken before a higher one is
    // looked at.
    const LedgeTops tops = ledge_tops(search, spot, direction, z + ledge_lowest, z + ledge_highest);
    for (std::size_t i = 0; i < tops.count; ++i) {
        const std::int32_t top = tops.tops[i];
        const LedgePlaces places = ledge_places(search, spot, direction, top);
        if (places.count == 0) continue;
        LedgeClimb climb;
        bool hang = false;
        WorldPoint hang_point;
        bool found = false;
        if (top - z <= direct_climb_reach) {
            // Picks the climb whose lift just reaches the top or falls short of it by less than 8,
            // and the next one up. A top 44 above gives q = 3 and climbs 22 and 23, lifting 40 and
            // 48: the first would need steering, the second can land naturally. From a rise of 72
            // on, only climb 26 is left.
            const std::int32_t q = (top - z - 16) / 8;
            const std::int32_t k = std::clamp(q, 0, 6);
            std::array<std::int32_t, 2> climbs = {19 + k, 20 + k};
            const std::size_t n = q > 6 ? 1 : 2;
            if (q > 6) climbs[0] = highest_climb;
            for (std::size_t c = 0; c < n && !found; ++c)
                if (climbs[c] <= highest_climb)
                    found = test_ledge_climb(search, climbs[c], direction, spot, stand_action, top, places,
                                             climb);
        }
        // Reached with `found` already set when a direct climb worked; the loop then stops at once
        // and `hang` stays false.
        for (std::int32_t n : hang_climbs) {
            if (found || search.spent()) break;
            const std::int32_t h = hang_z_for(top, n);
            if (h < z || h > z + highest_hang) continue;
            bool way_up = true;
            // The avatar must rise from the spot to the hang, so the column between is probed
            // every 8 units. The hang height itself is left to `hang_climb_from`, which may find
            // it free only further ahead.
            for (std::int32_t up = z + 8; up < h && way_up; up += 8) way_up = search.fits(spot.x, spot.y, up);
            if (!way_up) continue;
            found = hang_climb_from(search, at_height(spot, h), direction, n, top, places, climb, hang_point);
            hang = found;
        }
        if (!found) {
            // Running out of budget ends the whole spot, while an ordinary failure moves on to the
            // next higher top.
            if (search.spent()) return false;
            continue;
        }
        // The plan's distance is left to `ledge_finder`, which knows how far the spot is from the
        // avatar.
        plan.direction = direction;
        plan.spot = spot;
        plan.hang = hang;
        plan.climb = climb;
        plan.hang_point = hang ? hang_point : spot;
        plan.marker = marker_at(search, spot, direction, top);
        plan.height = top - z;
        return true;
    }
    return false;
}

}  // namespace

// The box and shape flags are read once here and reused by the probes, so a search assumes that
// the avatar keeps its shape while it lasts.
LedgeSearch::LedgeSearch(WorldObjects& o, WorldMap& m, WorldMotion& mo, WorldUpkeep& u, std::uint16_t id,
                         ClimbTrial t, std::int32_t climbs_allowed, std::int64_t work_allowed)
    : objects(o),
      map(m),
      motion(mo),
      upkeep(u),
      avatar(id),
      trial(std::move(t)),
      box(mo.collision.item_box(id)),
      flags(mo.collision.shape_flags(id)),
      climb_limit(climbs_allowed),
      work_limit(work_allowed) {}

// Callers charge before the probe runs. The cost is the number of items in the chunks the area
// touches times the weight, so a crowded map uses up the budget sooner: 30 items at weight 16 cost
// 480.
void LedgeSearch::charge(std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1,
                         std::int32_t weight) {
    ++probes;
    const ChunkWindow w = chunk_window(x0, x1, y0, y1);
    std::int64_t items = 0;
    for (std::int32_t cy = w.cy0; cy <= w.cy1; ++cy)
        for (std::int32_t cx = w.cx0; cx <= w.cx1; ++cx) items += map.map.chunk(cx, cy).size();
    // An empty area still costs one unit, otherwise probing over bare map would never add to the
    // work.
    work += std::max<std::int64_t>(1, items) * weight;
}

// A spent search gets a result that is neither free nor supported, with -1000 as its top, so
// callers see a blocked place and need no check of their own before each probe.
SurfaceInfo LedgeSearch::scan(std::int32_t x, std::int32_t y, std::int32_t z) {
    if (spent()) return SurfaceInfo{false, false, -1000, 0, 0};
    charge(x - box.dx, x, y - box.dy, y, 1);
    return motion.collision.surface_scan(x, y, z, box.dx, box.dy, box.dz, flags, avatar, &box);
}

bool LedgeSearch::fits(std::int32_t x, std::int32_t y, std::int32_t z) {
    return scan(x, y, z).free;
}

bool LedgeSearch::stands(std::int32_t x, std::int32_t y, std::int32_t z) {
    const SurfaceInfo s = scan(x, y, z);
    return s.free && s.supported;
}

// Returns the top found under the point when it lies above `lowest` and not above `highest`, or
// -1000 for none. Only the one support the probe reports is judged: if that is unsuitable, a
// usable surface beneath it is not looked for.
std::int32_t LedgeSearch::top_under(std::int32_t x, std::int32_t y, std::int32_t lowest,
                                    std::int32_t highest) {
    if (spent()) return -1000;
    charge(x, x, y, y, 1);
    // The probe finds tops up to 8 above the height it starts from.
    const SupportInfo s = motion.collision.support_below(x, y, highest - 8, avatar);
    if (!s.found || s.top <= lowest || s.top > highest || !suitable_surface(objects, s.item)) return -1000;
    return s.top;
}

// Answers true when the search is spent, the cautious reply: a place that could not be checked is
// refused.
bool LedgeSearch::roof_near(std::int32_t x, std::int32_t y, std::int32_t z) {
    if (spent()) return true;
    // The box runs back from its position towards lower x and y, so the low side also takes off
    // the box size before the margin is added.
    const std::int32_t x0 = x - box.dx - roof_reach;
    const std::int32_t x1 = x + roof_reach;
    const std::int32_t y0 = y - box.dy - roof_reach;
    const std::int32_t y1 = y + roof_reach;
    charge(x0, x1, y0, y1, 1);
    const ChunkWindow w = chunk_window(x0, x1, y0, y1);
    for (std::int32_t cy = w.cy0; cy <= w.cy1; ++cy) {
        for (std::int32_t cx = w.cx0; cx <= w.cx1; ++cx) {
            for (std::uint16_t id : map.map.chunk(cx, cy)) {
                if (id == avatar || !(objects.type_flags_of(id).bytes[1] & roof_bit)) continue;
                const ItemBox b = motion.collision.item_box(id);
                if (b.x <= x0 || b.x - b.dx >= x1 || b.y <= y0 || b.y - b.dy >= y1) continue;
                // For a z of 100, a roof counts when its span from bottom to top touches 84 to
                // 148.
                if (b.z + b.dz < z - roof_below || b.z > z + roof_above) continue;
                return true;
            }
        }
    }
    return false;
}

// Without budget or a trial callback nothing is played, and the result says not started and ends
// where it began. Each real play counts as one climb and is charged at the trial weight.
ActionTrial LedgeSearch::play(std::int32_t action, std::int32_t direction, const TrialStart& from) {
    if (spent() || !trial) return ActionTrial{0, from.point, false};
    ++climbs;
    charge(from.point.x - box.dx, from.point.x, from.point.y - box.dy, from.point.y, trial_weight);
    return trial(avatar, action, direction, &from, true);
}

// Judges the item by its flags and size alone; whether there is room on it is for the scans to
// tell. An id that no longer names an object is refused.
bool suitable_surface(const WorldObjects& world, std::uint16_t item) {
    if (!world.objects.find(item)) return false;
    const TypeFlagRecord& r = world.type_flags_of(item);
    if ((r.bytes[0] & damaging_bit) || (r.bytes[0] & wet_bits) == water || (r.bytes[1] & roof_bit))
        return false;
    const Footprint fp = world.item_footprint(item);
    return fp.z < thin_below || (fp.x > broad_above && fp.y > broad_above);
}

LedgeTops ledge_tops(LedgeSearch& search, const WorldPoint& at, std::int32_t direction, std::int32_t lowest,
                     std::int32_t highest) {
    LedgeTops out;
    const std::int32_t dx = step_x(direction);
    const std::int32_t dy = step_y(direction);
    // Positions are the high corner of a box, so the probes start from its middle, moved half a
    // box towards the direction.
    const WorldPoint centre{at.x - search.box.dx / 2, at.y - search.box.dy / 2, at.z};
    const WorldPoint front{centre.x + dx * search.box.dx / 2, centre.y + dy * search.box.dy / 2, at.z};
    // Keeps the side probes 8 units within the narrower half of the box: 8 for a box 32 wide. For
    // a box of 16 or less it is 0, and the repeated probes add no tops because duplicates are
    // dropped.
    const std::int32_t inside = std::max(0, std::min(search.box.dx, search.box.dy) / 2 - 8);
    for (std::int32_t beyond : {4, 12, 24, 36}) {
        for (std::int32_t side : {0, inside, -inside}) {
            const WorldPoint p = moved(front, direction, beyond, side);
            const std::int32_t top = search.top_under(p.x, p.y, lowest, highest);
            if (top == -1000) continue;
            const auto end = out.tops.begin() + static_cast<std::ptrdiff_t>(out.count);
            // A height is kept once however many probes meet it, and further heights are dropped
            // when the array is full.
            if (std::find(out.tops.begin(), end, top) != end || out.count == out.tops.size()) continue;
            out.tops[out.count++] = top;
        }
    }
    // GCC 12 unrolls the sort's insertion pass past the six tops (-Warray-bounds), though `count`
    // never exceeds them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
    std::sort(out.tops.begin(), out.tops.begin() + static_cast<std::ptrdiff_t>(out.count));
#pragma GCC diagnostic pop
    return out;
}

// Lists spots where the avatar's whole box fits and rests exactly at `top`, nearest distance ahead
// first. The list is cut short when it is full or the budget runs out, so an empty one does not
// prove that the ledge has no room.
LedgePlaces ledge_places(LedgeSearch& search, const WorldPoint& at, std::int32_t direction,
                         std::int32_t top) {
    LedgePlaces out;
    for (std::int32_t ahead = 8; ahead <= 72; ahead += 8) {
        for (std::int32_t side : {0, 8, -8, 16, -16}) {
            if (out.count == out.places.size() || search.spent()) return out;
            const WorldPoint p = at_height(moved(at, direction, ahead, side), top);
            const SurfaceInfo s = search.scan(p.x, p.y, p.z);
            if (!s.free || !s.supported || s.top != top || !suitable_surface(search.objects, s.support))
                continue;
            if (search.roof_near(p.x, p.y, top)) continue;
            out.places[out.count++] = p;
        }
    }
    return out;
}

// Tries one climb onto `top`, first deciding by arithmetic whether it can fit, since each trial is
// costly. It plays the action once when it lands naturally, otherwise up to three times: once to
// see where it ends and twice aimed. `out` is written only on success.
bool test_ledge_climb(LedgeSearch& search, std::int32_t action, std::int32_t direction,
                      const WorldPoint& from, std::int32_t last_action, std::int32_t top,
                      const LedgePlaces& places, LedgeClimb& out) {
    const std::int32_t natural_top = from.z + climb_lift(action);
    TrialStart start{from, last_action};
    // A safe end is not enough: the surface under it must suit a climber and no roof may be near.
    // A search that is spent by then fails here through `roof_near`.
    const auto lands_well = [&](const ActionTrial& t) {
        if (t.result != AnimTracker::end_safe) return false;
        const SurfaceInfo end = search.scan(t.end.x, t.end.y, t.end.z);
        return suitable_surface(search.objects, end.support) && !search.roof_near(t.end.x, t.end.y, t.end.z);
    };
    // From z 100 climb 22 naturally reaches 140, which serves tops from 132 to 140 unsteered. If
    // that trial fails, no steered one is tried.
    if (natural_top >= top && natural_top <= top + 8) {
        if (!lands_well(search.play(action, direction, start))) return false;
        out = LedgeClimb{action, false, {}};
        return true;
    }
    if (std::abs(natural_top - top) > steer_reach || places.count == 0) return false;
    // Played without an aim only to learn where the action ends by itself; it has to start, but
    // need not end safely.
    const ActionTrial natural = search.play(action, direction, start);
    if (!natural.started) return false;
    // The two places nearest the natural end, by the sum of the x and y distances.
    std::array<std::size_t, 6> order{};
    for (std::size_t i = 0; i < places.count; ++i) order[i] = i;
    const auto away = [&](std::size_t i) {
        return std::abs(places.places[i].x - natural.end.x) + std::abs(places.places[i].y - natural.end.y);
    };
    // The stable sort keeps places at equal distance in their listed order, nearer ahead first.
    std::stable_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(places.count),
                     [&](std::size_t a, std::size_t b) { return away(a) < away(b); });
    for (std::size_t i = 0; i < std::min<std::size_t>(2, places.count); ++i) {
        const WorldPoint& place = places.places[order[i]];
        start.aimed = true;
        start.aim = at_height(place, top);
        if (!lands_well(search.play(action, direction, start))) continue;
        out = LedgeClimb{action, true, start.aim};
        return true;
    }
    return false;
}

// Walks outward from the avatar over free, supported ground and keeps the plan with the shortest
// walk, so a closer ledge in a turned direction beats a farther one straight ahead. Equal
// distances keep the earlier find. A steered search looks in the asked direction only; one from
// standing looks in all eight.
bool ledge_finder(LedgeSearch& search, std::int32_t direction, bool standing, bool steered, LedgePlan& out) {
    const std::optional<WorldPoint> here = search.objects.item_position(search.avatar);
    if (!here) return false;
    const std::size_t directions = steered ? 1 : standing ? 8 : 3;
    std::int32_t best = INT_MAX;
    for (std::size_t i = 0; i < directions && !search.spent(); ++i) {
        const std::int32_t d = turn_by(direction, turn_order[i]);
        const bool near_heading = i < 3;
        static constexpr std::array<std::int32_t, 9> wide = {0, 8, -8, 16, -16, 24, -24, 32, -32};
        static constexpr std::array<std::int32_t, 5> steered_offsets = {0, 8, -8, 16, -16};
        static constexpr std::array<std::int32_t, 3> narrow = {0, 16, -16};
        const std::int32_t* offsets = steered        ? steered_offsets.data()
                                      : near_heading ? wide.data()
                                                     : narrow.data();
        const std::size_t offset_count = steered        ? steered_offsets.size()
                                         : near_heading ? wide.size()
                                                        : narrow.size();
        const std::int32_t longest_run = near_heading ? 96 : 40;
        for (std::size_t o = 0; o < offset_count && !search.spent(); ++o) {
            const std::int32_t offset = offsets[o];
            // Offsets grow in size along the list, so once one alone is as long as the best walk,
            // the rest cannot improve on it.
            if (std::abs(offset) >= best) break;
            if (std::abs(offset) > 3 && !sideways_open(search, *here, d, offset, true)) continue;
            const WorldPoint start = moved(*here, d, 0, offset);
            if (!search.fits(start.x, start.y, start.z)) continue;
            std::int32_t run = 0;
            bool obstacle = false;
            for (std::int32_t r = 4; r <= longest_run; r += 4) {
                const WorldPoint p = moved(start, d, r, 0);
                const SurfaceInfo s = search.scan(p.x, p.y, p.z);
                // An obstacle and a missing floor both end the run at the last good step, but only
                // an obstacle opens the spots further back.
                if (!s.free) {
                    obstacle = true;
                    break;
                }
                if (!s.supported) break;
                run = r;
            }
            // A climb may need room before the wall. When the way is blocked at 44 the run is 40,
            // and spots at 40, 32 and 24 are tried; negative ones are skipped.
            const std::array<std::int32_t, 3> spots = {run, obstacle ? run - 8 : -1,
                                                       obstacle ? run - 16 : -1};
            for (std::int32_t spot_run : spots) {
                if (spot_run < 0) continue;
                const std::int32_t distance = spot_run + std::abs(offset);
                // The walk is the sideways part plus the run: offset -8 and a run of 24 make 32. A
                // nearer spot that also works replaces the plan just found.
                if (distance >= best) continue;
                LedgePlan plan;
                if (!plan_at_spot(search, moved(start, d, spot_run, 0), d, plan)) continue;
                plan.distance = distance;
                out = plan;
                best = distance;
            }
        }
    }
    return best != INT_MAX;
}

// `at` is the hang point itself, so the climbs are tried from there without moving ahead. The
// lowest top that takes a climb wins, and `hang_climbs` sets the order for each top.
bool pull_up_finder(LedgeSearch& search, const WorldPoint& at, std::int32_t direction, LedgeClimb& out) {
    const LedgeTops tops = ledge_tops(search, at, direction, at.z + pull_up_lowest, at.z + pull_up_highest);
    for (std::size_t i = 0; i < tops.count; ++i) {
        const LedgePlaces places = ledge_places(search, at, direction, tops.tops[i]);
        for (std::int32_t n : hang_climbs) {
            if (test_ledge_climb(search, n, direction, at, hang_action, tops.tops[i], places, out))
                return true;
            if (search.spent()) return false;
        }
    }
    return false;
}

// Looks for a hang within reach of a falling avatar, facing ahead first and then one turn to
// either side. `drop` extends the reach upward only, and a negative one counts as 0.
bool catch_finder(LedgeSearch& search, std::int32_t drop, LedgeCatch& out) {
    const Item* item = search.objects.objects.find(search.avatar);
    const std::optional<WorldPoint> here = search.objects.item_position(search.avatar);
    if (!item || !here) return false;
    drop = std::max(0, drop);
    const std::int32_t z = here->z;
    const VoidRescueState& rescue = search.upkeep.rescue;
    for (std::int32_t turn : {0, 1, -1}) {
        const std::int32_t d = turn_by(item->as_actor() ? item->as_actor()->direction : 0, turn);
        for (std::int32_t offset : {0, 8, -8, 16, -16}) {
            if (search.spent()) return false;
            // Footing is not asked for here, since the avatar is in the air; the way sideways only
            // has to be free.
            if (std::abs(offset) > 3 && !sideways_open(search, *here, d, offset, false)) continue;
            const WorldPoint p = moved(*here, d, 0, offset);
            const LedgeTops tops = ledge_tops(search, p, d, z + catch_lowest, z + drop + catch_highest);
            for (std::size_t i = 0; i < tops.count; ++i) {
                const std::int32_t top = tops.tops[i];
                if (rescue.rescue_valid && top > rescue.rescue_z + catch_above_safe) continue;
                const LedgePlaces places = ledge_places(search, p, d, top);
                for (std::int32_t n : hang_climbs) {
                    for (std::int32_t nudge : {0, catch_hang_nudge}) {
                        const std::int32_t h = hang_z_for(top, n) + nudge;
                        // At z 100 with a drop of 20, hangs from 92 to 132 are accepted.
                        if (h < 0 || h < z - catch_below || h > z + drop + catch_above) continue;
                        bool open = true;
                        for (std::int32_t s = std::min(h, z); s <= std::max(h, z) && open; s += 4)
                            open = search.fits(p.x, p.y, s);
                        // The steps of 4 start at the lower end and can miss the upper one: from
                        // 101 to 110 they probe 101, 105 and 109. The hang height is therefore
                        // probed again by itself.
                        if (!open || !search.fits(p.x, p.y, h)) continue;
                        LedgeClimb climb;
                        WorldPoint hang_point;
                        if (hang_climb_from(search, at_height(p, h), d, n, top, places, climb, hang_point)) {
                            // The climb found is not handed on; it only proves that the avatar can
                            // get up from this hang, so that he is not left hanging below a ledge
                            // he cannot mount.
                            out = LedgeCatch{hang_point, d, marker_at(search, p, d, top)};
                            return true;
                        }
                        if (search.spent()) return false;
                    }
                }
            }
        }
    }
    return false;
}

}  // namespace vr
