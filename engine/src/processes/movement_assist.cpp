// The movement assist of responsive controls: the walk test that refuses steps into hazards, and
// the sideways line-up with a free path beside an obstacle.
#include <cmath>
#include <cstdlib>

#include "gamedata/log_line.h"
#include "processes/avatar_mover.h"
#include "world/actor.h"
#include "world/world.h"

namespace vr {
namespace {

// Sideways offsets tried, in 4-unit steps out to the widest doorway slack worth lining up with.
constexpr std::int32_t offset_step = 4;
// At 4-unit steps this gives 14 distances on two sides, so one search looks at 28 candidates at
// most.
constexpr std::int32_t offset_limit = 56;
// Beyond this offset the way to the candidate is not swept (the trial walk decides).
constexpr std::int32_t swept_offsets_below = 33;
// Offsets up to this are taken in one move; wider ones are walked over a few runs.
constexpr std::int32_t jump_offset_limit = 12;
// Trial steps from a candidate, and the distance that proves the line free earlier.
constexpr int trial_steps = 4;
constexpr std::int32_t proven_distance = 96;
// An assist plan's budget in runs and its move per run.
constexpr std::int32_t plan_runs = 12;
// Twelve runs of 12 units cover far more than the widest offset of 56, which leaves runs to spare
// before the plan times out.
constexpr std::int32_t plan_step = 12;
constexpr std::int32_t full_move = 16384;

// Halves go away from zero, so an offset and its negative land as mirror images: 2.5 becomes 3 and
// -2.5 becomes -3.
std::int32_t round_half_away(double v) {
    return static_cast<std::int32_t>(std::lround(v));
}

}  // namespace

// One list shared by all searches. Each search empties it first, so it holds the candidates of the
// latest one only.
std::vector<AssistProbe>& assist_probes() {
    static std::vector<AssistProbe> probes;
    return probes;
}

bool AvatarMoverProcess::safe_support(std::int32_t x, std::int32_t y, std::int32_t z) const {
    return !world.collision.is_unsafe_drop(avatar_id, x, y, z);
}

// Without the assist this is a plain try of the action. With it the step is simulated first, and 0
// means refused, either by the trial itself or because the step would end over a drop.
std::int32_t AvatarMoverProcess::walk_test(std::int32_t action, std::int32_t direction) {
    if (!assisting()) return try_action(action, direction, false);
    const ActionTrial trial = animation.simulate(avatar_id, action, direction, nullptr, false);
    if (trial.result == 0) return 0;
    const auto at = world.item_position(avatar_id);
    // The refusal applies only when the present position passes the same test; otherwise an Avatar
    // already standing in a bad place could not walk out of it.
    if (at && !safe_support(trial.end.x, trial.end.y, trial.end.z) && safe_support(at->x, at->y, at->z)) {
        hazard_stop = true;
        return 0;
    }
    return trial.result;
}

// Tries places beside the Avatar, nearest first, and takes the first from which the walk gets
// clear. `spot` and `offset` are written only on success.
bool AvatarMoverProcess::sideways_assist(std::int32_t action, std::int32_t direction, WorldPoint& spot,
                                         std::int32_t& offset) {
    std::vector<AssistProbe>& probes = assist_probes();
    probes.clear();
    const Item* item = world.objects.avatar_item();
    if (!item) return false;
    const std::int32_t dx = step_x(direction);
    const std::int32_t dy = step_y(direction);
    const double length = std::sqrt(static_cast<double>(dx * dx + dy * dy));
    // The walking direction turned by a quarter and scaled to length 1. For a step of (1, -1) the
    // side is (0.707, 0.707), so offset 4 lands 3 units along both axes. The direction must have a
    // non-zero step, or the division fails.
    const double side_x = -dy / length;
    const double side_y = dx / length;
    const ItemBox box = world.collision.item_box(avatar_id);
    const std::uint16_t flags = world.collision.shape_flags(avatar_id);
    auto hit_loan = sweep_hit_lists().lend();
    std::vector<SweepHit>& hits = *hit_loan;

    for (std::int32_t f = offset_step; f <= offset_limit; f += offset_step) {
        for (std::int32_t off : {f, -f}) {
            const WorldPoint c{item->x + round_half_away(side_x * off),
                               item->y + round_half_away(side_y * off), item->z};
            const SurfaceInfo fit =
                world.collision.surface_scan(c.x, c.y, c.z, box.dx, box.dy, box.dz, flags, avatar_id, &box);
            bool open = fit.free && fit.supported && safe_support(c.x, c.y, c.z);
            if (open && f < swept_offsets_below) {
                hits.clear();
                // Checks that the Avatar's box can slide from where it stands to the candidate; a
                // blocking hit before the full move rules the place out.
                world.collision.sweep_box(box, c.x, c.y, c.z, flags, avatar_id, true, hits);
                for (const SweepHit& hit : hits)
                    if (hit.blocking && hit.hit_time < full_move) open = false;
            }
            if (!open) {
                probes.push_back({c, AssistProbe::blocked});
                continue;
            }
            // The trial walk starts at the candidate, not at the Avatar, and each further step
            // starts where the last one ended.
            TrialStart from{c, action};
            std::int32_t walked = 0;
            bool taken = false;
            for (int step = 1; step <= trial_steps; ++step) {
                const ActionTrial t = animation.simulate(avatar_id, action, direction, &from, false);
                // The larger of the two axis distances counts, so a diagonal step is not measured
                // as longer than a straight one.
                const std::int32_t moved =
                    std::max(std::abs(t.end.x - from.point.x), std::abs(t.end.y - from.point.y));
                // A step without movement in x or y ends the trial, since four steps on the spot
                // would otherwise pass as a free line.
                if (t.result != 2 || !safe_support(t.end.x, t.end.y, t.end.z) || moved == 0) break;
                walked += moved;
                from.point = t.end;
                // Steps of 32 units prove the line after three (96), while steps of 20 need all
                // four.
                if (step == trial_steps || walked >= proven_distance) {
                    taken = true;
                    break;
                }
            }
            if (!taken) {
                probes.push_back({c, AssistProbe::trial_failed});
                continue;
            }
            probes.push_back({c, AssistProbe::chosen});
            spot = c;
            offset = off;
            if (world.debug_assist)
                log_line("assist: dir %d action %u: sideways %d -> %d,%d (%zu probes)",
                         direction, static_cast<unsigned>(action), off, c.x, c.y, probes.size());
            return true;
        }
    }
    if (world.debug_assist)
        log_line("assist: dir %d action %u: no spot within %d (%zu probes)", direction,
                 static_cast<unsigned>(action), offset_limit, probes.size());
    return false;
}

// Offsets of 4, 8 and 12 are taken at once and the action starts from there. From 16 on a plan is
// set up, and its first move is made in this same run.
bool AvatarMoverProcess::ask_assist(std::int32_t action, std::int32_t direction) {
    WorldPoint spot;
    std::int32_t offset = 0;
    if (!sideways_assist(action, direction, spot, offset)) return false;
    if (std::abs(offset) > jump_offset_limit) {
        assist = {true, direction, action, spot, 0};
        follow_assist(action, direction);
        return true;
    }
    world.move_item(avatar_id, spot.x, spot.y, spot.z, true);
    start_avatar_action(action, direction, 0);
    return true;
}

// Carries the plan on by one run. Turning to another direction drops it, and on arrival the action
// stored in the plan is started, not the one passed in.
bool AvatarMoverProcess::follow_assist(std::int32_t action, std::int32_t direction) {
    if (!assist.active) return false;
    if (direction != assist.direction) {
        assist.active = false;
        return false;
    }
    const auto at = world.item_position(avatar_id);
    if (!at) return false;
    ++assist.frames;
    // An offset of 56 straight along an axis takes five moves (12, 24, 36, 48, 56), and the sixth
    // call finds the target reached. When the runs are used up, the action starts from wherever he
    // has got to.
    if (assist.frames > plan_runs || *at == assist.target) {
        assist.active = false;
        start_avatar_action(assist.action, assist.direction, 0);
        return true;
    }
    const std::int32_t ex = assist.target.x - at->x;
    const std::int32_t ey = assist.target.y - at->y;
    const double distance = std::sqrt(static_cast<double>(ex) * ex + static_cast<double>(ey) * ey);
    WorldPoint next = assist.target;
    // The last stretch goes to the target itself, so rounding cannot keep the position from ever
    // equalling it. With 30 and 40 left, the distance is 50 and the move is 7 and 10.
    if (distance > plan_step) {
        next.x = at->x + round_half_away(ex * plan_step / distance);
        next.y = at->y + round_half_away(ey * plan_step / distance);
    }
    // Anything short of the full move ends the plan, and the caller is told that it no longer
    // handles this run.
    if (world.legal_move_to_point(avatar_id, next.x, next.y, next.z, false, false) == full_move) return true;
    assist.active = false;
    (void)action;
    return false;
}

}  // namespace vr
