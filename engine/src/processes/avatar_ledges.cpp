// The mover's ledges with easy ledges: walking to the nearest ledge a held jump input finds, jumping
// up to its hang point, hanging, pulling up, and grabbing a ledge while falling in a jump.
#include <algorithm>
#include <cstdint>

#include "gamedata/log_line.h"
#include "processes/actor_anim_process.h"
#include "processes/avatar_mover.h"
#include "world/actor.h"
#include "world/process_types.h"
#include "world/world.h"

namespace vr {
namespace {

// The marker at a ledge about to be taken is drawn for this many world steps.
constexpr std::int32_t marker_frames = 24;
// The message shows once the jump input has been held this long, and not again for a while.
constexpr std::uint32_t no_ledge_after_ms = 400;
constexpr std::uint32_t no_ledge_again_ms = 20000;
// Letting go of a ledge keeps the Avatar from catching another for this long.
constexpr std::uint32_t no_catch_ms = 600;
// The approach's budget in runs, and its moves: sub-steps of at most 4 units per axis, four a run.
constexpr std::int32_t approach_runs = 30;
// The budget of 30 runs at four sub-steps of 4 lets the Avatar cover at most 480 units on each
// axis.
constexpr std::int32_t approach_step = 4;
constexpr int approach_sub_steps = 4;
// The pull-up: waiting for the jump's lift, then moving to the hang point.
constexpr std::int32_t lift_wait_runs = 45;
// The wait for the lift counts against this too. If it uses 44 runs, 46 are left for moving, since
// the run that reaches 91 gives up.
constexpr std::int32_t pull_up_runs = 91;
constexpr std::int32_t pull_up_step_xy = 8;
constexpr std::int32_t pull_up_step_z = 16;
constexpr std::int32_t hang_climb = 22;

bool within(std::uint32_t now, std::uint32_t then, std::uint32_t span) {
    return then <= now && now - then <= span;
}

std::int32_t toward(std::int32_t from, std::int32_t to, std::int32_t limit) {
    return from + std::clamp(to - from, -limit, limit);
}

}  // namespace

bool AvatarMoverProcess::right_steers() const {
    const SteeringState& s = world.steering;
    return s.right_down && s.right_used && s.right_steering;
}

// Callers that still need something from the plan copy it before this call. The counters go with
// it, so the next plan starts from zero.
void AvatarMoverProcess::drop_ledge_plan() {
    ledge_state = no_ledge;
    ledge_plan = LedgePlan{};
    ledge_frames = 0;
    ledge_highest_z = 0;
    ledge_anim_cleared = false;
    ledge_on_line = false;
}

// Needs a free Avatar: not animating, not hanging and with no plan under way. On success the
// approach begins in this same run, and approach_ledge leads on to a plain climb or to pull_up.
bool AvatarMoverProcess::find_ledge(std::int32_t direction, bool standing, bool may_show_message) {
    Actor* a = avatar();
    if (!a || (a->actor_flags & actor_flag::animating) || (a->flags & hanging_flag) ||
        ledge_state != no_ledge)
        return false;
    SteeringState& s = world.steering;
    const bool steered = (right_steers() || s.key_up || s.key_down || s.careful_held || s.stick_active) &&
                         (a->last_anim == walk || a->last_anim == running);
    LedgeSearch search(world, world, world, world.upkeep, avatar_id, animation.simulate,
                       LedgeSearch::ledge_climb_limit, LedgeSearch::ledge_work_limit);
    LedgePlan plan;
    if (!ledge_finder(search, direction, standing, steered, plan)) {
        // The span UINT32_MAX makes this only a check that the hold does not start after now,
        // which keeps the next line's subtraction from wrapping. The message comes once a hold,
        // after 400 ms, and again only when 20000 ms have passed since the last.
        if (may_show_message && !no_ledge_shown && within(s.now_ms, hold_started_ms, UINT32_MAX) &&
            s.now_ms - hold_started_ms >= no_ledge_after_ms &&
            !(last_no_ledge_ms != 0 && within(s.now_ms, last_no_ledge_ms, no_ledge_again_ms - 1))) {
            no_ledge_shown = true;
            last_no_ledge_ms = s.now_ms;
            if (world.toast_hook) world.toast_hook("No ledge in reach");
        }
        return false;
    }
    log_line("ledge: %s %d up (action %u%s), dir %d, %d away (spot %d,%d)",
             plan.hang ? "jump, hang and pull up" : "climb", plan.height,
             static_cast<unsigned>(plan.climb.action), plan.climb.has_landing ? ", steered" : "",
             plan.direction, plan.distance, plan.spot.x, plan.spot.y);
    s.ledge_marker = LedgeMarker{plan.marker.x, plan.marker.y, plan.marker.z, plan.direction, marker_frames};
    ledge_tried = true;
    assist.active = false;
    drop_ledge_plan();
    ledge_state = approaching;
    ledge_plan = plan;
    a->direction = static_cast<std::uint8_t>(plan.direction);
    idle_frames = 0;
    approach_ledge();
    return true;
}

// True means the run is used up; false means the plan is dropped and run() goes on to steering
// with the same input.
bool AvatarMoverProcess::approach_ledge() {
    Actor* a = avatar();
    if (!a) return false;
    const SteeringState& s = world.steering;
    ++ledge_frames;
    bool give_up = ledge_frames > approach_runs || world.talk.avatar_stasis || a->z != ledge_plan.spot.z;
    if (!give_up && (right_steers() || s.stick_active)) {
        const std::int32_t asked = right_steers() ? s.pointer_dir : s.stick_dir;
        // Steering has to point two eighths or more away from both the ledge and the facing
        // direction to end the approach: with both at 2, a pointer at 3 keeps it and one at 4 ends
        // it.
        give_up =
            direction_angle(asked, ledge_plan.direction) >= 2 && direction_angle(asked, a->direction) >= 2;
    }
    if (give_up) {
        drop_ledge_plan();
        ledge_tried = false;
        return false;
    }

    const WorldPoint spot = ledge_plan.spot;
    const std::int32_t dx = step_x(ledge_plan.direction);
    const std::int32_t dy = step_y(ledge_plan.direction);
    const ItemBox box = world.collision.item_box(avatar_id);
    const std::uint16_t flags = world.collision.shape_flags(avatar_id);
    const WorldPoint from{a->x, a->y, a->z};
    WorldPoint at = from;
    for (int i = 0; i < approach_sub_steps && !(at.x == spot.x && at.y == spot.y); ++i) {
        // First onto the line through the spot along the direction, then along it to the spot.
        WorldPoint target = spot;
        if (!ledge_on_line) {
            // m is how far along the direction the spot still lies, so target is the nearest point
            // on the line through it. For direction 2 at (100, 60) with the spot at (140, 50), m
            // is 40 and target (100, 50): the sideways offset goes first. A diagonal step has
            // squared length 2, hence the halving.
            std::int32_t m = dx * (spot.x - at.x) + dy * (spot.y - at.y);
            if (dx != 0 && dy != 0) m /= 2;
            target = {spot.x - m * dx, spot.y - m * dy, spot.z};
            if (at == target) {
                ledge_on_line = true;
                target = spot;
            }
        }
        const WorldPoint next{toward(at.x, target.x, approach_step), toward(at.y, target.y, approach_step),
                              at.z};
        const SurfaceInfo there =
            world.collision.surface_scan(next.x, next.y, next.z, box.dx, box.dy, box.dz, flags, avatar_id, &box);
        // Stopping at the last place that was both free and supported keeps the approach from
        // entering a wall or walking off an edge.
        if (!there.free || !there.supported) break;
        at = next;
        if (at == target) ledge_on_line = true;
    }
    const bool on_spot = at.x == spot.x && at.y == spot.y;
    if (at == from && !on_spot) {
        drop_ledge_plan();
        ledge_tried = false;
        return false;
    }
    if (!(at == from)) world.move_item(avatar_id, at.x, at.y, at.z, true);
    if (!on_spot) return true;

    const LedgePlan plan = ledge_plan;
    drop_ledge_plan();
    a->direction = static_cast<std::uint8_t>(plan.direction);
    if (!plan.hang) {
        start_plan_action(plan.climb, plan.direction);
        return true;
    }
    LedgeSearch search(world, world, world, world.upkeep, avatar_id, animation.simulate,
                       LedgeSearch::pull_up_climb_limit, LedgeSearch::pull_up_work_limit);
    LedgeClimb climb;
    // The way up from the hang point is searched before the jump, so the Avatar does not jump to a
    // place he could not climb from. The plan is already dropped, so a failure leaves no state
    // behind.
    if (!pull_up_finder(search, plan.hang_point, plan.direction, climb)) return true;
    ledge_plan = plan;
    ledge_plan.climb = climb;
    ledge_state = pulling_up;
    ledge_highest_z = a->z;
    start_avatar_action(jump_up, plan.direction, 0);
    return true;
}

// Works in stages over several runs: it waits while jump_up lifts the Avatar, stops that action
// and gravity, brings him to the hang point's height and then shifts him sideways. Reaching the
// point starts the hang; a blocked step or the run limit makes him fall.
void AvatarMoverProcess::pull_up() {
    Actor* a = avatar();
    if (!a) return;
    ++ledge_frames;
    const WorldPoint target = ledge_plan.hang_point;
    if (!ledge_anim_cleared) {
        const Process* anim = world.kernel.find_process(avatar_id, process_type::actor_anim);
        // Compared before the maximum is updated, so the first run in which he sinks below his
        // highest point ends the wait.
        const bool lifting = anim && anim->live() && a->z < target.z && a->z >= ledge_highest_z;
        ledge_highest_z = std::max(ledge_highest_z, a->z);
        if (lifting && ledge_frames < lift_wait_runs) return;
        world.kernel.kill_processes(avatar_id, process_type::actor_anim);
        world.kernel.kill_processes(avatar_id, process_type::gravity);
        a->actor_flags &= ~actor_flag::animating;
        ledge_anim_cleared = true;
    }
    WorldPoint next{a->x, a->y, a->z};
    // Height comes first and the sideways move waits for it, 16 units a run at most: 60 units up
    // take four runs of 16, 16, 16 and 12.
    if (a->z == target.z) {
        next.x = toward(a->x, target.x, pull_up_step_xy);
        next.y = toward(a->y, target.y, pull_up_step_xy);
    } else {
        next.z = toward(a->z, target.z, pull_up_step_z);
    }
    const ItemBox box = world.collision.item_box(avatar_id);
    const SurfaceInfo there = world.collision.surface_scan(next.x, next.y, next.z, box.dx, box.dy, box.dz,
                                                 world.collision.shape_flags(avatar_id), avatar_id, &box);
    if (!there.free || ledge_frames >= pull_up_runs) {
        drop_ledge_plan();
        world.fall_item(avatar_id);
        return;
    }
    world.move_item(avatar_id, next.x, next.y, next.z, true);
    if (!(next == target)) return;
    const std::int32_t direction = ledge_plan.direction;
    drop_ledge_plan();
    a->direction = static_cast<std::uint8_t>(direction);
    // hang takes this as a jump input under responsive controls, so the Avatar pulls himself up
    // without a further press.
    after_hang = true;
    start_avatar_action(hang_action, direction, 0);
}

// With last_anim no longer hang_action, run() stops calling hang, and the no-catch time holds off
// catch_in_jump for a jump begun right after.
void AvatarMoverProcess::drop_from_hang(Actor& a) {
    SteeringState& s = world.steering;
    a.flags &= ~hanging_flag;
    a.last_anim = stand;
    s.no_catch_until_ms = s.now_ms + no_catch_ms;
    world.fall_item(avatar_id);
}

void AvatarMoverProcess::hang() {
    Actor* a = avatar();
    if (!a || world.talk.avatar_stasis) return;
    SteeringState& s = world.steering;
    const std::int32_t facing = a->direction;
    bool wanted = true;
    // A left press still inside the double-click time, or one already used, is no wish to climb;
    // then only the pad's jump counts. In other cases wanted stays true.
    if (!s.key_jump && (s.left_used || (s.left_down && within(s.now_ms, s.left_pressed_ms, double_click_ms))))
        wanted = s.pad_jump;
    bool by_jump_input = false;
    if (responsive()) {
        std::int32_t steer = -1;
        if (s.right_down)
            steer = s.pointer_dir;
        else if (s.stick_active)
            steer = s.stick_dir;
        else if (s.key_up)
            steer = facing;
        else if (s.key_down)
            steer = turn_by(facing, 4);
        const bool ahead = steer >= 0 && direction_angle(steer, facing) < 2;
        const bool back = steer >= 0 && direction_angle(steer, turn_by(facing, 4)) < 2;
        if (s.jump_held || s.key_jump || s.pad_jump || ahead || space_recent() || after_hang) {
            wanted = true;
            by_jump_input = true;
        }
        s.pad_jump = false;
        // Steering back or careful outranks a held jump, so the Avatar can let go although jump
        // would pull him up.
        if (back || s.careful_held) {
            after_hang = false;
            return drop_from_hang(*a);
        }
        if (!wanted && steer < 0 && !s.jump_held) return drop_from_hang(*a);
        if (!wanted) return;
    } else if (!wanted) {
        const bool steering = right_steers() || s.key_up || s.key_down || s.careful_held || s.stick_active;
        if (steering && try_action(hang_climb, facing, true) == 2) return;
        return drop_from_hang(*a);
    }

    s.left_used = true;
    LedgeClimb climb{hang_climb, false, {}};
    bool have = try_action(hang_climb, facing, true) == 2;
    if (!have && responsive() && !(by_jump_input && !world.easy_ledges)) {
        LedgeSearch search(world, world, world, world.upkeep, avatar_id, animation.simulate,
                           LedgeSearch::pull_up_climb_limit, LedgeSearch::pull_up_work_limit);
        have = pull_up_finder(search, WorldPoint{a->x, a->y, a->z}, facing, climb);
    }
    if (!have) {
        // Only a hang that pull_up or catch_in_jump began ends here when there is no way up; any
        // other goes on.
        if (after_hang) {
            after_hang = false;
            drop_from_hang(*a);
        }
        return;
    }
    a->flags &= ~hanging_flag;
    start_plan_action(climb, facing);
    after_hang = false;
    // If jump is still held, the hold counts as having tried a ledge, so it does not go straight
    // on to another one at the top.
    ledge_tried = s.jump_held;
}

bool AvatarMoverProcess::catch_in_jump(std::int32_t previous_z) {
    Actor* a = avatar();
    SteeringState& s = world.steering;
    if (!a || !responsive() || !world.easy_ledges || !s.jump_held || ledge_state != no_ledge ||
        world.talk.avatar_stasis || s.now_ms < s.no_catch_until_ms)
        return false;
    const std::int32_t last = a->last_anim;
    if (last != jump_up && last != running_jump && last != forward_jump && last != forward_jump_alt)
        return false;
    const Process* anim = world.kernel.find_process(avatar_id, process_type::actor_anim);
    // Only a falling Avatar catches: his height must be below last run's, and a negative previous
    // height is not used for the comparison.
    if (!anim || !anim->live() || previous_z < 0 || a->z >= previous_z) return false;

    LedgeSearch search(world, world, world, world.upkeep, avatar_id, animation.simulate,
                       LedgeSearch::catch_climb_limit, LedgeSearch::catch_work_limit);
    LedgeCatch grab;
    if (!catch_finder(search, previous_z - a->z, grab)) return false;
    world.kernel.kill_processes(avatar_id, process_type::actor_anim);
    a->actor_flags &= ~actor_flag::animating;
    world.move_item(avatar_id, grab.hang_point.x, grab.hang_point.y, grab.hang_point.z, true);
    a->direction = static_cast<std::uint8_t>(grab.direction);
    s.ledge_marker = LedgeMarker{grab.marker.x, grab.marker.y, grab.marker.z, grab.direction, marker_frames};
    after_hang = true;
    ledge_tried = true;
    start_avatar_action(hang_action, grab.direction, 0);
    log_line("ledge: caught in a jump at %d,%d,%d", grab.hang_point.x, grab.hang_point.y,
             grab.hang_point.z);
    return true;
}

}  // namespace vr
