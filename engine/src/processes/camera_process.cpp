/*
 * Keeps the point the view centres on and refreshes the screen shake on every run. A nonzero
 * followed id takes precedence: position() then asks the object for its place, and run() leaves
 * any scroll untouched. Otherwise the stored point is used, and while steps remain each run moves
 * it along the line from start to target. The last step hands over to a stationary camera through
 * the world's processes. Saving and loading carry the id, the three points and both step counts,
 * so a scroll can resume midway.
 */
#include "processes/camera_process.h"

#include <algorithm>

#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "gamedata/world_ids.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_screen.h"

namespace vr {

namespace {

constexpr std::int32_t view_height_above_feet = 20;

void put_point(SaveWriter& out, const WorldPoint& p) {
    out.put_point(p.x, p.y, p.z);
}

WorldPoint read_point(SaveReader& in) {
    const SavePoint p = in.read_point();
    return {p.x, p.y, p.z};
}

// Widening to 64 bits keeps the difference and the product from overflowing. The division drops
// the fraction: from 100 to 200 with 1 of 3 done gives 133. When done equals total the result is
// exactly `to`; total must not be 0.
std::int32_t between(std::int32_t from, std::int32_t to, std::int64_t done, std::int64_t total) {
    return static_cast<std::int32_t>(from + (static_cast<std::int64_t>(to) - from) * done / total);
}

}  // namespace

CameraProcess::CameraProcess(WorldObjects& o, WorldProcesses& p, WorldScreen& s, std::uint16_t follow)
    : objects(o), processes(p), screen(s), followed(follow) {}

CameraProcess::CameraProcess(WorldObjects& o, WorldProcesses& p, WorldScreen& s, WorldPoint at)
    : objects(o), processes(p), screen(s), point(at) {}

// Both counts are raised to at least 1, so a scroll asked for with 0 steps still takes one run to
// arrive.
CameraProcess::CameraProcess(WorldObjects& o, WorldProcesses& p, WorldScreen& s, WorldPoint from,
                             WorldPoint to, std::int32_t steps)
    : objects(o),
      processes(p),
      screen(s),
      point(from),
      start(from),
      target(to),
      steps_left(std::max(1, steps)),
      steps_total(std::max(1, steps)) {}

void CameraProcess::run() {
    const std::int32_t q = screen.quake_strength;
    if (q >= 1) {
        const std::int32_t u = processes.random(2 * q + 1) - q;
        const std::int32_t v = processes.random(2 * q + 1) - q;
        // v pushes both axes the same way and u pushes them apart: u = 1 and v = 2 give x = 10 and
        // y = 6.
        screen.shake_x = 4 * v + 2 * u;
        screen.shake_y = 4 * v - 2 * u;
    } else {
        screen.shake_x = 0;
        screen.shake_y = 0;
    }
    if (followed != 0) {
        // A followed object that no longer exists is swapped for the Avatar, so the view does not
        // stay on the stored point.
        if (!objects.objects.find(followed)) followed = avatar_id;
        return;
    }
    if (steps_left <= 0) return;
    --steps_left;
    // Counted after the decrement, so the first run already moves and the last has done equal to
    // total.
    const std::int64_t done = steps_total - steps_left;
    const std::int64_t total = std::max(1, steps_total);
    point = {between(start.x, target.x, done, total), between(start.y, target.y, done, total),
             between(start.z, target.z, done, total)};
    // The scroll ends in a stationary camera at the target, which replaces this one.
    if (steps_left == 0) processes.camera_move_to(target.x, target.y, target.z);
}

WorldPoint CameraProcess::position() const {
    if (followed != 0) {
        if (auto at = objects.item_position(followed)) return {at->x, at->y, at->z + view_height_above_feet};
    }
    return point;
}

void CameraProcess::scroll_to(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t steps) {
    // A scroll begun during another one sets out from the point reached so far, without a jump.
    start = point;
    target = {x, y, z};
    steps_total = steps_left = std::max(1, steps);
}

// load must read these fields in exactly this order.
void CameraProcess::save(SaveWriter& out) const {
    out.put_u16(followed);
    put_point(out, point);
    put_point(out, start);
    put_point(out, target);
    out.put_u32(static_cast<std::uint32_t>(steps_left));
    out.put_u32(static_cast<std::uint32_t>(steps_total));
}

void CameraProcess::load(SaveReader& in) {
    followed = in.read_u16();
    point = read_point(in);
    start = read_point(in);
    target = read_point(in);
    steps_left = static_cast<std::int32_t>(in.read_u32());
    steps_total = static_cast<std::int32_t>(in.read_u32());
}

}  // namespace vr
