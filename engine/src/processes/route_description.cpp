/*
 * Projects a position onto a route's segments and puts the points ahead into words. Both functions
 * work from the point list alone and keep no state; the segment index found by nearest_route_point
 * is what describe_route takes as its starting place. A point flagged teleported is a landing: the
 * step into it is not walked, so it cuts the route into stretches on foot.
 */
#include "processes/route_description.h"

#include <algorithm>
#include <cmath>

namespace vr {

namespace {

constexpr double teleporter_penalty = 48;
constexpr double vertical_slack = 24;

double length_2d(double ax, double ay, double bx, double by) {
    return std::hypot(ax - bx, ay - by);
}

}  // namespace

NearestPoint nearest_route_point(const std::vector<RoutePoint>& pts, std::int32_t x, std::int32_t y,
                                 std::int32_t z) {
    NearestPoint out;
    if (pts.empty()) return out;
    auto single = [&] {
        out.x = pts[0].x;
        out.y = pts[0].y;
        out.z = pts[0].z;
        out.distance = static_cast<std::int32_t>(length_2d(x, y, pts[0].x, pts[0].y));
        out.segment = 0;
        return out;
    };
    if (pts.size() == 1) return single();

    std::int32_t landings = 0;
    double best_score = 0, best_distance = 0, bx = 0, by = 0, bz = 0;
    std::size_t best = 0;
    for (std::size_t i = 1; i < pts.size(); ++i) {
        const RoutePoint &a = pts[i - 1], &b = pts[i];
        if (b.flags & route_flag::teleported) {
            ++landings;
            continue;
        }
        const double sx = b.x - a.x, sy = b.y - a.y;
        const double len2 = sx * sx + sy * sy;
        // t is the place between a and b closest to the position, held to 0..1 so that it stays on
        // the segment. Two equal points would divide by zero, so a itself is used.
        const double t = len2 == 0 ? 0 : std::clamp(((x - a.x) * sx + (y - a.y) * sy) / len2, 0.0, 1.0);
        const double cx = a.x + t * sx, cy = a.y + t * sy, cz = a.z + t * (b.z - a.z);
        // A height 40 off gives an excess of 16, which with no horizontal distance makes d = 32.
        const double excess = std::max(0.0, std::abs(z - cz) - vertical_slack);
        const double horizontal = length_2d(x, y, cx, cy);
        const double d = std::sqrt(4 * excess * excess + horizontal * horizontal);
        const double score = d + teleporter_penalty * landings;
        // best == 0 means none chosen yet, as i starts at 1. The small margin keeps the earlier
        // segment on a tie, such as a position right at a shared corner.
        if (best == 0 || score < best_score - 1e-6) {
            best = i;
            best_score = score;
            best_distance = d;
            bx = cx;
            by = cy;
            bz = cz;
        }
    }
    // Each segment ended in a landing, so the first point has to do.
    if (best == 0) return single();
    out.segment = static_cast<std::int64_t>(best - 1);
    out.x = static_cast<std::int32_t>(bx);
    out.y = static_cast<std::int32_t>(by);
    out.z = static_cast<std::int32_t>(bz);
    out.distance = static_cast<std::int32_t>(best_distance);
    out.stop = static_cast<std::int64_t>(pts.size() - 1);
    double remaining = length_2d(bx, by, pts[best].x, pts[best].y);
    for (std::size_t i = best + 1; i < pts.size(); ++i) {
        if (pts[i].flags & route_flag::teleported) {
            out.stop = static_cast<std::int64_t>(i - 1);
            out.teleporter_ahead = true;
            break;
        }
        remaining += length_2d(pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y);
    }
    // The way back to the route counts as walk too: 100 left along it, from a position 30 to the
    // side, gives 130.
    out.remaining = static_cast<std::int32_t>(remaining) + static_cast<std::int32_t>(length_2d(x, y, bx, by));
    return out;
}

std::string describe_route(const std::vector<RoutePoint>& pts, std::size_t segment) {
    std::vector<std::string> phrases;
    auto add = [&](const char* phrase) {
        if (phrases.size() < 2 && (phrases.empty() || phrases.back() != phrase)) phrases.emplace_back(phrase);
    };
    std::int32_t rise = 0, fall = 0;
    for (std::size_t i = segment + 1; i < pts.size(); ++i) {
        const RoutePoint& p = pts[i];
        if (p.flags & route_flag::teleported) {
            // The teleporter takes the second phrase's place: "up the stairs, then jump down"
            // becomes "up the stairs, then take the teleporter".
            if (phrases.size() == 2) phrases.pop_back();
            phrases.emplace_back("take the teleporter");
            break;
        }
        // No break here, since a landing further on must still be found.
        if (phrases.size() >= 2) continue;
        if (p.flags & route_flag::door) add("through the door (open it)");
        if (p.flags & route_flag::climb) {
            add("climb up the ledge (jump)");
            rise = fall = 0;
        } else if (p.flags & route_flag::drop) {
            rise = fall = 0;
            add("jump down");
        } else {
            const std::int32_t dz = p.z - pts[i - 1].z;
            if (dz > 0) {
                rise += dz;
                fall = 0;
            } else if (dz < 0) {
                fall -= dz;
                rise = 0;
            }
            if (rise > 23) {
                add("up the stairs");
                // Far below zero, so a long flight is named once; a step down sets it back to 0.
                // Steps of 8 reach 24 and add the phrase on the third.
                rise = -10000;
            }
            if (fall >= 24) {
                add("down the stairs");
                fall = -10000;
            }
        }
    }
    std::string out;
    for (const std::string& p : phrases) out += (out.empty() ? "" : ", then ") + p;
    return out;
}

}  // namespace vr
