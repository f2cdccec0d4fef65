#pragma once
// A coarse walking-route search for the Avatar over the standing heights of 32-unit cells: level
// steps, stairs, drops, jumps up ledges, doors and teleporters within the map. It runs in time
// slices and may take many frames.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "processes/anim_tracker.h"
#include "processes/route_grid.h"
#include "world/collision_queries.h"

namespace vr {

class Pathfinder;

using RouteClock = std::chrono::steady_clock;

// Bits of a route step and of a route point.
namespace route_flag {
inline constexpr std::uint8_t door = 0x01;
inline constexpr std::uint8_t climb = 0x02;
inline constexpr std::uint8_t drop = 0x04;
inline constexpr std::uint8_t stairs = 0x08;
inline constexpr std::uint8_t refined = 0x10;  // an appended goal point or a refined point
inline constexpr std::uint8_t teleported = 0x20;
inline constexpr std::uint8_t not_walked = door | climb | drop | teleported;
}  // namespace route_flag

// A teleporter inside the map, as the caller knows it.
struct RouteWaypoint {
    std::int32_t from_x = 0, from_y = 0, from_z = 0;
    std::int32_t range_x = 0, range_y = 0;  // in 32-unit steps; negative: the egg's own
    std::int32_t to_x = 0, to_y = 0, to_z = 0;
    bool operator==(const RouteWaypoint&) const = default;
};

struct RouteLink {
    WalkBox trigger;
    std::int32_t to_x = 0, to_y = 0, to_z = 0;  // a footprint centre
    std::int32_t from_x = 0, from_y = 0;        // a footprint centre
    float radius = 0;
    float cost = 0;
};

// x and y of the Avatar's footprint centre.
struct RoutePoint {
    std::int32_t x = 0, y = 0, z = 0;
    std::uint8_t flags = 0;
    bool operator==(const RoutePoint&) const = default;
};

struct RouteResult {
    static constexpr std::int32_t none = 0;
    static constexpr std::int32_t found = 1;
    static constexpr std::int32_t near = 2;
    static constexpr std::int32_t failed = 3;
    std::int32_t status = none;
    std::string text;
    std::uint32_t map = 0;
    std::int32_t x = 0, y = 0, z = 0;
    std::vector<RoutePoint> points;
    std::int32_t walk_length = 0;
    std::int32_t teleporters = 0;
};

class RouteSearch {
public:
    static constexpr std::int32_t max_expanded = 250000;
    static constexpr std::size_t reserved_nodes = 65536;
    static constexpr std::size_t reserved_heap = 131072;
    // Bounds the memory of a search whatever the map holds: beyond these the search ends as if its
    // node limit were reached.
    static constexpr std::size_t max_nodes = 2'000'000;
    static constexpr std::size_t max_heap = 8'000'000;
    enum Phase : std::int32_t { idle = 0, seeding = 1, searching = 2, refining = 3 };

    // Over the collision queries, which freeze the items round the Avatar while its moves are
    // refined; the party may be absent.
    RouteSearch(Collision& collision, const std::unique_ptr<PartyHooks>& party);
    ~RouteSearch();
    RouteSearch(const RouteSearch&) = delete;
    RouteSearch& operator=(const RouteSearch&) = delete;

    void start(std::uint32_t map, std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t goal_x,
               std::int32_t goal_y, std::int32_t goal_z);
    // True when start nodes exist; false with the outcome failed.
    bool seed();
    // True when the search has ended; false when the deadline stopped it. At least one node per call.
    bool expand(RouteClock::time_point deadline);
    void finish();
    // Replaces the first stretch of a found route with the Avatar's own moves; false when that does not
    // apply.
    bool begin_refine();
    // True when refinement has ended (kept or dropped); at least one pathfinder step per call.
    bool refine(RouteClock::time_point deadline);
    void drop_refinement();
    // The nodes the search has made, each a cell and a height.
    std::size_t node_count() const { return nodes.size(); }

    Collision& collision;
    const std::unique_ptr<PartyHooks>& party;
    WalkGrid grid;
    Phase phase = idle;
    RouteResult outcome;
    std::uint32_t map = 0;
    std::int32_t goal_x = 0, goal_y = 0, goal_z = 0;
    std::int32_t goal_height = 0;
    std::int32_t start_x = 0, start_y = 0, start_z = 0;
    std::int32_t expanded = 0;
    float weight = 1.3f;
    std::vector<RouteWaypoint> waypoints;
    std::vector<RouteLink> links;
    std::vector<WalkBox> goal_boxes;
    double time_ms = 0;
    std::int32_t slices = 0;

private:
    struct Node {
        std::int32_t cx = 0, cy = 0;
        std::int16_t z = 0;
        std::uint8_t flags = 0;
        std::int32_t parent = -1;
        float g = 0;
        std::int32_t next = -1;
        std::int32_t via_cx = 0, via_cy = 0;
        std::int16_t via_z = 0;
        std::uint8_t via_flags = 0;
        bool has_via = false;
        bool closed = false;  // expanded: a node is expanded once, a cheaper way found later is dropped
    };
    // Blockers of the Avatar's box at a point and height.
    enum class Way { free, door, blocked };

    float heuristic(std::int32_t cx, std::int32_t cy, std::int32_t z) const;
    Way probe(std::int32_t px, std::int32_t py, std::int32_t k);
    bool avatar_box_meets(const WalkBox& box, std::int32_t px, std::int32_t py) const;
    bool meets_goal_box(std::int32_t px, std::int32_t py, std::int32_t z) const;
    const RouteLink* link_at(std::int32_t px, std::int32_t py, std::int32_t z) const;
    void build_links();
    // The node's index when it was made or improved, else -1 (also for an expanded node).
    std::int32_t relax(std::int32_t cx, std::int32_t cy, std::int32_t z, std::uint8_t flags,
                       std::int32_t parent, float g);
    void take_link(const RouteLink& link, std::int32_t cx, std::int32_t cy, std::int32_t z,
                   std::uint8_t flags, float g, std::int32_t parent);
    bool can_climb(std::int32_t fx, std::int32_t fy, std::int32_t fz, std::int32_t tx, std::int32_t ty,
                   std::int32_t tz);
    void heap_push(float f, std::int32_t node);
    void route_points(std::int32_t end);
    bool keep_refinement(const std::vector<RoutePoint>& fine, std::size_t coarse_after);

    std::vector<Node> nodes;
    std::vector<std::pair<float, std::int32_t>> heap;
    std::int32_t best_node = -1;
    float best_value = 1e30f;
    std::int32_t near_node = -1;
    std::int32_t near_count = 0;
    std::int32_t goal_node = -1;
    std::unordered_map<std::uint64_t, bool> climb_memo;
    std::uint32_t climb_memo_map = WalkGrid::no_map;
    std::unique_ptr<Pathfinder> refiner;
    std::size_t refine_end = 0;
    AnimState refine_state;
};

}  // namespace vr
