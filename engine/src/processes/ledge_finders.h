#pragma once
// Looking around the Avatar for a ledge he can climb: straight from where he stands, by jumping up,
// hanging and pulling himself up, or by grabbing one while he falls in a jump. The finders only play
// climbs ahead and probe the map; they move nothing.
//
// Every search is bounded whatever the map holds: by a count of played climbs, and by a budget of
// work counted in the items its probes have to look at, so that a crowded chunk ends a search early
// instead of stalling the frame. The candidates are kept in fixed arrays.
#include <array>
#include <cstdint>
#include <functional>

#include "processes/avatar_animation_link.h"
#include "world/collision.h"
#include "world/current_map.h"
#include "world/world_roles.h"

namespace vr {

// A climb to start: actions 19 to 26 lift by 8 x (n - 17); with a landing it is steered to end there.
struct LedgeClimb {
    std::int32_t action = 0;
    bool has_landing = false;
    WorldPoint landing;
};

// Where to stand and what to do there to get onto a ledge.
struct LedgePlan {
    std::int32_t direction = 0;  // to face at the spot and to climb in
    WorldPoint spot;             // where the Avatar must stand to start
    bool hang = false;           // false: climb from the spot; true: jump up, hang and pull up
    LedgeClimb climb;
    WorldPoint hang_point;  // for a hang: where he hangs (the spot, or 8 or 16 units ahead of it)
    WorldPoint marker;      // the ledge edge at the top's height, for the ledge marker
    std::int32_t height = 0;
    std::int32_t distance = 0;  // how far the spot is from the Avatar
};

// Where a falling Avatar grabs a ledge.
struct LedgeCatch {
    WorldPoint hang_point;
    std::int32_t direction = 0;
    WorldPoint marker;
};

// Plays an action ahead for the actor (as `AvatarAnimationLink::simulate`).
using ClimbTrial = std::function<ActionTrial(std::uint16_t actor, std::int32_t action, std::int32_t direction,
                                             const TrialStart* from, bool check_landing)>;

// One search's context and its budget. Construct one per search.
class LedgeSearch {
public:
    // Limits of the three finders: climbs played, and work in items looked at by the probes.
    static constexpr std::int32_t ledge_climb_limit = 400;
    static constexpr std::int32_t catch_climb_limit = 40;
    static constexpr std::int32_t pull_up_climb_limit = 1000;  // far above what its search can ask
    static constexpr std::int64_t ledge_work_limit = 1'000'000;
    static constexpr std::int64_t catch_work_limit = 250'000;
    static constexpr std::int64_t pull_up_work_limit = 250'000;

    LedgeSearch(WorldObjects& objects, WorldMap& map, WorldMotion& motion, WorldUpkeep& upkeep,
                std::uint16_t avatar, ClimbTrial trial, std::int32_t climb_limit, std::int64_t work_limit);

    // The probes, each charged to the budget; once it is spent they answer "nothing here".
    bool fits(std::int32_t x, std::int32_t y, std::int32_t z);
    bool stands(std::int32_t x, std::int32_t y, std::int32_t z);  // fits and is supported
    SurfaceInfo scan(std::int32_t x, std::int32_t y, std::int32_t z);
    // The highest suitable support top under the point in lowest < top <= highest; -1000 when none.
    std::int32_t top_under(std::int32_t x, std::int32_t y, std::int32_t lowest, std::int32_t highest);
    // An item with the roof bit near the box: within 32 units around it, 16 below to 48 above z.
    bool roof_near(std::int32_t x, std::int32_t y, std::int32_t z);
    // Plays a climb; counted against the climb limit. Result 0 once the limit is reached.
    ActionTrial play(std::int32_t action, std::int32_t direction, const TrialStart& from);

    // The budget is spent: no further probe or climb answers.
    bool spent() const { return climbs >= climb_limit || work >= work_limit; }

    WorldObjects& objects;
    WorldMap& map;
    WorldMotion& motion;
    WorldUpkeep& upkeep;
    std::uint16_t avatar;
    ClimbTrial trial;
    ItemBox box;  // the Avatar's box as it stands
    std::uint16_t flags = 0;
    std::int32_t climbs = 0;
    std::int32_t climb_limit;
    std::int64_t work = 0;
    std::int64_t work_limit;
    std::int32_t probes = 0;

private:
    void charge(std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1, std::int32_t weight);
};

// Up to six distinct ledge tops, ascending.
struct LedgeTops {
    std::array<std::int32_t, 6> tops{};
    std::size_t count = 0;
};
// Up to six places to stand on a top.
struct LedgePlaces {
    std::array<WorldPoint, 6> places{};
    std::size_t count = 0;
};

// The ledge finder: the nearest plan to get onto a ledge, searching around `direction` (all eight
// directions when standing, three when not, only that one when steered).
bool ledge_finder(LedgeSearch& search, std::int32_t direction, bool standing, bool steered, LedgePlan& out);
// The climb from a point where the Avatar hangs, in the direction.
bool pull_up_finder(LedgeSearch& search, const WorldPoint& at, std::int32_t direction, LedgeClimb& out);
// A ledge to grab while falling, given the drop since the previous run (at least 0).
bool catch_finder(LedgeSearch& search, std::int32_t drop, LedgeCatch& out);

// The probes the finders share.
// The suitable tops ahead of a standing point: 4, 12, 24 and 36 beyond the front edge, on the centre
// line and 8 inside either side.
LedgeTops ledge_tops(LedgeSearch& search, const WorldPoint& at, std::int32_t direction, std::int32_t lowest,
                     std::int32_t highest);
// Places to stand on the top: 8 to 72 ahead, 0, 8, -8, 16, -16 sideways, standing on a suitable item
// at exactly the top with no roof near.
LedgePlaces ledge_places(LedgeSearch& search, const WorldPoint& at, std::int32_t direction, std::int32_t top);
// Whether the climb from `from` gets onto the top, plainly or steered to one of the places.
bool test_ledge_climb(LedgeSearch& search, std::int32_t action, std::int32_t direction,
                      const WorldPoint& from, std::int32_t last_action, std::int32_t top,
                      const LedgePlaces& places, LedgeClimb& out);
// Whether the item's shape can carry a climber: not water, not damaging, no roof; and thin (less
// than 32 high) or broad (both sides above 32).
bool suitable_surface(const WorldObjects& world, std::uint16_t item);

}  // namespace vr
