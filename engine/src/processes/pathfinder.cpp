/*
 * Runs a best-first search whose edges are simulated walk actions, giving the list of moves that
 * brings an actor to a point or an item. An actor and a target are set first; `begin` then fixes
 * the centre to aim at and seeds the root node, and `run_search` keeps popping the cheapest node
 * and expanding it until a goal is popped. `nodes` holds each node made, linked to its parent by
 * index, `open` is a binary heap of such indices, and `visited` holds the points that keep near
 * duplicates out. All progress lies in these members, so a search can stop between expansions and
 * go on in a later call.
 */
#include "processes/pathfinder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "world/actor.h"
#include "world/containment.h"
#include "world/frozen_scans.h"

namespace vr {

namespace {

constexpr std::uint32_t walk_action = 0;
constexpr std::uint32_t combat_walk_action = 8;
constexpr std::uint32_t attack_action = 7;
constexpr std::uint32_t first_step_flag = 0x0400;
constexpr double goal_radius_sq = 48.0 * 48.0;
constexpr std::int32_t item_reach = 33;
constexpr double long_move = 20.0;
constexpr double probe_along = 10.0;
// Charged for each eighth of a turn between two moves, so a full reversal costs 4 * 64 = 256 in g.
constexpr double turn_cost = 64.0;
constexpr double no_best = 1e18;
// The items frozen for a search call lie round the start and the target, this far beyond both, and
// no further than `freeze_limit` from the start; walks past that read the items themselves.
constexpr std::int32_t freeze_margin = 512;
constexpr std::int32_t freeze_limit = 2048;

}  // namespace

// The shorter side is walked diagonally and the rest straight: (30, -10) gives 10 * 1.414 + 20,
// about 34.1. Widening to double before `abs` keeps the lowest 32-bit value from overflowing.
double octile_distance(std::int32_t ax, std::int32_t ay) {
    const double x = std::abs(static_cast<double>(ax));
    const double y = std::abs(static_cast<double>(ay));
    return std::min(x, y) * 1.41421356 + std::abs(x - y);
}

// With neither a given state nor a living object behind the id, `start` keeps what it held. The
// hazard test at the end reads `actor` and `start`, so both must be set before it.
void Pathfinder::set_actor(std::uint16_t id, const AnimState* from) {
    actor = id;
    const Actor* a = actor_of(collision.objects(), id);
    if (from) {
        start = *from;
    } else if (a) {
        start = AnimState{a->x,
                          a->y,
                          a->z,
                          static_cast<std::uint8_t>(a->direction & 7),
                          a->last_anim,
                          a->dir_at_load,
                          static_cast<std::uint8_t>((a->actor_flags & first_step_flag) ? 1 : 0),
                          static_cast<std::uint8_t>((a->flags & item_flag::flipped) ? 1 : 0),
                          static_cast<std::uint8_t>((a->actor_flags & actor_flag::in_combat) ? 1 : 0)};
    }
    const Footprint fp = collision.item_footprint(id);
    foot_x = fp.x;
    foot_y = fp.y;
    foot_z = fp.z;
    avoid_hazards = a && (a->ext_flags & item_ext_flag::party_member) && !hazard(start.x, start.y, start.z);
}

void Pathfinder::set_hazard_check(bool check) {
    // Reads `start`, so it belongs after `set_actor`.
    if (check) avoid_hazards = !hazard(start.x, start.y, start.z);
}

void Pathfinder::set_target_point(std::int32_t x, std::int32_t y, std::int32_t z) {
    target_x = x;
    target_y = y;
    target_z = z;
    // An item id of 0 is what makes `is_goal` and `begin` use the point.
    target_item = 0;
    hit_mode = false;
}

void Pathfinder::set_target_item(std::uint16_t item, bool hit) {
    target_item = collision.objects().find(item) ? root_holder(collision.objects(), item) : 0;
    hit_mode = hit;
}

bool Pathfinder::hazard(std::int32_t x, std::int32_t y, std::int32_t z) const {
    return collision.standing_hazard(actor, x, y, z);
}

// A position is the high corner of a footprint, so half the footprint is taken off to measure from
// the walker's middle: at x 100 with a footprint of 32 and a centre at 200, the x part is 200 -
// 100 + 16 = 116. Height does not count.
double Pathfinder::heuristic(const AnimState& s) const {
    return octile_distance(centre_x - s.x + foot_x / 2, centre_y - s.y + foot_y / 2);
}

bool Pathfinder::near_visited(std::int32_t x, std::int32_t y, std::int32_t z) const {
    return visited.near(x, y, z);
}

bool Pathfinder::is_goal(const AnimState& s) {
    if (target_item == 0) {
        const double dx = s.x - target_x, dy = s.y - target_y, dz = s.z - target_z;
        return dx * dx + dy * dy + dz * dz < goal_radius_sq;
    }
    const std::optional<WorldPoint> at = collision.item_position(target_item);
    // An item without a position can't be reached, so no state counts as a goal.
    if (!at) return false;
    const Footprint item_fp = collision.item_footprint(target_item);
    // Plays a whole attack from this state, facing from the walker's middle to the item's. The
    // first thing hit decides: something else standing in between makes the state no goal, even
    // when the target is close.
    if (hit_mode) {
        const std::int32_t dir = direction_of(at->x - item_fp.x / 2 - (s.x - foot_x / 2),
                                              at->y - item_fp.y / 2 - (s.y - foot_y / 2));
        AnimTracker tracker(collision, party);
        if (!tracker.init(actor, attack_action, static_cast<std::uint32_t>(dir & 7), &s, 0)) return false;
        while (tracker.step())
            if (tracker.hit_target != 0) return tracker.hit_target == target_item;
        return false;
    }
    // The gap between the two boxes along one axis, 0 where they overlap. An item at x 200 with a
    // footprint of 32 covers 168 to 200, so a walker at x 140 has a gap of 28 and is in reach on
    // that axis.
    const std::int32_t gap_x = std::max({0, at->x - item_fp.x - s.x, s.x - foot_x - at->x});
    const std::int32_t gap_y = std::max({0, at->y - item_fp.y - s.y, s.y - foot_y - at->y});
    return gap_x < item_reach && gap_y < item_reach;
}

void Pathfinder::begin() {
    visited.clear();
    nodes.clear();
    open.clear();
    // The most a search can make: the start and eight walks from each node it expands. Kept across
    // searches, so that a later, longer one does not grow them.
    constexpr std::size_t most_nodes = 1 + 8 * static_cast<std::size_t>(max_expansions);
    nodes.reserve(most_nodes);
    open.reserve(most_nodes);
    visited.reserve(most_nodes);
    expanded_count = 0;
    search_state = searching;
    // The centre is taken once, so the estimates in the heap stay comparable across slices;
    // `is_goal` asks for the item's position anew each time.
    if (target_item != 0) {
        const WorldPoint at = collision.item_position(target_item).value_or(WorldPoint{});
        const Footprint fp = collision.item_footprint(target_item);
        centre_x = at.x - fp.x / 2;
        centre_y = at.y - fp.y / 2;
        centre_z = at.z;
    } else {
        centre_x = target_x;
        centre_y = target_y;
        centre_z = target_z;
    }
    Node first;
    first.state = start;
    // The root's g is 0. Its f is 0 too when it stands right on the centre, which is why
    // `run_search` doesn't take index 0 for a goal by its f.
    first.f = 3 * heuristic(start);
    nodes.push_back(first);
    heap_push(0);
    visited.add(start.x, start.y, start.z);
}

// Never destroyed, so that a search ending after the program's statics still has somewhere to leave
// its lists.
std::vector<Pathfinder::Lists>& Pathfinder::spare_lists() {
    static auto* spare = [] {
        auto* lists = new std::vector<Lists>();
        // The capacity reserved here is also the limit the destructor keeps to, so handing lists
        // back never makes this vector grow.
        lists->reserve(16);
        return lists;
    }();
    return *spare;
}

Pathfinder::Pathfinder(Collision& collision, const std::unique_ptr<PartyHooks>& party)
    : collision(collision), party(party) {
    std::vector<Lists>& spare = spare_lists();
    if (spare.empty()) return;
    // The lists still hold the old search's entries; `begin` clears them and keeps their storage.
    visited = std::move(spare.back().visited);
    nodes = std::move(spare.back().nodes);
    open = std::move(spare.back().open);
    spare.pop_back();
}

Pathfinder::~Pathfinder() {
    // A few serve: the searches alive at once are the characters planning in one frame.
    std::vector<Lists>& spare = spare_lists();
    // Lists without storage, as when `begin` was never called, are not worth a place.
    if (spare.size() < spare.capacity() && nodes.capacity() > 0)
        spare.push_back(Lists{std::move(visited), std::move(nodes), std::move(open)});
}

bool Pathfinder::find(std::vector<PathMove>& out) {
    begin();
    // Without a budget or a deadline the search can't return undecided, so anything but found is a
    // failure.
    return search(-1, out) == found;
}

int Pathfinder::search(std::int32_t budget, std::vector<PathMove>& out) {
    return run_search(budget, nullptr, out);
}

int Pathfinder::search_until(std::chrono::steady_clock::time_point deadline, std::vector<PathMove>& out) {
    return run_search(-1, &deadline, out);
}

int Pathfinder::run_search(std::int32_t budget, const std::chrono::steady_clock::time_point* deadline,
                           std::vector<PathMove>& out) {
    out.clear();
    // A decided search repeats its state with `out` already emptied, so the plan must be taken
    // from the call that first returns found.
    if (search_state != searching) return search_state;
    // Nothing moves while a call runs, so every walk it tries reads one frozen copy of the items.
    const auto span = [](std::int32_t from, std::int32_t to, std::int32_t& lo, std::int32_t& hi) {
        // From 1000 to 5000, the low end is max(488, -1048) = 488 and the high end is min(5512,
        // 3048) = 3048: the margin sets one side and the limit the other.
        lo = std::max(std::min(from, to) - freeze_margin, from - freeze_limit);
        hi = std::min(std::max(from, to) + freeze_margin, from + freeze_limit);
    };
    std::int32_t xlo = 0, xhi = 0, ylo = 0, yhi = 0;
    span(start.x, centre_x, xlo, xhi);
    span(start.y, centre_y, ylo, yhi);
    // Named so that it lives until the call returns; a temporary would be gone before the first
    // walk.
    const FrozenScans frozen(collision, actor, chunk_window(xlo, xhi, ylo, yhi));
    // Asked on each call, since the actor may have gone between two slices.
    if (!actor_of(collision.objects(), actor)) return search_state = failed;
    // An actor already at its goal gets an empty plan, tested only before the first expansion.
    if (nodes.size() == 1 && expanded_count == 0 && is_goal(start)) return search_state = found;
    if (open.empty()) return search_state = failed;
    for (;;) {
        const std::int32_t index = heap_pop();
        // Goals are pushed with f 0, the lowest value there is, so they surface ahead of nodes
        // with a positive f.
        if (index != 0 && nodes[static_cast<std::size_t>(index)].f == 0) {
            // The parents lead from the goal back to the root, which has no move of its own; hence
            // the stop at 0 and the reversal.
            for (std::int32_t i = index; i > 0; i = nodes[static_cast<std::size_t>(i)].parent)
                out.push_back(nodes[static_cast<std::size_t>(i)].move);
            std::reverse(out.begin(), out.end());
            return search_state = found;
        }
        // The 200th expansion still runs; popping a node for the 201st ends the search.
        if (++expanded_count > max_expansions) {
            open.clear();
            return search_state = failed;
        }
        if (!expand(index)) return search_state = failed;
        // A budget of 3 counts 3, 2, 1 and returns after its third expansion. Values below 1 match
        // neither test and so set no limit.
        if (budget == 1) return searching;
        if (budget > 1) --budget;
        if (deadline && std::chrono::steady_clock::now() >= *deadline) return searching;
        if (open.empty()) return search_state = failed;
    }
}

bool Pathfinder::expand(std::int32_t index) {
    // Copied: pushing nodes may move the list.
    const AnimState from = nodes[static_cast<std::size_t>(index)].state;
    const std::uint32_t action = from.in_combat ? combat_walk_action : walk_action;
    AnimTracker tracker(collision, party);
    for (std::uint32_t d = 0; d < 8; ++d) {
        if (!tracker.init(actor, action, d, &from, 0)) return false;
        const AnimDelta total = tracker.total_delta();
        // A cheap rejection before any simulation: if the undisturbed walk would end near a
        // visited point, the direction is dropped.
        if (near_visited(from.x + total.x, from.y + total.y, from.z + total.z)) continue;
        const double length =
            std::sqrt(static_cast<double>(total.x) * total.x + static_cast<double>(total.y) * total.y);
        // A long walk is also dropped when a point 10 units along it is near a visited one. A
        // delta of (30, 40) has length 50, so the probe lies at (+6, +8).
        if (length > long_move) {
            const auto px = from.x + static_cast<std::int32_t>(probe_along * total.x / length);
            const auto py = from.y + static_cast<std::int32_t>(probe_along * total.y / length);
            if (near_visited(px, py, from.z)) continue;
        }

        bool bad = false;
        std::uint32_t frames = 0;
        double best = no_best;
        std::uint32_t best_frames = 0;
        AnimState best_state;
        for (;;) {
            if (!tracker.step()) {
                // The loop below looks for hazards on even frames only, so the resting place needs
                // its own test.
                bad = avoid_hazards && hazard(tracker.x, tracker.y, tracker.z);
                break;
            }
            ++frames;
            if ((tracker.blocked && !tracker.action_flag_8()) || tracker.falling) {
                bad = true;
                break;
            }
            if (avoid_hazards && frames % 2 == 0 && hazard(tracker.x, tracker.y, tracker.z)) {
                bad = true;
                break;
            }
            const double cx = tracker.x - foot_x / 2 - centre_x;
            const double cy = tracker.y - foot_y / 2 - centre_y;
            const double d2 = cx * cx + cy * cy;
            // Remembers the frame that came closest to the target's centre, the earliest one on a
            // tie, so that the walk can be cut short there.
            if (d2 < best) {
                best = d2;
                best_frames = frames;
                tracker.snapshot(best_state);
            }
        }
        if (bad) {
            // The place where a walk went wrong is marked, so that later walks ending near it are
            // dropped early.
            visited.add(tracker.x, tracker.y, tracker.z);
        } else {
            AnimState end;
            tracker.snapshot(end);
            if (near_visited(end.x, end.y, end.z))
                visited.add(end.x, end.y, end.z);
            else
                push_node(end, index, action, d, 0);
        }
        // Besides its end, a walk can yield a node for its closest frame: if that was frame 5 of
        // 9, the move is stored with `frames` 5. A walk that went bad can still be useful up to
        // that frame. The `near_visited` test comes after the end was added, so a closest point
        // beside the end gives no second node.
        if (best_frames >= 2 && (best_frames < frames || (bad && target_item != 0)) &&
            !near_visited(best_state.x, best_state.y, best_state.z) &&
            !(avoid_hazards && hazard(best_state.x, best_state.y, best_state.z)))
            push_node(best_state, index, action, d, best_frames);
    }
    return true;
}

void Pathfinder::push_node(const AnimState& s, std::int32_t parent, std::uint32_t action,
                           std::uint32_t direction, std::uint32_t frames) {
    // The reference is good only until `nodes.push_back` below, which may move the list.
    const Node& p = nodes[static_cast<std::size_t>(parent)];
    const double dx = s.x - p.state.x, dy = s.y - p.state.y, dz = s.z - p.state.z;
    double turn = 0;
    // The root has no move to turn from, so the first move of a plan may face any way at no cost.
    if (parent != 0) {
        const std::int32_t t =
            std::abs(static_cast<std::int32_t>(direction) - static_cast<std::int32_t>(p.move.direction)) % 8;
        // Takes the shorter way round the compass: from direction 7 to 1, t is 6 and min(6, 2) = 2
        // eighths cost 128.
        turn = turn_cost * std::min(t, 8 - t);
    }
    Node n;
    n.state = s;
    n.g = p.g + std::sqrt(dx * dx + dy * dy + dz * dz) + turn;
    // The estimate weighs one and a half times as much as the cost so far. This pulls the search
    // towards the target and expands fewer nodes, at the price that the plan need not be the
    // shortest.
    n.f = is_goal(s) ? 0 : 2 * n.g + 3 * heuristic(s);
    n.parent = parent;
    n.move = PathMove{action, direction, frames};
    n.depth = p.depth + 1;
    nodes.push_back(n);
    heap_push(static_cast<std::int32_t>(nodes.size() - 1));
    visited.add(s.x, s.y, s.z);
}

// `nodes` must already hold the index, because the sift compares f values through it.
void Pathfinder::heap_push(std::int32_t index) {
    open.push_back(index);
    std::size_t i = open.size() - 1;
    while (i > 0) {
        const std::size_t up = (i - 1) / 2;
        if (!(nodes[static_cast<std::size_t>(open[up])].f > nodes[static_cast<std::size_t>(open[i])].f))
            break;
        std::swap(open[up], open[i]);
        i = up;
    }
}

// The hole left at the root sinks to a leaf along the smaller children, and the last entry fills it.
std::int32_t Pathfinder::heap_pop() {
    auto f = [&](std::size_t i) { return nodes[static_cast<std::size_t>(open[i])].f; };
    // The heap must not be empty; `run_search` checks `open` before each pop.
    const std::int32_t top = open.front();
    const std::size_t last = open.size() - 1;
    std::size_t hole = 0;
    for (;;) {
        const std::size_t a = 2 * hole + 1;
        const std::size_t b = a + 1;
        // The last entry is left out of the descent, as it is the one that will fill the hole.
        if (a >= last) break;
        const std::size_t child = (b < last && f(b) <= f(a)) ? b : a;
        open[hole] = open[child];
        hole = child;
    }
    // Equal only when the heap held a single entry, and then there is nothing to move.
    if (hole != last) {
        open[hole] = open[last];
        // The entry put into the hole comes from another branch and may be cheaper than the
        // parents there, so it has to rise again.
        while (hole > 0) {
            const std::size_t up = (hole - 1) / 2;
            if (!(f(up) > f(hole))) break;
            std::swap(open[up], open[hole]);
            hole = up;
        }
    }
    open.pop_back();
    return top;
}

}  // namespace vr
