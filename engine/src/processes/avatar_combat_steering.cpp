// The mover in combat mode: getting up, blocks, attacks, kicks and moving with the weapon out.
#include "processes/avatar_mover.h"
#include "world/actor.h"
#include "world/world.h"

namespace vr {
namespace {

// The music that plays while the Avatar runs with combat mode set aside.
constexpr std::int32_t running_music_track = 110;

// A `then` later than `now` gives false, which also keeps the unsigned subtraction from wrapping
// to a huge span. Both ends count: with now 1300, then 1000 and span 300 it is true.
bool within(std::uint32_t now, std::uint32_t then, std::uint32_t span) {
    return then <= now && now - then <= span;
}

}  // namespace

std::int32_t AvatarMoverProcess::pointed_direction(const Actor& a) const {
    const SteeringState& s = world.steering;
    // The pointer on a character's figure sits above its feet: the screen angle to it can be a
    // direction off, and the blow would pass beside the one clicked. Struck, it is the way to him.
    const Actor* pointed = s.pointer_object != avatar_id ? actor_of(world, s.pointer_object) : nullptr;
    if (!pointed || pointed->grid_cell < 0) return s.pointer_dir;
    const std::int32_t dx = pointed->x - a.x, dy = pointed->y - a.y;
    return dx == 0 && dy == 0 ? s.pointer_dir : direction_of(dx, dy);
}

// The turn is played only without responsive controls, and its process id becomes the one the blow
// waits for. With responsive controls turn is 0, so the action starts at once in its new
// direction.
void AvatarMoverProcess::attack_with(Actor& a, std::int32_t action, std::int32_t direction, bool turn_first) {
    const std::uint16_t turn = turn_first && !responsive() ? animation.turn_to(avatar_id, direction) : 0;
    start_avatar_action(action, direction, turn);
    (void)a;
    // Blows and kicks share this stamp, and attack_ready measures the recovery from it, so a kick
    // delays the next blow just as a blow does.
    world.steering.last_attack_step = world_step();
    world.train_stat(0, 1 + world.random(2));
    world.train_stat(2, 2 + world.random(2));
}

// Chooses by priority: getting up, the raised block, a new block, a blow, a kick, movement and
// last a turn on the spot. The first branch that takes the run returns, and a click it consumes is
// marked used, or a later run would act on it again.
void AvatarMoverProcess::combat_steering(Actor& a) {
    SteeringState& s = world.steering;
    idle_frames = 0;
    walking = false;
    const std::int32_t last = a.last_anim;
    const std::int32_t facing = a.direction;

    if (last == down_a || last == down_b) {
        const std::uint16_t up = start_avatar_action(get_up, facing, 0);
        carried_frames = 0;
        // The inner call runs first, so the first gesture waits for the getting up and the second
        // for the first gesture. Clearing the flag makes this happen once.
        if (a.actor_flags & gestures_after_getting_up) {
            a.actor_flags &= ~gestures_after_getting_up;
            start_avatar_action(gesture, facing, start_avatar_action(gesture, facing, up));
        }
        return;
    }
    if (last == block_up) {
        if (!s.left_down && !s.block_held) start_avatar_action(block_down, facing, 0);
        return;
    }
    // Tested after the two cases above, so an Avatar in stasis can still get up and lower his
    // block but starts nothing new.
    if (world.talk.avatar_stasis) return;
    if (s.left_down && !s.left_used && s.now_ms - s.left_pressed_ms > double_click_ms) {
        s.left_used = true;
        const std::int32_t toward = pointed_direction(a);
        const std::uint16_t turn = responsive() ? 0 : animation.turn_to(avatar_id, toward);
        start_avatar_action(block_up, toward, turn);
        return;
    }
    if (s.block_held) {
        start_avatar_action(block_up, facing, 0);
        return;
    }

    // A press made during the recovery stays pending until recent_press_ms has passed, so the blow
    // falls once attack_ready allows it; 0 stands for no press.
    if (s.attack_pressed_ms != 0 && !within(s.now_ms, s.attack_pressed_ms, recent_press_ms))
        s.attack_pressed_ms = 0;
    const bool trigger = s.attack_pressed_ms != 0;
    const bool double_click = double_click_left();
    if ((trigger || double_click) && attack_ready()) {
        if (double_click && moving_input()) {
            s.left_used = true;
            attack_with(a, attack, facing, false);
        } else if (double_click) {
            s.left_used = true;
            attack_with(a, attack, pointed_direction(a), true);
        } else {
            s.attack_pressed_ms = 0;
            std::int32_t dir = facing;
            if (s.stick_active) {
                dir = s.stick_dir;
            } else if (s.pad_target != 0 && s.pad_target != avatar_id) {
                const auto at = world.item_position(s.pad_target);
                if (at) dir = direction_of(at->x - a.x, at->y - a.y);
            }
            attack_with(a, attack, dir, true);
        }
        return;
    }
    if (!s.right_used && within(s.right_pressed_ms, s.right_prev_pressed_ms, double_click_ms) &&
        s.pointer_object != avatar_id && attack_ready()) {
        s.right_used = true;
        // moving_input counts the right button too, so it is excluded here: keys or stick keep the
        // kick in the facing direction, while a right button still held aims at the pointer.
        const std::int32_t dir = moving_input() && !s.right_down ? facing : pointed_direction(a);
        attack_with(a, kick, dir, true);
        return;
    }

    std::int32_t dir = -1;
    bool fast = false;
    if (s.right_down) {
        dir = s.pointer_dir;
        fast = s.pointer_reach == 2 || s.run_held;
    } else if (!s.right_used && s.now_ms - s.right_pressed_ms > double_click_ms) {
        s.right_used = true;
        dir = s.pointer_dir;
        fast = s.pointer_reach == 2 || s.run_held;
    } else if (s.key_up || s.key_down) {
        // Facing 2 with down and right held gives 6, then 7. That is not the exact opposite of 2,
        // so it is no retreat below but an advance three eighths away.
        dir = s.key_down ? turn_by(facing, 4) : facing;
        if (s.key_left && !s.key_right)
            dir = turn_by(dir, -1);
        else if (s.key_right && !s.key_left)
            dir = turn_by(dir, 1);
        fast = s.key_up && s.run_held;
    } else if (s.stick_active) {
        dir = s.stick_dir;
        fast = s.stick_reach == 2;
    } else if (s.key_left != s.key_right) {
        turn_avatar(turn_by(facing, s.key_right ? 1 : -1));
        return;
    }

    if (dir >= 0) {
        if (fast) {
            // With combat_held set, run() hands over to normal_steering, which restores combat
            // mode once the movement input ends.
            a.actor_flags = (a.actor_flags & ~actor_flag::in_combat) | actor_flag::combat_held;
            if (world.sound) world.sound->play_override_music(running_music_track);
            start_avatar_action(responsive() ? running : walk, dir, 0);
            return;
        }
        if (last == running) {
            start_avatar_action(ready_weapon, facing, 0);
            return;
        }
        if (dir == turn_by(facing, 4)) {
            if (try_action(retreat, facing, false) != 0)
                start_avatar_action(retreat, facing, 0);
            else if (last != stance)
                start_avatar_action(stance, facing, 0);
            return;
        }
        last_walk_direction = dir;
        last_walk_action = advance;
        if (!responsive() && direction_angle(dir, facing) >= 2) {
            animation.turn_to(avatar_id, dir);
            return;
        }
        // A blocked way is tried one eighth to either side, so direction 0 tests 0, 1 and 7 and
        // takes the first whose trial gives anything but 0.
        for (std::int32_t d : {dir, turn_by(dir, 1), turn_by(dir, -1)}) {
            if (try_action(advance, d, false) != 0) {
                start_avatar_action(advance, d, 0);
                return;
            }
        }
        if (facing != dir)
            turn_toward(a, dir);
        else if (last != stance)
            start_avatar_action(stance, facing, 0);
        return;
    }

    last_walk_direction = -1;
    if (!s.left_used && !s.left_down && (responsive() || s.now_ms - s.left_pressed_ms > double_click_ms)) {
        s.left_used = true;
        turn_toward(a, pointed_direction(a));
    } else if (!s.right_used && (responsive() || s.now_ms - s.right_pressed_ms > double_click_ms)) {
        s.right_used = true;
        turn_toward(a, pointed_direction(a));
    } else if (last != stance) {
        start_avatar_action(stance, facing, 0);
    }
}

}  // namespace vr
