#pragma once
// Reading a walking route: the point nearest a position with the walk left, and a short description
// of what comes next.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "processes/route_search.h"

namespace vr {

// The point of a route nearest a position.
struct NearestPoint {
    std::int64_t segment = 0;
    std::int32_t x = 0, y = 0, z = 0;
    std::int32_t distance = 0;
    std::int32_t remaining = 0;  // the walk left, up to the next teleporter
    std::int64_t stop = 0;       // the last point reachable on foot
    bool teleporter_ahead = false;
};

// Segments ending in a teleporter landing are passed over, and each landing passed costs a later
// segment 48; height beyond 24 counts double.
NearestPoint nearest_route_point(const std::vector<RoutePoint>& points, std::int32_t x, std::int32_t y,
                                 std::int32_t z);
// What comes after the segment's end point: at most two phrases joined by ", then "; a teleporter
// always ends the description.
std::string describe_route(const std::vector<RoutePoint>& points, std::size_t segment);

}  // namespace vr
