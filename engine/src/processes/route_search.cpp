/*
 * Searches a map for a walking route from a start to a goal, one slice of work at a time. Nodes
 * are pairs of grid cell and standing height, expanded in weighted best-first order; waypoints
 * become links that jump from a trigger to a landing place. The calls build on each other: start
 * stores the request, seed fixes the goal height, links, weight and first nodes, expand runs until
 * it returns true, and finish turns the parent chain into points. begin_refine and refine may then
 * replace the first stretch with positions replayed from real animation moves. Node indexes, links
 * and goal boxes belong to one search.
 */
#include "processes/route_search.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gamedata/game_data.h"
#include "processes/pathfinder.h"
#include "world/actor.h"

namespace vr {

namespace {

constexpr std::int32_t cell = WalkGrid::cell_size;
constexpr std::int32_t last_cell = WalkGrid::cells_per_side - 1;
constexpr std::int32_t goal_reach_sq = 3136;  // 56 units
constexpr std::int32_t goal_height_reach = 16;
// Measured from the requested goal_z, while goal_height_reach is measured from goal_height, the
// walkable level that seed picks near it.
constexpr std::int32_t near_height_reach = 64;
constexpr std::int32_t trigger_band = 48;
constexpr std::int32_t max_rise = 72;
constexpr std::int32_t max_fall = 64;
// Splits height changes into three kinds in expand: up to 16 either way is a plain step or stairs,
// more than 16 up is a climb, more than 16 down is a drop.
constexpr std::int32_t small_step = 16;
constexpr std::int32_t probe_step = 16;
constexpr float door_cost = 48;
constexpr float link_cost = 64;
constexpr std::int32_t landing_reach = 24;
constexpr std::int32_t takeoff_moves = 12;
constexpr std::int32_t takeoff_step = 4;
constexpr std::uint32_t first_jump_action = 19;
constexpr std::uint32_t stand_action = 2;
constexpr std::uint32_t first_step_flag = 0x0400;
constexpr std::int32_t refine_reach = 192;
constexpr std::int32_t refine_split = 225;
constexpr std::int32_t close_best_sq = 12544;  // 112 units
constexpr std::int32_t close_best_height = 40;

// One move to a neighbouring cell. Length is in world units: 32 along an axis, and 32 times the
// root of 2, about 45.25, on a diagonal.
struct Step {
    std::int32_t dx, dy;
    float length;
};
constexpr Step steps[8] = {{1, 0, 32.f},   {0, 1, 32.f},    {-1, 0, 32.f},    {0, -1, 32.f},
                           {1, 1, 45.25f}, {-1, 1, 45.25f}, {-1, -1, 45.25f}, {1, -1, 45.25f}};

// Touching ranges do not overlap: 0 to 32 against 32 to 64 gives false, so boxes standing side by
// side do not block each other.
bool overlap(std::int32_t lo1, std::int32_t hi1, std::int32_t lo2, std::int32_t hi2) {
    return lo1 < hi2 && lo2 < hi1;
}

float distance(float ax, float ay, float bx, float by) {
    return std::sqrt((ax - bx) * (ax - bx) + (ay - by) * (ay - by));
}

// Drops the fraction, so a leg of 32 by 32 counts as 45.
std::int32_t truncated_distance(const RoutePoint& a, const RoutePoint& b) {
    return static_cast<std::int32_t>(
        std::hypot(static_cast<double>(a.x - b.x), static_cast<double>(a.y - b.y)));
}

std::int32_t sign(std::int32_t v) {
    return (v > 0) - (v < 0);
}

std::int32_t centre(std::int32_t c) {
    return cell * c + 16;
}

}  // namespace

RouteSearch::RouteSearch(Collision& collision, const std::unique_ptr<PartyHooks>& party)
    : collision(collision), party(party), grid(collision) {}

// Defined here because deleting the refiner needs the complete Pathfinder type, which this file
// includes.
RouteSearch::~RouteSearch() = default;

// Only records the request and empties the state of the last search; the grid is first read in
// seed. The waypoints are left as they are, and seed builds the links from them.
void RouteSearch::start(std::uint32_t search_map, std::int32_t x, std::int32_t y, std::int32_t z,
                        std::int32_t gx, std::int32_t gy, std::int32_t gz) {
    outcome = RouteResult{};
    outcome.map = search_map;
    outcome.x = gx;
    outcome.y = gy;
    outcome.z = gz;
    map = search_map;
    goal_x = gx;
    goal_y = gy;
    goal_z = gz;
    // Provisional: seed replaces it with the best walkable level around the goal, if there is one.
    goal_height = gz;
    start_x = x;
    start_y = y;
    start_z = z;
    nodes.clear();
    nodes.reserve(reserved_nodes);
    heap.clear();
    heap.reserve(reserved_heap);
    best_node = -1;
    // Larger than a real estimate, so the first node expanded becomes the best one so far.
    best_value = 1e30f;
    goal_node = near_node = -1;
    near_count = 0;
    expanded = 0;
    time_ms = 0;
    slices = 0;
    refiner.reset();
    links.clear();
    goal_boxes.clear();
    weight = 1.3f;
    // Cached grid pages outlive a search on the same map. Raising the stamp makes every cell's
    // node list stale without touching the pages; without it, relax would follow indexes into the
    // node list of the previous search.
    if (grid.map != search_map) grid.reset(search_map);
    ++grid.stamp;
    const Footprint fp = collision.item_footprint(avatar_id);
    grid.foot_x = fp.x;
    grid.foot_y = fp.y;
    grid.foot_z = fp.z;
    phase = seeding;
}

// Estimates the remaining cost as the straight distance plus a quarter of the height difference,
// or less if a link helps. With the goal 300 away and 40 higher the direct value is 310; a link
// 100 away with radius 64 and cost 80 gives 36 + 80 = 116, which wins. Link costs already contain
// the way from the landing to the goal.
float RouteSearch::heuristic(std::int32_t cx, std::int32_t cy, std::int32_t z) const {
    const float mx = static_cast<float>(centre(cx)), my = static_cast<float>(centre(cy));
    float h = 0.25f * static_cast<float>(std::abs(z - goal_height)) +
              distance(mx, my, static_cast<float>(goal_x), static_cast<float>(goal_y));
    for (const RouteLink& l : links)
        h = std::min(
            h, std::max(0.f, distance(mx, my, static_cast<float>(l.from_x), static_cast<float>(l.from_y)) -
                                 l.radius) +
                   l.cost);
    return h;
}

// Takes the centre of the Avatar's box, while world boxes are anchored at their high corner. With
// a foot_x of 32 and px of 112, ex is 128 and the box spans 96 to 128.
bool RouteSearch::avatar_box_meets(const WalkBox& b, std::int32_t px, std::int32_t py) const {
    const std::int32_t ex = px + grid.foot_x / 2, ey = py + grid.foot_y / 2;
    return overlap(ex - grid.foot_x, ex, b.x - b.size_x, b.x) &&
           overlap(ey - grid.foot_y, ey, b.y - b.size_y, b.y);
}

// Tests the Avatar's whole box with its feet at height k. A door is remembered but the scan goes
// on, because a solid box found later must still win over it.
RouteSearch::Way RouteSearch::probe(std::int32_t px, std::int32_t py, std::int32_t k) {
    const std::int32_t ex = px + grid.foot_x / 2, ey = py + grid.foot_y / 2;
    Way way = Way::free;
    for (const WalkBox* b : grid.query(ex - grid.foot_x, ey - grid.foot_y, ex, ey)) {
        if (b->trigger || !(b->flags & walk_flag::blocks) || !avatar_box_meets(*b, px, py)) continue;
        // A box whose top is exactly k does not count, so the floor being stood on is no obstacle.
        if (!(k < b->z + b->height && b->z < k + grid.foot_z)) continue;
        if (!b->door) return Way::blocked;
        way = Way::door;
    }
    return way;
}

// True when the Avatar's box at this spot touches one of the trigger boxes that seed found around
// the goal. At z = 100 the box must have its own z from 52 up to 147.
bool RouteSearch::meets_goal_box(std::int32_t px, std::int32_t py, std::int32_t z) const {
    return std::any_of(goal_boxes.begin(), goal_boxes.end(), [&](const WalkBox& b) {
        return avatar_box_meets(b, px, py) && b.z >= z - trigger_band && b.z < z + trigger_band;
    });
}

// Returns the first matching link in list order. The pointer leads into links, so it is valid only
// until build_links runs again.
const RouteLink* RouteSearch::link_at(std::int32_t px, std::int32_t py, std::int32_t z) const {
    for (const RouteLink& l : links)
        if (avatar_box_meets(l.trigger, px, py) && l.trigger.z >= z - trigger_band &&
            l.trigger.z < z + trigger_band)
            return &l;
    return nullptr;
}

// Turns each waypoint into a trigger box, a landing point and an estimated cost to the goal. It
// needs the final goal_height and the footprint, so seed calls it after choosing the height.
void RouteSearch::build_links() {
    links.clear();
    for (const RouteWaypoint& w : waypoints) {
        std::int32_t rx = w.range_x, ry = w.range_y;
        // A negative range means it has to be read from the item at the waypoint's start. If no
        // item within 1 unit on each axis fits, the range stays 1 by 1.
        if (rx < 0 || ry < 0) {
            rx = ry = 1;
            const std::int32_t kx =
                std::clamp(w.from_x / CurrentMap::chunk_size, 0, CurrentMap::chunks_per_side - 1);
            const std::int32_t ky =
                std::clamp(w.from_y / CurrentMap::chunk_size, 0, CurrentMap::chunks_per_side - 1);
            const std::size_t chunk = static_cast<std::size_t>(ky * CurrentMap::chunks_per_side + kx);
            if (chunk < collision.map().chunks.size())
                for (std::uint16_t id : collision.map().chunks[chunk]) {
                    const Item* item = collision.objects().find(id);
                    if (!item || std::abs(item->x - w.from_x) > 1 || std::abs(item->y - w.from_y) > 1 ||
                        std::abs(item->z - w.from_z) > 1)
                        continue;
                    const std::uint8_t family = collision.game_data().type_flags.lookup(item->shape).family();
                    if (family != 4 && family != 8) continue;
                    // The range is packed into one number, x above the low four bits and y in
                    // them: 0x23 gives 2 and 3.
                    rx = item->npcnum >> 4;
                    ry = item->npcnum & 0x0F;
                    break;
                }
        }
        RouteLink l;
        // The box is centred on the waypoint: a range of 2 reaches from from_x - 65 to from_x +
        // 64, which is 129 units.
        l.trigger.x = w.from_x + 32 * rx;
        l.trigger.y = w.from_y + 32 * ry;
        l.trigger.z = w.from_z;
        l.trigger.size_x = 64 * rx + 1;
        l.trigger.size_y = 64 * ry + 1;
        l.trigger.trigger = 1;
        // Waypoints use the high-corner anchor of items; taking off half the footprint gives the
        // box centre, the same coordinates as the cell centres of nodes.
        l.to_x = w.to_x - grid.foot_x / 2;
        l.to_y = w.to_y - grid.foot_y / 2;
        l.to_z = w.to_z;
        l.from_x = w.from_x - grid.foot_x / 2;
        l.from_y = w.from_y - grid.foot_y / 2;
        // The trigger fires at its edge, not its middle, so this much is taken off the distance to
        // it. Ranges 2 and 3 give 32 * 3 + 32 = 128.
        l.radius = static_cast<float>(32 * std::max(rx, ry) + 32);
        l.cost = 0.25f * static_cast<float>(std::abs(l.to_z - goal_height)) +
                 distance(static_cast<float>(l.to_x), static_cast<float>(l.to_y), static_cast<float>(goal_x),
                          static_cast<float>(goal_y)) +
                 link_cost;
        links.push_back(l);
    }
    // Lowers each cost where leaving one link and entering another is cheaper than walking on. If
    // r lands 200 from s, with radius 96 and cost 300, r can cost 104 + 64 + 300 = 468. A useful
    // chain passes a link at most once, so as many rounds as there are links are enough for the
    // costs to settle.
    for (std::size_t round = 0; round < links.size(); ++round)
        for (RouteLink& r : links)
            for (const RouteLink& s : links)
                r.cost = std::min(
                    r.cost,
                    std::max(0.f, distance(static_cast<float>(r.to_x), static_cast<float>(r.to_y),
                                           static_cast<float>(s.from_x), static_cast<float>(s.from_y)) -
                                      s.radius) +
                        link_cost + s.cost);
}

// Prepares the search in a fixed order: the goal height feeds the links, the links feed the
// heuristic, the heuristic sets the weight, and the weight goes into every heap entry. Returns
// false with a failed outcome when no walkable level lies near the start.
bool RouteSearch::seed() {
    goal_boxes.clear();
    // Collects the triggers that contain the goal point, so that reaching any of them counts as
    // arriving and does not count as straying into a trigger.
    for (const WalkBox* b : grid.query(goal_x - 1, goal_y - 1, goal_x, goal_y))
        if (b->trigger && b->x - b->size_x < goal_x && goal_x <= b->x && b->y - b->size_y < goal_y &&
            goal_y <= b->y && std::abs(b->z - goal_z) <= trigger_band)
            goal_boxes.push_back(*b);

    goal_height = goal_z;
    const std::int32_t gx = std::clamp(goal_x / cell, 0, last_cell),
                       gy = std::clamp(goal_y / cell, 0, last_cell);
    std::int32_t best_cost = 0;
    bool have = false;
    for (std::int32_t oy = -1; oy <= 1; ++oy)
        for (std::int32_t ox = -1; ox <= 1; ++ox) {
            const CellLevels& lv = grid.levels(gx + ox, gy + oy);
            const std::int32_t ring = (ox == 0 && oy == 0) ? 0 : (ox == 0 || oy == 0) ? 4 : 8;
            for (std::uint8_t i = 0; i < lv.count; ++i) {
                const std::int32_t d = lv.levels[i].z;
                // Prefers levels at or below the goal: more than 8 above it, the difference counts
                // double. For goal_z 40, level 32 in the goal's own cell costs 8 and level 56
                // costs 32, while level 40 in a diagonal cell costs 0 + 8. On a tie the first one
                // scanned stays.
                const std::int32_t cost = (d <= goal_z + 8 ? std::abs(goal_z - d) : 2 * (d - goal_z)) + ring;
                if (!have || cost < best_cost) {
                    have = true;
                    best_cost = cost;
                    goal_height = d;
                }
            }
        }

    build_links();
    const std::int32_t sx = std::clamp(start_x / cell, 0, last_cell),
                       sy = std::clamp(start_y / cell, 0, last_cell);
    const float h0 = heuristic(sx, sy, start_z);
    // A higher weight follows the estimate more greedily, expanding fewer nodes at the price of a
    // possibly longer route. It is 1.3 up to an estimate of 1500, 1.8 at 4000, and 2.5 from 7500
    // on.
    weight = 1.3f + std::min(1.2f, std::max(0.f, (h0 - 1500.f) / 5000.f));

    // The first pass wants a level close to the start height, the second accepts ground up to 64
    // below, as for an Avatar standing over a ledge. Rings grow outwards and stop after the first
    // that yields a node, but that ring is finished, so several seeds may compete.
    for (int pass = 1; pass <= 2 && nodes.empty(); ++pass) {
        for (std::int32_t ring = 0; ring <= 3 && nodes.empty(); ++ring)
            for (std::int32_t oy = -ring; oy <= ring; ++oy)
                for (std::int32_t ox = -ring; ox <= ring; ++ox) {
                    if (std::max(std::abs(ox), std::abs(oy)) != ring) continue;
                    const CellLevels& lv = grid.levels(sx + ox, sy + oy);
                    for (std::uint8_t i = 0; i < lv.count; ++i) {
                        const std::int32_t d = lv.levels[i].z;
                        const bool accepted = pass == 1 ? std::abs(start_z - d) <= (ring == 0 ? 8 : 16)
                                                        : (start_z - d >= 0 && start_z - d <= 64);
                        if (!accepted) continue;
                        // No parent marks a seed, where route_points stops. Seeds further out
                        // start with a cost of 32 per ring, so nearer ground is favoured.
                        relax(sx + ox, sy + oy, d, 0, -1, static_cast<float>(32 * ring));
                        break;
                    }
                }
    }
    if (nodes.empty()) {
        outcome.status = RouteResult::failed;
        outcome.text = "the Avatar is not on walkable ground";
        return false;
    }
    phase = searching;
    return true;
}

// With greater as the comparison the smallest f is at the top of the heap; equal values are
// ordered by node index.
void RouteSearch::heap_push(float f, std::int32_t node) {
    heap.emplace_back(f, node);
    std::push_heap(heap.begin(), heap.end(), std::greater<>());
}

// Offers a way to a cell and height at cost g. Returns the node's index if it was created or
// became cheaper, and -1 if the offer was no better, the node is already closed or the grid has no
// page. A cell keeps a linked list with one node per height.
std::int32_t RouteSearch::relax(std::int32_t cx, std::int32_t cy, std::int32_t z, std::uint8_t flags,
                                std::int32_t parent, float g) {
    GridPage* page = grid.page(cx, cy, true);
    if (!page) return -1;
    const std::size_t s = WalkGrid::slot(cx, cy);
    if (page->stamps[s] != grid.stamp) {
        page->stamps[s] = grid.stamp;
        page->heads[s] = -1;
    }
    for (std::int32_t i = page->heads[s]; i >= 0; i = nodes[static_cast<std::size_t>(i)].next) {
        Node& n = nodes[static_cast<std::size_t>(i)];
        if (n.z != z) continue;
        // Closed nodes are not reopened, even for a cheaper way; with a weight above 1 that can
        // happen and is accepted as part of the looser route.
        if (n.closed || n.g <= g) return -1;
        n.g = g;
        n.parent = parent;
        n.flags = flags;
        // The new way may not come through a link; take_link sets the flag again after this call
        // if it does.
        n.has_via = false;
        // The older, dearer entry stays in the heap. expand recognises it by its f value and skips
        // it.
        heap_push(weight * heuristic(cx, cy, z) + g, i);
        return i;
    }
    Node n;
    n.cx = cx;
    n.cy = cy;
    n.z = static_cast<std::int16_t>(z);
    n.flags = flags;
    n.parent = parent;
    n.g = g;
    n.next = page->heads[s];
    nodes.push_back(n);
    const auto index = static_cast<std::int32_t>(nodes.size() - 1);
    page->heads[s] = index;
    heap_push(weight * heuristic(cx, cy, z) + g, index);
    return index;
}

// Creates the node at the far end of a link. The arguments describe the trigger cell, which gets
// no node of its own: it is stored in the via fields so that route_points can still show the step
// onto it.
void RouteSearch::take_link(const RouteLink& link, std::int32_t cx, std::int32_t cy, std::int32_t z,
                            std::uint8_t flags, float g, std::int32_t parent) {
    const std::int32_t dx = std::clamp(link.to_x / cell, 0, last_cell),
                       dy = std::clamp(link.to_y / cell, 0, last_cell);
    bool have = false;
    std::int32_t best = 0, bx = 0, by = 0, bz = 0;
    for (std::int32_t oy = -1; oy <= 1; ++oy)
        for (std::int32_t ox = -1; ox <= 1; ++ox) {
            const CellLevels& lv = grid.levels(dx + ox, dy + oy);
            // A neighbouring cell must fit the landing height clearly better to win: a level 20
            // off in the landing cell costs 20, an exact one beside it 16, and an exact one
            // diagonally 32.
            const std::int32_t ring = (ox == 0 && oy == 0) ? 0 : (ox == 0 || oy == 0) ? 16 : 32;
            for (std::uint8_t i = 0; i < lv.count; ++i) {
                const std::int32_t off = std::abs(lv.levels[i].z - link.to_z);
                if (off > landing_reach) continue;
                if (!have || off + ring < best) {
                    have = true;
                    best = off + ring;
                    bx = dx + ox;
                    by = dy + oy;
                    bz = lv.levels[i].z;
                }
            }
        }
    // Without a level within 24 of the landing height the link leads nowhere, and this move is
    // dropped.
    if (!have) return;
    const std::int32_t made = relax(bx, by, bz, route_flag::teleported, parent, g + link_cost);
    if (made < 0) return;
    Node& n = nodes[static_cast<std::size_t>(made)];
    n.has_via = true;
    n.via_cx = cx;
    n.via_cy = cy;
    n.via_z = static_cast<std::int16_t>(z);
    n.via_flags = flags;
}

// Decides whether the Avatar can jump up from one cell to the next by playing the jump animations.
// Where that cannot be played, with no Avatar or with an end outside the fast area, it assumes yes
// and does not store the answer.
bool RouteSearch::can_climb(std::int32_t fx, std::int32_t fy, std::int32_t fz, std::int32_t tx,
                            std::int32_t ty, std::int32_t tz) {
    const Actor* avatar = actor_of(collision.objects(), avatar_id);
    if (!avatar || !collision.map().in_fast_area(fx, fy) || !collision.map().in_fast_area(tx, ty)) return true;
    const std::int32_t dir = direction_of(tx - fx, ty - fy) & 7;
    const std::uint64_t key = (static_cast<std::uint64_t>((fy / cell) * 1024 + fx / cell) << 24) |
                              (static_cast<std::uint64_t>(dir) << 20) |
                              (static_cast<std::uint64_t>((fz + 512) % 65536) << 10) |
                              static_cast<std::uint64_t>((tz + 512) % 1024);
    // The key holds cell, direction and heights but no map, so answers from another map must go
    // before the lookup.
    if (climb_memo_map != grid.map) {
        climb_memo.clear();
        climb_memo_map = grid.map;
    }
    if (const auto known = climb_memo.find(key); known != climb_memo.end()) return known->second;

    const WorldPoint unit = direction_step(dir);
    const std::uint16_t mover_flags = collision.shape_flags(avatar_id);
    // Moves from the cell centre to the item anchor, then creeps towards the ledge in small steps
    // while the ground scan is free, so the jump starts as close to it as possible.
    std::int32_t cx = fx + grid.foot_x / 2, cy = fy + grid.foot_y / 2;
    for (std::int32_t i = 0; i < takeoff_moves; ++i) {
        const std::int32_t nx = cx + takeoff_step * unit.x, ny = cy + takeoff_step * unit.y;
        if (!collision.surface_scan(nx, ny, fz, grid.foot_x, grid.foot_y, grid.foot_z, mover_flags, avatar_id)
                 .free)
            break;
        cx = nx;
        cy = ny;
    }
    const std::int32_t h = tz - fz;
    bool passed = false;
    for (std::uint32_t i = 0; i < 8 && !passed; ++i) {
        // Jump i is tried for rises within 8 of 16 + 8i. A rise of 40 tries i = 2, 3 and 4, lowest
        // first, and stops at the first that works.
        if (std::abs(16 + 8 * static_cast<std::int32_t>(i) - h) > 8) continue;
        AnimState from;
        from.x = cx;
        from.y = cy;
        from.z = fz;
        from.direction = static_cast<std::uint8_t>(dir);
        from.last_action = stand_action;
        from.last_direction = static_cast<std::uint16_t>(dir);
        AnimTracker tracker(collision, party);
        if (!tracker.init(avatar_id, first_jump_action + i, static_cast<std::uint32_t>(dir), &from, 0))
            continue;
        // A jump that ends well but on another level, more than 8 off the wanted height, does not
        // count.
        passed = tracker.run_to_end(true) == AnimTracker::end_safe && std::abs(tracker.z - tz) <= 8;
    }
    climb_memo[key] = passed;
    return passed;
}

// Expands nodes until the deadline, then returns false to be called again. True means the search
// is over: goal reached, heap empty or a limit hit; finish reads which. At least one heap entry is
// taken per call, so even a spent budget makes progress.
bool RouteSearch::expand(RouteClock::time_point deadline) {
    bool first = true;
    while (!heap.empty()) {
        if (!first && RouteClock::now() >= deadline) return false;
        first = false;
        std::pop_heap(heap.begin(), heap.end(), std::greater<>());
        const auto [f, index] = heap.back();
        heap.pop_back();
        // A copy, since relax adds to nodes during the loop below and a reference could be left
        // dangling.
        const Node node = nodes[static_cast<std::size_t>(index)];
        const std::int32_t z = node.z;
        const float h = heuristic(node.cx, node.cy, z);
        // Skips entries left behind when relax found a cheaper way; 0.01 allows for rounding. This
        // works only while weight, links and goal height stay as they were when the entry was
        // pushed.
        if (f > weight * h + node.g + 0.01f || node.closed) continue;
        nodes[static_cast<std::size_t>(index)].closed = true;
        if (h < best_value) {
            best_value = h;
            best_node = index;
        }
        const std::int32_t mx = centre(node.cx), my = centre(node.cy);
        // Computed in 64 bits, because the square of a difference above 46340 does not fit in 32.
        const std::int64_t d2 = static_cast<std::int64_t>(mx - goal_x) * (mx - goal_x) +
                                static_cast<std::int64_t>(my - goal_y) * (my - goal_y);
        if ((d2 <= goal_reach_sq && std::abs(z - goal_height) <= goal_height_reach) ||
            meets_goal_box(mx, my, z)) {
            goal_node = index;
            return true;
        }
        // Right place, wrong height, such as the floor below the goal. It is kept as a fallback
        // while the search goes on for the proper level.
        if (d2 <= goal_reach_sq && near_node < 0 && std::abs(z - goal_z) <= near_height_reach) {
            near_node = index;
            near_count = expanded;
        }
        // The counter exceeds max_expanded only when that limit ends the search, and finish relies
        // on this to choose its text. Once a near node is known the search is also cut short:
        // found after 5000 expansions, it ends at 80000 at the latest.
        const std::int32_t n = expanded++;
        if (n >= max_expanded || (near_node >= 0 && n >= 4 * near_count + 60000)) return true;
        if (nodes.size() >= max_nodes || heap.size() >= max_heap) return true;

        const RouteLink* current = link_at(mx, my, z);
        for (const Step& st : steps) {
            const std::int32_t ncx = node.cx + st.dx, ncy = node.cy + st.dy;
            if (ncx < 0 || ncy < 0 || ncx > last_cell || ncy > last_cell) continue;
            // A copy, so that the grid lookups made by take_link inside the loop cannot change the
            // levels being walked through.
            const CellLevels levels = grid.levels(ncx, ncy);
            const std::int32_t nx = centre(ncx), ny = centre(ncy);
            for (std::uint8_t li = 0; li < levels.count; ++li) {
                const std::int32_t m = levels.levels[li].z;
                const std::int64_t nd2 = static_cast<std::int64_t>(nx - goal_x) * (nx - goal_x) +
                                         static_cast<std::int64_t>(ny - goal_y) * (ny - goal_y);
                const bool at_goal = nd2 <= goal_reach_sq && std::abs(m - goal_height) <= goal_height_reach;
                const bool in_goal_box = meets_goal_box(nx, ny, m);
                const RouteLink* link = link_at(nx, ny, m);
                // A link the current cell already touches is not taken again, and a cell that
                // counts as the goal is entered as an ordinary cell.
                if (link == current || at_goal || in_goal_box) link = nullptr;
                // Such levels are entered only through a link or as the goal, which keeps the
                // route from setting off other triggers on its way.
                if ((levels.levels[li].flags & level_flag::near_trigger) && !link && !at_goal && !in_goal_box)
                    continue;
                const std::int32_t dz = m - z;
                if (dz < -max_fall || dz > max_rise) continue;
                const std::int32_t top = std::max(z, m);
                bool door = (levels.levels[li].flags & level_flag::door) != 0;
                float cost = st.length;
                std::uint8_t flags = 0;
                bool skip = false;
                if (dz > small_step) {
                    // Checks that the body fits in the column above the current cell, every 16
                    // units and then at the top. The jump test comes after these probes because it
                    // plays whole animations.
                    for (std::int32_t k = z + probe_step; k < m && !skip; k += probe_step)
                        skip = probe(mx, my, k) == Way::blocked;
                    if (skip) continue;
                    const Way at_top = probe(mx, my, m);
                    if (at_top == Way::blocked) continue;
                    door = door || at_top == Way::door;
                    if (!can_climb(mx, my, z, nx, ny, m)) continue;
                    // Climbs are made dear on purpose: a straight one of 40 costs 40 + 256 + 32 =
                    // 328, about ten level cells, so a fair detour by stairs is preferred.
                    cost = static_cast<float>(dz) + 256.f + st.length;
                    flags = route_flag::climb;
                } else if (dz >= -small_step) {
                    if (dz != 0) {
                        cost = st.length + 0.5f * static_cast<float>(std::abs(dz));
                        flags = route_flag::stairs;
                    }
                } else {
                    // For a drop the column to test is the one above the landing: first at the old
                    // height, to step out, then downwards. A straight fall of 48 costs 24 + 24 +
                    // 32 = 80.
                    const Way ahead = probe(nx, ny, z);
                    if (ahead == Way::blocked) continue;
                    door = door || ahead == Way::door;
                    for (std::int32_t k = z - probe_step; k > m && !skip; k -= probe_step)
                        skip = probe(nx, ny, k) == Way::blocked;
                    if (skip) continue;
                    cost = 0.5f * static_cast<float>(-dz) + 24.f + st.length;
                    flags = route_flag::drop;
                }
                // Tested halfway at the higher of the two levels, to catch an obstacle between the
                // cells that neither centre touches.
                const Way middle = probe((mx + nx) / 2, (my + ny) / 2, top);
                if (middle == Way::blocked) continue;
                door = door || middle == Way::door;
                // A diagonal needs both side cells free, or the Avatar's box would cut through a
                // corner. The extra 8 in height ignores low edges there.
                if (st.dx != 0 && st.dy != 0) {
                    const Way corner_a = probe(nx, my, top + 8);
                    const Way corner_b = probe(mx, ny, top + 8);
                    if (corner_a == Way::blocked || corner_b == Way::blocked) continue;
                    door = door || corner_a == Way::door || corner_b == Way::door;
                }
                if (door) {
                    flags |= route_flag::door;
                    // Doors are passable but cost as much as one and a half straight cells, so an
                    // open way of similar length is preferred.
                    cost += door_cost;
                }
                if (link)
                    take_link(*link, ncx, ncy, m, flags, node.g + cost, index);
                else
                    relax(ncx, ncy, m, flags, index, node.g + cost);
            }
        }
    }
    return true;
}

// Picks the end node in order of preference: the goal, then the spot at another height, then the
// node with the lowest estimate if it ended within 112 units and 40 in height. The status must be
// set before route_points, which adds the goal point only to a found route.
void RouteSearch::finish() {
    std::int32_t end = -1;
    if (goal_node >= 0) {
        outcome.status = RouteResult::found;
        end = goal_node;
    } else if (near_node >= 0) {
        outcome.status = RouteResult::near;
        end = near_node;
        const std::int32_t nz = nodes[static_cast<std::size_t>(near_node)].z;
        outcome.text =
            "the spot is " + std::to_string(std::abs(goal_z - nz)) + (goal_z > nz ? " above" : " below");
    } else if (best_node >= 0) {
        const Node& b = nodes[static_cast<std::size_t>(best_node)];
        const std::int64_t dx = centre(b.cx) - goal_x, dy = centre(b.cy) - goal_y;
        if (dx * dx + dy * dy <= close_best_sq && std::abs(b.z - goal_height) <= close_best_height) {
            outcome.status = RouteResult::near;
            end = best_node;
        }
    }
    if (end < 0) {
        outcome.status = RouteResult::failed;
        outcome.points.clear();
        outcome.text =
            expanded <= max_expanded ? "blocked (a locked door, a key or a jump?)" : "too far to search";
        return;
    }
    route_points(end);
}

void RouteSearch::route_points(std::int32_t end) {
    std::vector<RoutePoint> raw;
    for (std::int32_t i = end; i >= 0; i = nodes[static_cast<std::size_t>(i)].parent) {
        const Node& n = nodes[static_cast<std::size_t>(i)];
        raw.push_back({centre(n.cx), centre(n.cy), n.z, n.flags});
        // Added after the landing because the chain is walked backwards; once reversed, the
        // trigger cell comes just before the landing.
        if ((n.flags & route_flag::teleported) && n.has_via)
            raw.push_back({centre(n.via_cx), centre(n.via_cy), n.via_z, n.via_flags});
    }
    std::reverse(raw.begin(), raw.end());
    std::vector<RoutePoint>& points = outcome.points;
    points.clear();
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const bool edge = i == 0 || i + 1 == raw.size();
        bool keep = edge;
        if (!keep) {
            const RoutePoint &p = raw[i - 1], &c = raw[i], &n = raw[i + 1];
            // Drops points in the middle of a level, straight run: five cells in a row leave only
            // the first and last. The points before and after a flagged move stay, so its start
            // and end remain visible.
            keep = c.flags || n.flags || c.z != p.z || c.z != n.z || sign(c.x - p.x) != sign(n.x - c.x) ||
                   sign(c.y - p.y) != sign(n.y - c.y);
        }
        if (keep) points.push_back(raw[i]);
    }
    // The first node is only a cell near the start, so the real start position takes its place.
    points.front() = RoutePoint{start_x, start_y, start_z, 0};
    if (outcome.status == RouteResult::found) {
        const RoutePoint& last = points.back();
        // Leads from the last cell centre to the exact goal if they are more than 4 apart, x and y
        // added, at the height of the last node.
        if (std::abs(last.x - goal_x) + std::abs(last.y - goal_y) > 4)
            points.push_back({goal_x, goal_y, last.z, route_flag::refined});
    }
}

// Sets up a fine search for the first stretch of the route, about 192 units. Returns false,
// leaving the coarse route as the result, when the Avatar is missing or in combat, or when the
// route does not begin with a walked leg.
bool RouteSearch::begin_refine() {
    const Actor* avatar = actor_of(collision.objects(), avatar_id);
    std::vector<RoutePoint>& points = outcome.points;
    if (!avatar || (avatar->actor_flags & actor_flag::in_combat) || points.size() < 2 ||
        (points[1].flags & route_flag::not_walked))
        return false;
    std::size_t a = 0;
    std::int32_t sum = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        // The stretch must end before a leg that is not walked, since walking moves cannot
        // reproduce it.
        if (points[i].flags & route_flag::not_walked) {
            a = i - 1;
            break;
        }
        sum += truncated_distance(points[i - 1], points[i]);
        a = i;
        if (sum >= refine_reach) break;
    }
    if (a < 1) return false;
    const double into = std::hypot(static_cast<double>(points[a].x - points[a - 1].x),
                                   static_cast<double>(points[a].y - points[a - 1].y));
    // Cuts a long last leg so the target lies near 192. With legs of 100 and 300 the sum is 400,
    // so the cut goes 208 back from the end, 92 into the leg. It is made only if at least 16 of
    // the leg remains before it, and not for a sum below 225.
    if (sum >= refine_split && into > 16.0 + (sum - refine_reach)) {
        const double back = (sum - refine_reach) / into;
        const RoutePoint& to = points[a];
        const RoutePoint& from = points[a - 1];
        const RoutePoint split{static_cast<std::int32_t>(to.x - (to.x - from.x) * back),
                               static_cast<std::int32_t>(to.y - (to.y - from.y) * back), to.z, 0};
        points.insert(points.begin() + static_cast<std::ptrdiff_t>(a), split);
    }
    // After an insertion this index is the cut itself, and the old end point follows it.
    refine_end = a;
    refiner = std::make_unique<Pathfinder>(collision, party);
    refiner->set_actor(avatar_id, nullptr);
    refiner->set_target_point(points[a].x + grid.foot_x / 2, points[a].y + grid.foot_y / 2, points[a].z);
    refiner->begin();
    // Kept from this moment, so that refine replays the moves from the pose the search began with,
    // even if the Avatar moves between slices.
    refine_state = AnimState{avatar->x,
                             avatar->y,
                             avatar->z,
                             static_cast<std::uint8_t>(avatar->direction & 7),
                             avatar->last_anim,
                             avatar->dir_at_load,
                             static_cast<std::uint8_t>((avatar->actor_flags & first_step_flag) ? 1 : 0),
                             static_cast<std::uint8_t>((avatar->flags & item_flag::flipped) ? 1 : 0),
                             0};
    phase = refining;
    return true;
}

// Leaves the coarse points in place; a later refine then returns true at once.
void RouteSearch::drop_refinement() {
    refiner.reset();
}

// Returns false only while the fine search needs more time. If it finds no path, or
// keep_refinement refuses the path, the coarse route stays unchanged.
bool RouteSearch::refine(RouteClock::time_point deadline) {
    if (!refiner) return true;
    std::vector<PathMove> moves;
    const int r = refiner->search_until(deadline, moves);
    if (r == Pathfinder::searching) return false;
    refiner.reset();
    if (r != Pathfinder::found) return true;

    const std::int32_t hx = grid.foot_x / 2, hy = grid.foot_y / 2;
    std::vector<RoutePoint> fine{
        {refine_state.x - hx, refine_state.y - hy, refine_state.z, route_flag::refined}};
    AnimState state = refine_state;
    for (const PathMove& m : moves) {
        // Moves hold actions, directions and frame counts but no positions, so each is played to
        // its end and its final state starts the next.
        AnimTracker tracker(collision, party);
        if (!tracker.init(avatar_id, m.action, m.direction, &state, m.frames)) break;
        while (tracker.step()) {
        }
        tracker.snapshot(state);
        const RoutePoint p{
            tracker.x - hx, tracker.y - hy, tracker.z,
            static_cast<std::uint8_t>(route_flag::refined |
                                      (std::abs(tracker.z - fine.back().z) >= 8 ? route_flag::stairs : 0))};
        fine.push_back(p);
    }
    if (!keep_refinement(fine, refine_end + 1)) return true;
    std::vector<RoutePoint>& points = outcome.points;
    // Only the coarse points after refine_end are appended; the fine path's own last point stands
    // in for the one at refine_end.
    fine.insert(fine.end(), points.begin() + static_cast<std::ptrdiff_t>(refine_end + 1), points.end());
    points = std::move(fine);
    return true;
}

// Accepts the fine path only if no point touches a damaging box or comes near a trigger that is
// not the goal. The coarse search kept to cell centres, so the finer positions have to be checked
// again.
bool RouteSearch::keep_refinement(const std::vector<RoutePoint>& fine, std::size_t coarse_after) {
    const bool landing_next =
        coarse_after < outcome.points.size() && (outcome.points[coarse_after].flags & route_flag::teleported);
    // Widens the footprint by 8 on each side, so passing close to a trigger counts as well as
    // touching it.
    auto trigger_near = [&](const RoutePoint& p) {
        const std::int32_t ex = p.x + grid.foot_x / 2, ey = p.y + grid.foot_y / 2;
        for (const WalkBox* b : grid.query(ex - grid.foot_x - 8, ey - grid.foot_y - 8, ex + 8, ey + 8))
            if (b->trigger && overlap(ex - grid.foot_x - 8, ex + 8, b->x - b->size_x, b->x) &&
                overlap(ey - grid.foot_y - 8, ey + 8, b->y - b->size_y, b->y) && b->z - trigger_band < p.z &&
                p.z <= b->z + trigger_band)
                return true;
        return false;
    };
    const bool trigger_at_start = trigger_near(fine.front());
    for (std::size_t i = 0; i < fine.size(); ++i) {
        const RoutePoint& p = fine[i];
        const std::int32_t ex = p.x + grid.foot_x / 2, ey = p.y + grid.foot_y / 2;
        for (const WalkBox* b : grid.query(ex - grid.foot_x, ey - grid.foot_y, ex, ey))
            if (!b->trigger && (b->flags & walk_flag::damaging) && avatar_box_meets(*b, p.x, p.y) &&
                b->z + b->height + 8 >= p.z && b->z < p.z + grid.foot_z)
                return false;
        // Triggers are ignored if the path begins beside one, as it could not avoid it, and for
        // the last three points when a teleport follows, because the path has to step onto that
        // trigger.
        if (i == 0 || trigger_at_start || (landing_next && i + 3 >= fine.size())) continue;
        if (!trigger_near(p)) continue;
        // Uses the centre of the point's cell, as expand did when it tested the goal boxes, so
        // both agree on which cells belong to the goal.
        const std::int32_t ccx = centre(p.x / cell), ccy = centre(p.y / cell);
        const bool goal_there = std::any_of(goal_boxes.begin(), goal_boxes.end(), [&](const WalkBox& b) {
            return avatar_box_meets(b, ccx, ccy) && b.z - trigger_band < p.z && p.z <= b.z + trigger_band;
        });
        if (!goal_there) return false;
    }
    return true;
}

}  // namespace vr
