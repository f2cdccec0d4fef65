/*
 * Turns the input in world.steering into the Avatar's actions, one run() at a time. A run first
 * keeps the jump hold's bookkeeping, then lets a pull-up or a catch go ahead, waits while an
 * action or gravity is still at work, and after that tries a pending lift, a hang and a ledge
 * approach before it hands over to combat or normal steering. The steering starts actions through
 * start_avatar_action, which draws or puts away the weapon when the asked action needs it. Presses
 * are marked used by the branch that takes them, so a later run does not act on them again.
 */
#include "processes/avatar_mover.h"

#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "processes/game_processes.h"
#include "world/actor.h"
#include "world/process_types.h"
#include "world/world.h"

namespace vr {
namespace {

// Directions go round in eighths with 0 toward smaller y: 2 is larger x, 4 larger y and 6 smaller
// x. No direction is zero on both axes, which keeps divisions by a step's length valid.
constexpr std::int32_t unit_x[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr std::int32_t unit_y[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
// Bit n set: action n needs the weapon out (5, 7, 8, 9, 15, 58, 59, 60).
constexpr std::uint64_t armed_mask = 0x1C000000000083A0ull;

bool one_of(std::int32_t v, std::initializer_list<std::int32_t> set) {
    for (std::int32_t s : set)
        if (v == s) return true;
    return false;
}

bool within(std::uint32_t now, std::uint32_t then, std::uint32_t span) {
    return then <= now && now - then <= span;
}

bool live_process(const WorldProcesses& world, std::uint16_t pid) {
    const Process* p = pid ? world.kernel.get_process(pid) : nullptr;
    return p && p->live();
}

}  // namespace

std::int32_t step_x(std::int32_t d) {
    return unit_x[d & 7];
}
std::int32_t step_y(std::int32_t d) {
    return unit_y[d & 7];
}
// In C++ the remainder of a negative number is negative, hence the second step: 0 turned by -1
// gives -1, then 7.
std::int32_t turn_by(std::int32_t d, std::int32_t steps) {
    return ((d + steps) % 8 + 8) % 8;
}
std::int32_t direction_angle(std::int32_t a, std::int32_t b) {
    const std::int32_t d = ((a - b) % 8 + 8) % 8;
    return d > 4 ? 8 - d : d;
}

AvatarMoverProcess::AvatarMoverProcess(World& w) : world(w), animation(default_animation_link(w, w, w, w)) {
    type = process_type::avatar_mover;
}

// The range test comes first because shifting a 64-bit value by a negative count or by 64 and more
// is undefined.
bool AvatarMoverProcess::armed_action(std::int32_t action) {
    return action >= 0 && action < 61 && ((armed_mask >> action) & 1) != 0;
}

Actor* AvatarMoverProcess::avatar() const {
    return actor_of(world, avatar_id);
}

bool AvatarMoverProcess::busy(const Actor& a) const {
    return (a.actor_flags & actor_flag::animating) ||
           world.kernel.count_exact(avatar_id, process_type::actor_anim) > 0;
}

bool AvatarMoverProcess::responsive() const {
    return world.controls_responsive;
}
bool AvatarMoverProcess::assisting() const {
    return world.controls_responsive && world.movement_assist;
}
std::uint32_t AvatarMoverProcess::world_step() const {
    return world.kernel.frame / 2;
}

// Compares the two press times with each other and not with now, so a double click stays valid
// until some branch sets left_used.
bool AvatarMoverProcess::double_click_left() const {
    const SteeringState& s = world.steering;
    return !s.left_used && within(s.left_pressed_ms, s.left_prev_pressed_ms, double_click_ms);
}

bool AvatarMoverProcess::attack_trigger_recent() const {
    const SteeringState& s = world.steering;
    return s.attack_pressed_ms != 0 && within(s.now_ms, s.attack_pressed_ms, recent_press_ms);
}

bool AvatarMoverProcess::space_recent() const {
    const SteeringState& s = world.steering;
    return s.jump_pressed_ms != 0 && within(s.now_ms, s.jump_pressed_ms, recent_press_ms);
}

bool AvatarMoverProcess::moving_input() const {
    const SteeringState& s = world.steering;
    return s.right_down || s.key_up || s.key_down || s.stick_active;
}

// load reads the same five values in the same order, so a change here needs the same change there.
// The ledge plan, the pending lift and the hold counters are not stored.
void AvatarMoverProcess::save(SaveWriter& out) const {
    out.put_u32(static_cast<std::uint32_t>(idle_frames));
    out.put_u32(static_cast<std::uint32_t>(idle_action));
    out.put_flag(reverse_latch);
    out.put_u32(static_cast<std::uint32_t>(reverse_direction));
    out.put_flag(walking);
}

void AvatarMoverProcess::load(SaveReader& in) {
    idle_frames = static_cast<std::int32_t>(in.read_u32());
    idle_action = static_cast<std::int32_t>(in.read_u32());
    // Only the two idle looks are fidgets; anything else from a damaged save would start at random.
    if (idle_action != look_a && idle_action != look_b) idle_action = look_b;
    reverse_latch = in.read_flag();
    // A direction outside 0..7 from a damaged save would index the step tables.
    reverse_direction = static_cast<std::int32_t>(in.read_u32() & 7);
    walking = in.read_flag();
}

// May play another action than the one asked: going from an unarmed action to an armed one gives
// ready_weapon, the reverse gives put_away, and the caller has to ask again in a later run.
// Getting up and lying down are exempt. Returns the process id, or 0 if nothing was started.
std::uint16_t AvatarMoverProcess::start_avatar_action(std::int32_t action, std::int32_t direction,
                                                      std::uint16_t wait_pid, const WorldPoint* aim) {
    Actor* a = avatar();
    if (!a) return 0;
    const std::int32_t last = a->last_anim;
    if (!one_of(action, {get_up, ready_weapon, put_away, down_a, down_b}) &&
        !one_of(last, {get_up, down_a, down_b})) {
        if (armed_action(action) && !armed_action(last))
            action = ready_weapon;
        else if (!armed_action(action) && armed_action(last))
            action = put_away;
    }
    const std::uint16_t pid = world.start_actor_anim(avatar_id, action, direction, 0);
    Process* p = pid ? world.kernel.get_process(pid) : nullptr;
    if (!p) return 0;
    if (wait_pid) p->wait_for(wait_pid);
    const std::int32_t skip = one_of(action, {walk, running, advance, careful}) ? carried_frames : 0;
    // Cleared for each action started, so frames carried from a cut walk cannot shorten a later,
    // unrelated one.
    carried_frames = 0;
    if (skip > 0 || aim) animation.configure(*p, skip, aim);
    return pid;
}

// Responsive controls do not play a turn: they start a stance or stand in the new direction, and
// nothing if he faces it already. A result of 0 means there is nothing to wait for.
std::uint16_t AvatarMoverProcess::turn_avatar(std::int32_t direction) {
    Actor* a = avatar();
    if (direction < 0 || !a) return 0;
    if (!responsive()) return animation.turn_to(avatar_id, direction);
    if (direction == a->direction) return 0;
    const bool combat =
        (a->actor_flags & (actor_flag::in_combat | actor_flag::combat_held)) == actor_flag::in_combat;
    return start_avatar_action(combat ? stance : stand, direction, 0);
}

// A dry run that starts nothing. Callers take anything but 0 as good enough for a step and ask for
// 2 before a climb.
std::int32_t AvatarMoverProcess::try_action(std::int32_t action, std::int32_t direction, bool check_landing) {
    return animation.simulate(avatar_id, action, direction, nullptr, check_landing).result;
}

bool AvatarMoverProcess::attack_ready() const {
    const Actor* a = avatar();
    if (!a) return false;
    // Levelling's heavy-weapon delay is not kept by the levelling rules yet: it adds nothing.
    const std::uint32_t recovery = a->dexterity < 25 ? 25u - a->dexterity : 0u;
    // Dexterity 20 gives a recovery of 5, and the comparison is strict: after a blow at step 100
    // the next can come at step 106. From dexterity 25 up the wait is a single step.
    return world.steering.last_attack_step + recovery < world_step();
}

// Decides whether new input may cut the running action, ends it if so and lets run() start the
// next one in the same run. Only walking and standing actions can be cut; blows, jumps and climbs
// are never cut here.
bool AvatarMoverProcess::may_interrupt() {
    Actor* a = avatar();
    if (!a) return false;
    auto* anim =
        process_as<ActorAnimProcess>(world.kernel.find_process(avatar_id, process_type::actor_anim));
    if (!anim || !anim->live()) return false;
    if (live_process(world, a->gravity_pid) || world.talk.avatar_stasis || (a->flags & hanging_flag)) return false;
    const bool moving = one_of(anim->action, {walk, running, advance, retreat, careful});
    const bool standing = one_of(anim->action, {stand, stance, look_a, look_b});
    if (!moving && !standing) return false;

    const SteeringState& s = world.steering;
    std::int32_t dir = -1;
    std::int32_t reach = 1;
    if (s.right_down) {
        dir = s.pointer_dir;
        reach = s.pointer_reach;
    } else if (s.stick_active) {
        dir = s.stick_dir;
        reach = s.stick_reach;
    } else if (s.key_up || s.key_down) {
        // Keys steer relative to the facing direction, which walking itself changes, so the
        // direction already walked is taken as the wanted one.
        dir = last_walk_direction >= 0 ? last_walk_direction : a->direction;
    }
    const bool combat =
        (a->actor_flags & (actor_flag::in_combat | actor_flag::combat_held)) == actor_flag::in_combat;
    const std::int32_t speed = s.careful_held ? 0 : s.run_held ? 2 : reach;
    const std::int32_t wanted = speed == 0 ? careful : speed == 2 ? running : combat ? advance : walk;

    bool cut = false;
    if (combat)
        cut = double_click_left() || attack_trigger_recent();
    else
        cut = s.key_jump || s.pad_jump || space_recent();
    if (!cut) {
        // Standing gives way to any direction. A walk goes on while direction and speed stay the
        // same; in combat the speed is not compared.
        if (standing) {
            cut = dir >= 0;
        } else if (dir == last_walk_direction && (combat || wanted == last_walk_action)) {
            cut = false;
        } else {
            // A change of direction or speed keeps the step rhythm: the new walk skips what was played.
            if (dir >= 0) carried_frames = animation.frames_played(*anim);
            cut = true;
        }
    }
    if (!cut) return false;
    assist.active = false;
    // Cut short, the action has not finished its half: its end must leave the first-step flag alone.
    anim->stepped = 0;
    anim->terminate();
    return true;
}

void AvatarMoverProcess::run() {
    Actor* a = avatar();
    if (!a || (a->actor_flags & actor_flag::dead)) return;
    SteeringState& s = world.steering;

    if (s.jump_held && !jump_was_held) {
        hold_started_ms = s.now_ms;
        no_ledge_shown = false;
        hold_frames = 0;
    }
    if (!s.jump_held)
        ledge_tried = false;
    else
        ++hold_frames;
    jump_was_held = s.jump_held;
    if (s.ledge_marker.frames > 0) --s.ledge_marker.frames;
    const std::int32_t previous_z = last_z;
    last_z = a->z;

    // The pull-up and the catch come before the busy test because they work while the jump's
    // action is still playing; behind it they would wait until the action had ended.
    if (ledge_state == pulling_up) {
        pull_up();
        return;
    }
    if (catch_in_jump(previous_z)) return;

    if (busy(*a) && !(responsive() && may_interrupt())) {
        idle_frames = 0;
        return;
    }
    if (live_process(world, a->gravity_pid)) {
        idle_frames = 0;
        return;
    }
    if (world.fast_center_valid && !(a->flags & item_flag::fast_area)) return;

    if (lift_dz > 0) {
        const std::int32_t dz = lift_dz;
        // Cleared before the room is tested, so a lift is tried once. If the place is no longer
        // free, the run goes on as if there had been none.
        lift_dz = 0;
        const std::int32_t x = a->x + lift_forward * step_x(lift_direction);
        const std::int32_t y = a->y + lift_forward * step_y(lift_direction);
        const ItemBox box = world.collision.item_box(avatar_id);
        const SurfaceInfo fit = world.collision.surface_scan(x, y, a->z + dz, box.dx, box.dy, box.dz,
                                                   world.collision.shape_flags(avatar_id), avatar_id, &box);
        if (fit.free) {
            world.move_item(avatar_id, x, y, a->z + dz, true);
            a->direction = static_cast<std::uint8_t>(lift_direction);
            start_avatar_action(hang_action, lift_direction, 0);
            return;
        }
    }
    if (a->last_anim == hang_action && (a->flags & hanging_flag)) {
        hang();
        return;
    }
    if (ledge_state == approaching && approach_ledge()) return;

    if ((a->actor_flags & (actor_flag::in_combat | actor_flag::combat_held)) == actor_flag::in_combat)
        combat_steering(*a);
    else
        normal_steering(*a);
}

void AvatarMoverProcess::normal_steering(Actor& a) {
    SteeringState& s = world.steering;
    const std::int32_t last = a.last_anim;
    const std::int32_t facing = a.direction;

    if (a.actor_flags & actor_flag::combat_held) {
        const bool keeps_running =
            (s.right_down && s.right_used) || s.key_up || s.key_down || s.careful_held || s.stick_active;
        // The combat mode set aside by a run comes back when the movement input ends. From a run
        // the Avatar slows to a walk first, and ready_weapon waits for it; w is 0 otherwise.
        if (!keeps_running) {
            a.actor_flags &= ~actor_flag::combat_held;
            world.set_in_combat(avatar_id);
            const std::uint16_t w =
                (last == running || last == running_jump) ? start_avatar_action(walk, facing, 0) : 0;
            start_avatar_action(ready_weapon, facing, w);
            return;
        }
    }
    if (armed_action(last)) {
        // Started directly, because start_avatar_action could turn the stand after an armed action
        // into another put_away.
        const std::uint16_t away = world.start_actor_anim(avatar_id, put_away, facing, 0);
        const std::uint16_t st = world.start_actor_anim(avatar_id, stand, facing, 0);
        if (Process* p = st && away ? world.kernel.get_process(st) : nullptr) p->wait_for(away);
        return;
    }
    if (world.talk.avatar_stasis) {
        s.pad_jump = false;
        if (last == running) start_avatar_action(stand, facing, start_avatar_action(walk, facing, 0));
        walking = false;
        return;
    }
    if (!(s.right_down && s.right_used)) s.right_steering = false;

    bool want_jump = false;
    // Left with right held and steering is a jump. When both were pressed within the double-click
    // time, the two within calls cover either order, as within is false if its second time is the
    // later.
    if (!s.left_used && s.left_down) {
        if (s.right_down && s.right_used && s.right_steering) {
            want_jump = true;
        } else if (s.right_down && !s.right_used &&
                   (within(s.left_pressed_ms, s.right_pressed_ms, double_click_ms) ||
                    within(s.right_pressed_ms, s.left_pressed_ms, double_click_ms))) {
            s.right_used = true;
            want_jump = true;
        } else {
            want_jump = s.right_steering || s.careful_held;
        }
        if (want_jump) s.left_used = true;
    } else if (s.key_jump || s.pad_jump || (responsive() && space_recent())) {
        s.jump_pressed_ms = 0;
        // Once this hold has tried a ledge, it does not also jump; a new press is needed.
        want_jump = !(responsive() && world.easy_ledges && ledge_tried && s.jump_held);
    }
    if (want_jump) {
        const bool toward = s.right_down || !s.right_used;
        bool moving = s.key_up || s.key_down || s.careful_held || (toward && s.right_steering);
        if (s.pad_jump && !toward) {
            s.pad_jump = false;
            moving = s.stick_active;
        }
        jump(moving, toward);
        return;
    }
    // A held jump input looks for a ledge again every sixth run until it has tried one.
    if (responsive() && world.easy_ledges && s.jump_held && !ledge_tried && hold_frames % 6 == 0 &&
        find_ledge(jump_direction(a, s.right_down), false, true))
        return;

    std::int32_t dir = -1;
    std::int32_t reach = 1;
    if (s.right_down || !s.right_used) {
        if (!s.right_used && s.right_down && within(s.now_ms, s.right_pressed_ms, double_click_ms - 1) &&
            !walking && s.pointer_object == avatar_id)
            return;  // it may become a double click on the Avatar
        s.right_used = true;
        s.right_steering = true;
        dir = s.pointer_dir;
        reach = s.pointer_reach;
        reverse_latch = false;
    } else if (s.key_up || s.key_down) {
        std::int32_t base = facing;
        // The latch keeps the way back steady. Facing 0, down gives 4 and the Avatar turns there;
        // worked out afresh from facing 4 it would give 0 and send him back. A side key adds an
        // eighth each run, so 4 with right becomes 5, then 6.
        if (s.key_down) base = reverse_latch ? reverse_direction : turn_by(facing, 4);
        if (s.key_right && !s.key_left)
            base = turn_by(base, 1);
        else if (s.key_left && !s.key_right)
            base = turn_by(base, -1);
        if (s.key_down) {
            reverse_latch = true;
            reverse_direction = base;
        } else {
            reverse_latch = false;
        }
        dir = base;
    } else if (s.stick_active) {
        reverse_latch = false;
        dir = s.stick_dir;
        reach = s.stick_reach;
    } else if (s.key_left != s.key_right) {
        reverse_latch = false;
        turn_avatar(turn_by(facing, s.key_right ? 1 : -1));
        idle_frames = 0;
        return;
    } else {
        reverse_latch = false;
    }

    if (dir < 0) {
        walking = false;
        last_walk_direction = -1;
        assist.active = false;
        if (last == running) {
            if (responsive())
                start_avatar_action(stand, facing, 0);
            else
                start_avatar_action(stand, facing, start_avatar_action(walk, facing, 0));
        } else if (last == stand || (last >= 27 && last <= 33)) {
            idle(a);
        } else {
            start_avatar_action(stand, facing, 0);
            idle_frames = 0;
        }
        return;
    }

    const std::int32_t speed = s.run_held ? 2 : s.careful_held ? 0 : reach;
    std::int32_t action = walk;
    if (speed == 0)
        action = careful;
    else if (speed == 2)
        action = (responsive() || one_of(last, {walk, running, running_jump})) ? running : walk;
    last_walk_direction = dir;
    last_walk_action = action;
    walk_step(a, action, dir);
    walking = true;
}

// The limits are drawn anew on each run, so the chance of a change grows with idle_frames instead
// of being fixed in advance: at 151 frames the stand can first give way to a look.
void AvatarMoverProcess::idle(Actor& a) {
    ++idle_frames;
    if (a.last_anim == look_a || a.last_anim == look_b) {
        if (idle_frames <= 30 + world.random(1501)) return;
        start_avatar_action(stand, a.direction, 0);
        return;
    }
    if (idle_frames <= 150 + world.random(3001)) return;
    std::int32_t next = idle_action == look_a ? look_b : look_a;
    if (world.random(5) == 0) next = idle_action;
    idle_action = next;
    world.start_actor_anim(avatar_id, next, a.direction, 0);
    idle_frames = 1;
}

}  // namespace vr
