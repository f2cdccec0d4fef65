// The mover's walk step: the wanted action and its neighbours, slowing down, teetering and turning.
#include "processes/avatar_mover.h"
#include "world/actor.h"

namespace vr {

// Candidates are tried from most to least wanted, and the first one whose test gives 2 starts and
// ends the call. A result of 1 can only lead to teetering, and 0 counts as blocked. Each path
// starts at most one action or turn.
void AvatarMoverProcess::walk_step(Actor& a, std::int32_t action, std::int32_t direction) {
    hazard_stop = false;
    if (assisting()) {
        if (assist.active && follow_assist(action, direction)) return;
        if (walk_test(action, direction) == 0 && ask_assist(action, direction)) return;
        // The assist's own tests may have left the flag set, so it is cleared again; stand_or_turn
        // must only see what the tests below found.
        hazard_stop = false;
    }
    // Straight ahead comes first, then one step clockwise, then one step back: direction 2 gives
    // 2, 3, 1.
    const std::int32_t dirs[3] = {direction, turn_by(direction, 1), turn_by(direction, -1)};
    std::int32_t results[3] = {};
    for (int i = 0; i < 3; ++i) {
        results[i] = walk_test(action, dirs[i]);
        if (results[i] == 2) return start_in(a, action, dirs[i]);
    }
    if (action == careful) {
        if (results[0] == 1)
            teeter_rule(a, direction, false);
        else
            stand_or_turn(a, direction);
        return;
    }
    // Judged on the wanted action alone, before slowing down. A single 1 among the three makes it
    // false, which lets teeter_rule teeter.
    const bool all_blocked = results[0] == 0 && results[1] == 0 && results[2] == 0;
    const std::int32_t slower = action == running ? walk : careful;
    std::int32_t slow_results[3] = {};
    for (int i = 0; i < 3; ++i) {
        slow_results[i] = walk_test(slower, dirs[i]);
        if (slow_results[i] == 2) return start_in(a, slower, dirs[i]);
    }
    if (slower == careful) {
        for (int i = 0; i < 3; ++i)
            if (slow_results[i] == 1) return teeter_rule(a, dirs[i], all_blocked);
        return stand_or_turn(a, direction);
    }
    // A run that could not even walk goes on to careful steps.
    const std::int32_t ahead = walk_test(careful, direction);
    // Here an unsteady step straight ahead wins over a completing one to the side, unlike in the
    // loops above.
    if (ahead == 2) return start_in(a, careful, direction);
    if (ahead == 1) return teeter_rule(a, direction, all_blocked);
    for (int i = 1; i < 3; ++i)
        if (walk_test(careful, dirs[i]) == 2) return start_in(a, careful, dirs[i]);
    stand_or_turn(a, direction);
}

void AvatarMoverProcess::start_in(Actor& a, std::int32_t action, std::int32_t direction) {
    if (direction == a.direction || responsive()) {
        start_avatar_action(action, direction, 0);
        return;
    }
    const std::int32_t last = a.last_anim;
    // After a walk, run or stance, a turn of one step blends into the move. A sharper turn out of
    // a run first walks on in the old facing; from anything else the turn is played alone.
    if ((last == walk || last == running || last == stance) && direction_angle(direction, a.direction) < 2) {
        start_avatar_action(action, direction, 0);
    } else if (action == running && last == running) {
        start_avatar_action(walk, a.direction, 0);
    } else {
        animation.turn_to(1, direction);
    }
}

void AvatarMoverProcess::turn_toward(Actor&, std::int32_t direction) {
    if (responsive())
        turn_avatar(direction);
    else
        animation.turn_to(1, direction);
}

void AvatarMoverProcess::teeter_rule(Actor& a, std::int32_t toward, bool all_blocked) {
    // Having just teetered, the Avatar takes the careful step anyway, so steering on leads past
    // the edge.
    if (all_blocked || a.z < 1 || a.last_anim == teeter) return start_in(a, careful, toward);
    if (a.direction != toward) return turn_toward(a, toward);
    start_avatar_action(teeter, toward, 0);
}

void AvatarMoverProcess::stand_or_turn(Actor& a, std::int32_t direction) {
    if (a.direction != direction) return turn_toward(a, direction);
    // Needs hazard_stop from the current walk_step. A teeter is followed by a stand, and an Avatar
    // already standing without a hazard starts nothing.
    if (a.last_anim != teeter && hazard_stop)
        start_avatar_action(teeter, direction, 0);
    else if (a.last_anim != stand)
        start_avatar_action(stand, direction, 0);
}

}  // namespace vr
