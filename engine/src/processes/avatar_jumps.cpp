// The mover's jumps and climbs: forward, running and pointed jumps, climbing onto a ledge from
// where the Avatar stands, and the jump-and-grab lift.
#include <algorithm>
#include <cmath>

#include "gamedata/fix_switches.h"
#include "gamedata/log_line.h"
#include "processes/avatar_mover.h"
#include "world/actor.h"
#include "world/world.h"

namespace vr {
namespace {

// A standing jump lands this far ahead.
constexpr std::int32_t standing_jump_length = 96;
// The room a jump needs in front of the Avatar.
constexpr std::int32_t jump_room = 32;
// Landings are searched from this far above the Avatar and no further than this below it.
constexpr std::int32_t landing_search_above = 40;
// Counted from the Avatar's own height, not from the start of the search: at z 100 the search
// starts at 140 and a surface below 4 is not used.
constexpr std::int32_t landing_search_below = 96;
// The climb played from a hang when looking for a jump-and-grab.
constexpr std::int32_t hang_climb = 22;
// Ground under the pointer: type-flag byte 0, bit 3.
constexpr std::uint16_t ground_bit = 0x0008;

// A plain cast would cut toward zero. 96 / sqrt(2) is 67.88, which becomes 68, and the opposite
// direction gives -68, so jumps are equally long both ways.
std::int32_t round_half_away(double v) {
    return static_cast<std::int32_t>(std::lround(v));
}

}  // namespace

// The climbs are tried in rising number and the first whose trial returns 2 is played. False means
// that nothing was started, so the caller can fall back to a jump.
bool AvatarMoverProcess::climb(std::int32_t direction) {
    for (std::int32_t n = first_climb; n <= last_climb; ++n) {
        if (try_action(n, direction, true) != 2) continue;
        start_avatar_action(n, direction, 0);
        climb_trained(n);
        return true;
    }
    return false;
}

// The gain grows with the action number: climb 22 trains stat 0 by 5 and stat 2 by 10.
void AvatarMoverProcess::climb_trained(std::int32_t action) {
    world.train_stat(0, action - 17);
    world.train_stat(2, 2 * (action - 17));
}

// A climb whose trial completes is played as it is; one that does not needs the plan's landing to
// steer to, and without one nothing starts. Training comes last, so a climb that failed to start
// earns none.
bool AvatarMoverProcess::start_plan_action(const LedgeClimb& plan, std::int32_t direction) {
    const bool completes = try_action(plan.action, direction, true) == 2;
    if (!completes && !plan.has_landing) return false;
    if (start_avatar_action(plan.action, direction, 0, completes ? nullptr : &plan.landing) == 0)
        return false;
    climb_trained(plan.action);
    return true;
}

// The pointer goes before the stick, the stick before the keys, and the facing direction is left
// when none asks. Keys work from the facing direction: facing 0 with down and left gives 4, then
// 3.
std::int32_t AvatarMoverProcess::jump_direction(const Actor& a, bool toward_pointer) const {
    const SteeringState& s = world.steering;
    if (toward_pointer) return s.pointer_dir;
    if (s.stick_active) return s.stick_dir;
    std::int32_t direction = a.direction;
    if (s.key_up || s.key_down || s.key_left || s.key_right) {
        if (s.key_down) direction = turn_by(direction, 4);
        if (s.key_left && !s.key_right)
            direction = turn_by(direction, -1);
        else if (s.key_right && !s.key_left)
            direction = turn_by(direction, 1);
    }
    return direction;
}

// Responsive controls leave for jump_or_grab after the ledge search; the rest is the other control
// mode, in which a standing jump may first turn the Avatar and a moving one depends on the last
// action.
void AvatarMoverProcess::jump(bool moving, bool toward_pointer) {
    Actor* a = world.objects.avatar();
    if (!a) return;
    const SteeringState& s = world.steering;
    std::int32_t direction = toward_pointer ? s.pointer_dir : a->direction;
    if (responsive()) {
        // A held jump input with easy ledges looks for a ledge to take before jumping.
        if (world.easy_ledges && s.jump_held && find_ledge(jump_direction(*a, toward_pointer), !moving, true))
            return;
        return jump_or_grab(moving, toward_pointer);
    }

    const std::int32_t last = a->last_anim;
    if (!moving) {
        if (!toward_pointer && !s.key_jump && !s.left_down) {
            if (s.stick_active) direction = s.stick_dir;
            if (!climb(direction)) start_avatar_action(jump_up, direction, 0);
            return;
        }
        std::uint16_t turn = 0;
        if (s.left_down || toward_pointer) {
            direction = s.pointer_dir;
            turn = animation.turn_to(avatar_id, direction);
        }
        // climb starts its action with no process to wait for, so it is tried only when no turn is
        // pending; otherwise the climb would not wait for the turn.
        if (turn == 0 && climb(direction)) return;
        if (s.pointer_reach == 0 || s.careful_held) {
            start_avatar_action(jump_up, direction, turn);
            return;
        }
        if (!fix_switches().v212) {
            start_avatar_action(forward_jump, direction, turn);
            return;
        }
        const Footprint fp = world.item_footprint(avatar_id);
        // Levelling lets a weak Avatar jump as if he had 15 strength.
        const std::int32_t strength =
            world.leveling ? world.leveling->effective_strength(avatar_id, a->strength) : a->strength;
        // 32 units for each point of strength, with strength 0 counted as 1: strength 12 gives
        // 384. The limit below is tested on each axis by itself, so the area is a square.
        const std::int32_t reach = 32 * std::max<std::int32_t>(1, strength);
        // The footprint's middle lies half its size below x and y. The aim adds the same half
        // back, so the Avatar's middle and not his corner comes down on the pointed spot.
        const std::int32_t cx = a->x - fp.x / 2;
        const std::int32_t cy = a->y - fp.y / 2;
        const bool ground = s.pointer_object != avatar_id && world.objects.find(s.pointer_object) &&
                            (world.type_flags_of(s.pointer_object).shape_flags() & ground_bit);
        if (ground && std::abs(s.pointer_x - cx) <= reach && std::abs(s.pointer_y - cy) <= reach) {
            const WorldPoint aim{s.pointer_x + fp.x / 2, s.pointer_y + fp.y / 2, s.pointer_z};
            log_line("jump to %d,%d,%d (from %d,%d,%d)", aim.x, aim.y, aim.z, a->x, a->y, a->z);
            start_avatar_action(jump_up, direction, turn, &aim);
        } else {
            start_avatar_action(gesture, direction, turn);
        }
        return;
    }
    // The order decides: a run beats alternate_jump, and a careful jump without the pointer beats
    // a climb. The climb sits in a condition because calling climb already starts it; its branch
    // has nothing left to do.
    if (last == running || last == running_jump)
        start_avatar_action(running_jump, direction, 0);
    else if (a->actor_flags & alternate_jump)
        start_avatar_action(forward_jump_alt, direction, 0);
    else if (!toward_pointer && s.careful_held)
        start_avatar_action(jump_up, direction, 0);
    else if (!toward_pointer && climb(direction))
        return;
    else if (toward_pointer && (s.pointer_reach == 0 || s.careful_held))
        start_avatar_action(jump_up, direction, 0);
    else
        start_avatar_action(forward_jump, direction, 0);
}

void AvatarMoverProcess::jump_or_grab(bool moving, bool toward_pointer) {
    Item* item = world.objects.avatar_item();
    Actor* a = item ? item->as_actor() : nullptr;
    if (!a) return;
    const SteeringState& s = world.steering;
    const std::int32_t direction = jump_direction(*a, toward_pointer);
    const ItemBox box = world.collision.item_box(avatar_id);
    const std::uint16_t flags = world.collision.shape_flags(avatar_id);
    const auto fits = [&](std::int32_t x, std::int32_t y, std::int32_t z) {
        return world.collision.surface_scan(x, y, z, box.dx, box.dy, box.dz, flags, avatar_id, &box).free;
    };
    const std::int32_t dx = step_x(direction);
    const std::int32_t dy = step_y(direction);

    const bool standing = !moving && !toward_pointer;
    if (standing) {
        if (climb(direction)) return;
        const bool held = s.jump_held || s.key_jump || s.pad_jump;
        if (held && !(responsive() && world.easy_ledges)) {
            // Up to 36 spots are tried, nine heights by four distances, lowest and then nearest
            // first. Each that has room gets a trial of the climb from a hang there, and the first
            // that completes is remembered for run(), which does the lift after jump_up has ended.
            for (std::int32_t h = 8; h <= 72; h += 8) {
                for (std::int32_t f = 0; f <= 12; f += 4) {
                    const WorldPoint at{a->x + f * dx, a->y + f * dy, a->z + h};
                    if (!fits(at.x, at.y, at.z)) continue;
                    const TrialStart from{at, hang_action};
                    if (animation.simulate(avatar_id, hang_climb, direction, &from, true).result != 2)
                        continue;
                    lift_dz = h;
                    lift_direction = direction;
                    lift_forward = f;
                    start_avatar_action(jump_up, direction, 0);
                    log_line("ledge: jump and grab %d up, %d forward", h, f);
                    return;
                }
            }
        }
    }
    const std::int32_t ahead_x = a->x + dx * jump_room;
    const std::int32_t ahead_y = a->y + dy * jump_room;
    // The way ahead counts as open if the Avatar fits either 8 units up or level, so a low step
    // does not turn the jump into a jump_up.
    if (!fits(ahead_x, ahead_y, a->z + 8) && !fits(ahead_x, ahead_y, a->z)) {
        start_avatar_action(jump_up, direction, 0);
        return;
    }

    std::int32_t action = jump_up;
    WorldPoint landing;
    if (moving) {
        const std::int32_t last = a->last_anim;
        action = (last == running || last == running_jump) ? running_jump
                 : (a->actor_flags & alternate_jump)       ? forward_jump_alt
                                                           : forward_jump;
        const ActionTrial natural = animation.simulate(avatar_id, action, direction, nullptr, true);
        if (!natural.started) {
            start_avatar_action(action, direction, 0);
            return;
        }
        landing = natural.end;
    } else {
        const double length = std::sqrt(static_cast<double>(dx * dx + dy * dy));
        landing = {a->x + round_half_away(dx * standing_jump_length / length),
                   a->y + round_half_away(dy * standing_jump_length / length), a->z};
    }
    const Footprint fp = world.item_footprint(avatar_id);
    const SupportInfo under = world.collision.support_below(landing.x - fp.x / 2, landing.y - fp.y / 2,
                                                  a->z + landing_search_above, avatar_id);
    landing.z = under.found && under.top >= a->z - landing_search_below ? under.top : a->z;
    idle_frames = 0;
    // A moving jump with a good landing gets no aim and plays its natural course, while a standing
    // one is a jump_up that has to be steered to reach the landing.
    if (!world.movement_assist || world.collision.can_stand_at(avatar_id, landing.x, landing.y, landing.z)) {
        start_avatar_action(action, direction, 0, moving ? nullptr : &landing);
        return;
    }
    // No place to stand at the landing: look for a safe one around it at about the same distance.
    const std::int32_t natural = round_half_away(
        std::hypot(static_cast<double>(landing.x - a->x), static_cast<double>(landing.y - a->y)));
    WorldPoint safe;
    const bool found =
        world.collision.jump_landing(avatar_id, direction, natural, landing.x, landing.y, landing.z, safe);
    if (moving && !found) {
        start_avatar_action(action, direction, 0);
        return;
    }
    if (found) landing = safe;
    start_avatar_action(action, direction, 0, &landing);
}

}  // namespace vr
