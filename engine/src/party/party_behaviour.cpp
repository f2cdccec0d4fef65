// Each companion's step of the world step: brought next to the Avatar after a map change, regaining
// strength, landing its queued blow, facing the Avatar in talk, defending itself while it waits,
// idling at home, and fighting or following.
#include <cmath>
#include <cstdlib>
#include <utility>

#include "party/actor_state.h"
#include "party/party.h"
#include "processes/avatar_animation_link.h"
#include "usecode/kernel.h"
#include "world/actor.h"
#include "world/current_map.h"
#include "world/process_types.h"
#include "world/world_features.h"
#include "world/world_map.h"
#include "world/world_processes.h"
#include "world/world_talk.h"

namespace vr {

namespace {

// Decides what one party member does in a world step, as a chain of checks where the first that
// applies ends the step. combat_step rules out death and a wrong map, restores strength, lands a
// blow that fight_step queued earlier, then branches on stasis, talk and the member's state.
// Waiting members and followers try fight_step before their quieter behaviour, while parted
// members go to parted_step. The shared PartyMember record carries targets and due ticks from one
// step to the next.
constexpr std::int32_t stand_action = 2;
// How near the Avatar must come for a companion at home to notice it.
constexpr std::int32_t notice_range = 383;

}  // namespace

void Party::combat_step(std::int32_t index) {
    Actor* a = member_actor_of(index);
    PartyMember& m = records[static_cast<std::size_t>(index)];
    if (!a || !is_alive(*a) || m.state == member_state::dead) return;
    const std::uint16_t id = a->objid;
    const Actor* avatar = find_actor(avatar_id);
    if (m.away) {
        if (avatar && avatar->grid_cell >= 0) place_near(index, View::any, Fallback::allowed, Effect::none);
        return;
    }
    // A member off the current map or its grid cannot act. Only a follower is marked away, which
    // makes a later step place it beside the Avatar.
    if (a->mapnum != world_map.map.map_number || a->grid_cell < 0) {
        if (m.state == member_state::following) m.away = true;
        return;
    }
    regenerate(index);
    if (m.strike_target != 0 && now() >= m.strike_due) {
        // The target is cleared before the hit, so one queued blow lands at most once. Reach is 48
        // here but 32 when the swing began, so a foe that shifted slightly is still struck.
        const std::uint16_t target = std::exchange(m.strike_target, 0);
        const Actor* t = find_actor(target);
        if (t && is_alive(*t) && within_reach(id, target, 48)) {
            features.receive_hit(target, id, direction_of(a->x - t->x, a->y - t->y), 0, 0);
            // Looked up again because the hit may have changed or removed actors.
            a = member_actor_of(index);
            if (!a) return;
            avatar = find_actor(avatar_id);
        }
    }
    if (world_talk.avatar_stasis) {
        processes.kernel.kill_processes(id, process_type::pathfind);
        return;
    }
    if (talk.member == index) {
        if (is_busy(id) || !avatar) return;
        const std::int32_t dir = direction_of(avatar->x - a->x, avatar->y - a->y);
        if (dir != a->direction) turn_actor_to(objects, processes, id, dir);
        return;
    }
    if (m.state == member_state::waiting) {
        if (fight_step(index) || is_busy(id)) return;
        if (a->actor_flags & actor_flag::in_combat) {
            a->actor_flags &= ~actor_flag::in_combat;
            processes.start_actor_anim(id, stand_action, a->direction, 0);
        }
        return;
    }
    if (m.state == member_state::in_world) return parted_step(index);
    if (m.state != member_state::following) return;
    if (avatar && avatar->grid_cell >= 0 && m.target != 0) {
        const double dx = static_cast<double>(avatar->x) - a->x, dy = static_cast<double>(avatar->y) - a->y;
        const bool far = std::sqrt(dx * dx + dy * dy) > 1200 || std::abs(avatar->z - a->z) > 160;
        // A follower drops its target and rejoins only while off screen, so the jump is not seen.
        // Offsets of 900 and 900 give about 1272, which is over 1200 and counts as far.
        if (far && !on_screen(a->x, a->y, a->z, 16) &&
            place_near(index, View::prefer_out_of_view, Fallback::none, Effect::none)) {
            m.target = 0;
            return;
        }
    }
    if (!fight_step(index)) follow_step(index);
}

void Party::parted_step(std::int32_t index) {
    Actor* a = member_actor_of(index);
    if (!a) return;
    PartyMember& m = records[static_cast<std::size_t>(index)];
    const Actor* avatar = find_actor(avatar_id);
    const auto near_avatar = [&] {
        if (!avatar || avatar->mapnum != a->mapnum) return false;
        const double dx = avatar->x - a->x, dy = avatar->y - a->y;
        return static_cast<std::int32_t>(std::sqrt(dx * dx + dy * dy)) <= notice_range;
    };
    if (m.flags.contains("came_home") && talk.member < 0 && !world_talk.conversation_blocks() &&
        near_avatar()) {
        m.flags.erase("came_home");
        bark(index, "found_again", true);
    }
    // A parted member never looks for trouble: it fights only once a target is set, as
    // on_actor_hit does.
    if (m.target != 0 && fight_step(index)) return;
    const auto tick = static_cast<std::int32_t>(now());
    if (is_busy(a->objid) || tick < m.act_due) return;
    // The draw adds 0 to 239, so idle turns come at least 180 to 419 ticks apart.
    m.act_due = tick + 180 + processes.random(240);
    std::int32_t dir = a->direction;
    if (near_avatar())
        dir = direction_of(avatar->x - a->x, avatar->y - a->y);
    else if (processes.random(3) == 0)
        dir = processes.random(8);
    if (dir != a->direction) turn_actor_to(objects, processes, a->objid, dir);
}

}  // namespace vr
