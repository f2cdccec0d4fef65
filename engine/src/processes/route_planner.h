#pragma once
// Shows the player the walking way to a goal on the current map: decides when to search again, runs
// the route search in slices of a frame's budget, publishes complete results and describes them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "processes/route_description.h"
#include "processes/route_search.h"
#include "world/collision_queries.h"

namespace vr {

class WorldTalk;

class RoutePlanner {
public:
    // Frames after which a search is made again on its own.
    static constexpr std::int32_t refresh_frames = 90;

    // Over the collision queries; the party may be absent. No search is made while the talk holds
    // the Avatar still.
    RoutePlanner(Collision& collision, const std::unique_ptr<PartyHooks>& party, WorldTalk& talk);
    ~RoutePlanner();
    RoutePlanner(const RoutePlanner&) = delete;
    RoutePlanner& operator=(const RoutePlanner&) = delete;

    // A goal within 32 in x and y of the last only starts a search when z moved by more than 16.
    void set_goal(std::uint32_t map, std::int32_t x, std::int32_t y, std::int32_t z);
    // Starts a search when the list differs and a goal is set.
    void set_waypoints(std::uint32_t map, const std::vector<RouteWaypoint>& list);
    // One frame's work within `budget_ms` (a slice may overrun it by one node or pathfinder step, and
    // by the seeding).
    void update(double budget_ms);
    void reset();
    void clear_cache();
    // Between `set_goal` and `reset`.
    bool active() const { return goal_set; }
    bool is_searching() const { return search->phase != RouteSearch::idle; }
    bool has_current_result() const;
    NearestPoint nearest_point(std::int32_t x, std::int32_t y, std::int32_t z) const;
    // What comes after the segment's end point: up to two phrases joined by ", then ".
    std::string describe(std::size_t segment) const;

    const RouteResult& result() const { return published; }
    RouteSearch& route_search() { return *search; }
    std::int32_t total_slices() const { return slices_total; }
    double longest_slice_ms() const { return longest_slice; }

private:
    void restart();
    void publish();
    void account(RouteClock::time_point t0);

    Collision& collision;
    WorldTalk& talk;
    std::unique_ptr<RouteSearch> search;
    bool goal_set = false;
    std::uint32_t goal_map = 0;
    std::int32_t goal_x = 0, goal_y = 0, goal_z = 0;
    std::uint32_t waypoint_map = 0;
    std::vector<RouteWaypoint> waypoints;
    RouteResult published;
    std::int32_t frames_since_start = 0;
    std::int32_t slices_total = 0;
    double longest_slice = 0;
    double search_ms = 0;
    std::int32_t search_slices = 0;
    std::int32_t search_nodes = 0;
};

}  // namespace vr
