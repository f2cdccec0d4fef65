/*
 * Keeps a published route to a goal that may move, and spreads each search over several update
 * calls. set_goal and set_waypoints restart the search when their input has changed enough; update
 * takes a time budget, decides whether a new search is due and carries the running one through
 * seeding, searching and refining; publish then replaces the result. Until that happens the former
 * route stays in place, so nearest_point and describe keep answering from it.
 */
#include "processes/route_planner.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gamedata/log_line.h"
#include "world/actor.h"
#include "world/world_talk.h"

namespace vr {

namespace {

constexpr std::int32_t goal_drift_xy = 32;
constexpr std::int32_t goal_drift_z = 16;
constexpr std::int32_t strayed = 64;
constexpr std::int32_t worth_refreshing = 49;

double length_2d(double ax, double ay, double bx, double by) {
    return std::hypot(ax - bx, ay - by);
}

// A failed search also reads "none" in the log.
const char* status_word(std::int32_t status) {
    if (status == RouteResult::found) return "found";
    if (status == RouteResult::near) return "near";
    return "none";
}

}  // namespace

RoutePlanner::RoutePlanner(Collision& collision, const std::unique_ptr<PartyHooks>& party, WorldTalk& talk)
    : collision(collision), talk(talk), search(std::make_unique<RouteSearch>(collision, party)) {}

RoutePlanner::~RoutePlanner() = default;

void RoutePlanner::set_goal(std::uint32_t map, std::int32_t x, std::int32_t y, std::int32_t z) {
    // A goal within 32 of the last one on both axes is followed without a new search, unless its
    // height moved by more than 16.
    if (goal_set && map == goal_map && std::abs(x - goal_x) <= goal_drift_xy &&
        std::abs(y - goal_y) <= goal_drift_xy) {
        const bool moved_up_or_down = std::abs(z - goal_z) > goal_drift_z;
        goal_x = x;
        goal_y = y;
        goal_z = z;
        if (moved_up_or_down) restart();
        return;
    }
    goal_set = true;
    goal_map = map;
    goal_x = x;
    goal_y = y;
    goal_z = z;
    restart();
}

void RoutePlanner::set_waypoints(std::uint32_t map, const std::vector<RouteWaypoint>& list) {
    if (map == waypoint_map && list == waypoints) return;
    waypoint_map = map;
    waypoints = list;
    if (goal_set) restart();
}

void RoutePlanner::restart() {
    const Actor* avatar = actor_of(collision.objects(), avatar_id);
    if (!avatar || !goal_set) return;
    frames_since_start = 0;
    const Footprint fp = collision.item_footprint(avatar_id);
    // Waypoints belong to one map; on another the search gets an empty list.
    search->waypoints = waypoint_map == collision.map().map_number ? waypoints : std::vector<RouteWaypoint>{};
    // The Avatar is placed by its far corner, so taking off half the footprint gives the centre: x
    // 368 with a width of 64 gives 336.
    search->start(collision.map().map_number, avatar->x - fp.x / 2, avatar->y - fp.y / 2, avatar->z, goal_x,
                  goal_y, goal_z);
}

void RoutePlanner::reset() {
    // With the goal unset, the next set_goal calls restart even for the same place. The grid's
    // cache is kept; clear_cache is the call for that.
    goal_set = false;
    search->phase = RouteSearch::idle;
    search->drop_refinement();
    published = RouteResult{};
}

void RoutePlanner::clear_cache() {
    search->grid.reset(WalkGrid::no_map);
}

// A failed search counts as current too. set_goal can move the goal in small steps without a
// search, so the published position is compared with it here.
bool RoutePlanner::has_current_result() const {
    return goal_set && published.status != RouteResult::none && published.map == goal_map &&
           published.map == collision.map().map_number && std::abs(published.x - goal_x) <= goal_drift_xy &&
           std::abs(published.y - goal_y) <= goal_drift_xy;
}

// Must run before publish, which copies the search's time and slice count.
void RoutePlanner::account(RouteClock::time_point t0) {
    const double elapsed = std::chrono::duration<double, std::milli>(RouteClock::now() - t0).count();
    search->time_ms += elapsed;
    ++search->slices;
    ++slices_total;
    longest_slice = std::max(longest_slice, elapsed);
}

void RoutePlanner::update(double budget_ms) {
    const Actor* avatar = actor_of(collision.objects(), avatar_id);
    if (!avatar || !goal_set || collision.map().map_number != goal_map) return;
    // A search begun on another map is given up, since the collision data now describe this one.
    if (search->phase != RouteSearch::idle && search->map != collision.map().map_number)
        search->phase = RouteSearch::idle;
    ++frames_since_start;
    const RouteClock::time_point t0 = RouteClock::now();
    if (search->phase == RouteSearch::idle) {
        // avatar_stasis holds back new searches; one already under way goes on.
        if (talk.avatar_stasis) return;
        bool again = false;
        if (published.map != collision.map().map_number || published.status == RouteResult::none) {
            again = true;
        } else if (published.status == RouteResult::failed) {
            // Waits for the timer, as an immediate retry would start a failing search over again
            // at each call.
            again = frames_since_start >= refresh_frames;
        } else if (avatar->gravity_pid != 0) {
            again = frames_since_start >= refresh_frames;
        } else {
            const Footprint fp = collision.item_footprint(avatar_id);
            const NearestPoint n = nearest_point(avatar->x - fp.x / 2, avatar->y - fp.y / 2, avatar->z);
            // Straying more than 64 starts a search at once. The timed refresh needs at least 49
            // left, so a short remainder, to the route's end or the next teleporter, does not keep
            // starting searches.
            again = n.distance > strayed ||
                    (frames_since_start >= refresh_frames && n.remaining >= worth_refreshing);
        }
        if (again) restart();
        if (search->phase == RouteSearch::idle) return;
    }
    // The phases are separate ifs, so one call can pass through several while time remains.
    // Seeding is not given the deadline, but its time counts against the budget, as t0 was taken
    // before it.
    if (search->phase == RouteSearch::seeding && !search->seed()) {
        account(t0);
        publish();
        return;
    }
    const auto deadline = t0 + std::chrono::duration_cast<RouteClock::duration>(
                                   std::chrono::duration<double, std::milli>(budget_ms));
    // Every slice that worked counts toward the search's time, so that the log shows the whole search.
    if (search->phase == RouteSearch::searching) {
        if (RouteClock::now() >= deadline || !search->expand(deadline)) {
            account(t0);
            return;
        }
        search->finish();
        const bool routed =
            search->outcome.status == RouteResult::found || search->outcome.status == RouteResult::near;
        if (!routed || !search->begin_refine()) {
            account(t0);
            publish();
            return;
        }
    }
    if (search->phase == RouteSearch::refining) {
        if (RouteClock::now() >= deadline || !search->refine(deadline)) {
            account(t0);
            return;
        }
        account(t0);
        publish();
    }
}

void RoutePlanner::publish() {
    search->phase = RouteSearch::idle;
    RouteResult r = search->outcome;
    r.walk_length = 0;
    r.teleporters = 0;
    for (std::size_t i = 1; i < r.points.size(); ++i) {
        if (r.points[i].flags & route_flag::teleported) {
            ++r.teleporters;
            continue;
        }
        // Each leg is cut to a whole number before adding, so two legs of 1.4 make 2. The jump to
        // a landing adds no length.
        r.walk_length += static_cast<std::int32_t>(
            length_2d(r.points[i].x, r.points[i].y, r.points[i - 1].x, r.points[i - 1].y));
    }
    // Must be compared before published is replaced below. A refresh with the same status, on the
    // same map and with nearly the same goal, writes no line.
    const bool log = r.status != published.status || r.map != published.map ||
                     std::abs(r.x - published.x) > goal_drift_xy ||
                     std::abs(r.y - published.y) > goal_drift_xy;
    published = std::move(r);
    search_ms = search->time_ms;
    search_slices = search->slices;
    search_nodes = search->expanded;
    if (!log) return;
    log_line(
        "route: map %u to %d,%d,%d: %s, %zu points, %d long, %d teleporters, %d nodes, %.1f ms in %d slices "
        "(longest so far %.2f ms)%s%s",
        published.map, published.x, published.y, published.z, status_word(published.status),
        published.points.size(), published.walk_length, published.teleporters, search_nodes, search_ms,
        search_slices, longest_slice, published.text.empty() ? "" : ": ", published.text.c_str());
}

// Segment numbers refer to the published points, so one passed on to describe holds until the
// route is replaced.
NearestPoint RoutePlanner::nearest_point(std::int32_t x, std::int32_t y, std::int32_t z) const {
    return nearest_route_point(published.points, x, y, z);
}

std::string RoutePlanner::describe(std::size_t segment) const {
    return describe_route(published.points, segment);
}

}  // namespace vr
