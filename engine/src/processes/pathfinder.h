#pragma once
// Plans a character's way to a point or an item out of its own walk actions, each simulated against
// the world, so that every move of a plan is one the character can really play.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "processes/anim_tracker.h"
#include "processes/near_points.h"
#include "world/collision_queries.h"
#include "world/recycled_blocks.h"

namespace vr {

// One move of a plan.
struct PathMove {
    std::uint32_t action = 0;
    std::uint32_t direction = 0;  // 0..7
    std::uint32_t frames = 0;     // 0 = the whole action
};

// An A* search over walk actions with a fixed budget of expanded nodes; a value object with one
// owner. Configure, `begin`, then `search` in one call or in slices.
class Pathfinder {
public:
    // Expansions after which a search gives up: bounds its time and memory whatever the map holds.
    static constexpr std::int32_t max_expansions = 200;
    static constexpr int found = 1;
    static constexpr int searching = 0;
    static constexpr int failed = -1;

    // Over the collision queries, which freeze the items round the walker while it searches; the
    // party may be absent. A new search takes the lists of one that ended: followers plan again and
    // again as their leader walks, and a steady game should not ask the heap for each plan.
    Pathfinder(Collision& collision, const std::unique_ptr<PartyHooks>& party);
    ~Pathfinder();
    Pathfinder(const Pathfinder&) = delete;
    Pathfinder& operator=(const Pathfinder&) = delete;
    static void* operator new(std::size_t size) { return RecycledBlocks<Pathfinder>::take(size); }
    static void operator delete(void* p, std::size_t size) { RecycledBlocks<Pathfinder>::give(p, size); }

    // From the given state, or the actor as it stands. Party members avoid hazards unless they start
    // on one; everyone else walks anywhere.
    void set_actor(std::uint16_t actor, const AnimState* start);
    // A set flag turns hazard avoidance on when the start is no hazard; a clear one changes nothing.
    void set_hazard_check(bool check);
    void set_target_point(std::int32_t x, std::int32_t y, std::int32_t z);
    // The item's outermost holder; `hit_mode` asks to get within an attack of it.
    void set_target_item(std::uint16_t item, bool hit_mode);

    void begin();
    // found (the plan in `out`), searching (budget spent; call again) or failed. A budget of -1 has
    // no limit; n expands at most n nodes in this call.
    int search(std::int32_t budget, std::vector<PathMove>& out);
    // Like `search`, node by node until the search is decided or the clock passes the deadline; at
    // least one node a call. The items round the walker are read once a call, not once a node.
    int search_until(std::chrono::steady_clock::time_point deadline, std::vector<PathMove>& out);
    // begin, then search without limit; true when found.
    bool find(std::vector<PathMove>& out);
    bool is_goal(const AnimState& state);

    std::int32_t expanded() const { return expanded_count; }
    std::int32_t state() const { return search_state; }
    std::size_t node_count() const { return nodes.size(); }

private:
    struct Node {
        AnimState state;
        double g = 0;
        double f = 0;  // 0 marks a goal
        std::int32_t parent = -1;
        PathMove move;
        std::int32_t depth = 0;
    };
    // The storage a search grows, handed from an ended search to the next.
    struct Lists {
        NearPoints visited;
        std::vector<Node> nodes;
        std::vector<std::int32_t> open;
    };
    static std::vector<Lists>& spare_lists();

    // The search proper; `deadline` (when given) ends it after the node that passes it.
    int run_search(std::int32_t budget, const std::chrono::steady_clock::time_point* deadline,
                   std::vector<PathMove>& out);
    double heuristic(const AnimState& s) const;
    bool near_visited(std::int32_t x, std::int32_t y, std::int32_t z) const;
    bool hazard(std::int32_t x, std::int32_t y, std::int32_t z) const;
    // False when the walk action cannot start (the search then fails).
    bool expand(std::int32_t index);
    void push_node(const AnimState& s, std::int32_t parent, std::uint32_t action, std::uint32_t direction,
                   std::uint32_t frames);
    void heap_push(std::int32_t index);
    std::int32_t heap_pop();

    Collision& collision;
    const std::unique_ptr<PartyHooks>& party;
    std::uint16_t actor = 0;
    AnimState start;
    std::int32_t target_x = 0, target_y = 0, target_z = 0;
    std::uint16_t target_item = 0;
    bool hit_mode = false;
    bool avoid_hazards = false;
    std::int32_t foot_x = 0, foot_y = 0, foot_z = 0;
    NearPoints visited;
    std::int32_t expanded_count = 0;
    std::vector<Node> nodes;
    std::vector<std::int32_t> open;
    std::int32_t centre_x = 0, centre_y = 0, centre_z = 0;
    std::int32_t search_state = searching;
};

// The octile length of a vector: diagonal steps cost the square root of two.
double octile_distance(std::int32_t ax, std::int32_t ay);

}  // namespace vr
