/*
 * Runs one character's fight, taking one decision per run: settle on a target, turn towards it,
 * then strike, or walk to it when the strike would not reach. Whatever a run starts (a turn, an
 * attack, a walk, a round of loitering) is a process of its own that this one waits for, so the
 * next decision comes when that has ended. The target lives in the actor and is checked again at
 * each decision, while state and delay carry over what the last decision was and how long to hold
 * back.
 */
#include "processes/combat_process.h"

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "gamedata/game_data.h"
#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "processes/anim_tracker.h"
#include "processes/avatar_animation_link.h"
#include "processes/game_processes.h"
#include "processes/pathfind_process.h"
#include "world/actor.h"
#include "world/world_features.h"
#include "world/world_map.h"
#include "world/world_motion.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_settings.h"

namespace vr {

namespace {

constexpr std::int32_t attack_action = 7;
constexpr std::uint32_t stand_action = 2;
constexpr std::uint32_t combat_stance = 15;
// Actions 47 and 48 must stay neighbours: strike() picks between them by adding 0 or 1 to the
// first.
constexpr std::int32_t lunge_action = 47;
constexpr std::int32_t swing_action = 48;
// A DEX of this or more attacks again at once; each point below adds three runs of pause.
constexpr std::int32_t quick_dexterity = 25;
// With 25 as the quick mark, a DEX of 20 pauses 3 * (25 - 20) = 15 runs after an attack.
constexpr std::int32_t pause_per_point = 3;
constexpr std::int32_t regroup_base = 15;
constexpr std::int32_t regroup_spread = 30;
// This kind sees through feigned death like the undead.
constexpr std::uint16_t sharp_eyed_shape = 96;

const CreatureRecord* record_of(const WorldFeatures& world, std::uint16_t shape) {
    return world.creatures ? world.creatures->record(shape) : nullptr;
}

// The middle of the item's footprint, in 64 bits so that far coordinates cannot overflow what
// is computed from them.
void footprint_centre(const WorldMotion& world, std::uint16_t id, std::int64_t& x, std::int64_t& y) {
    const ItemBox box = world.collision.item_box(id);
    // A box is placed by its high corner and reaches down by dx and dy, so half the size is
    // subtracted: x 100 with dx 32 gives 84.
    x = std::int64_t{box.x} - box.dx / 2;
    y = std::int64_t{box.y} - box.dy / 2;
}

}  // namespace

// Refuses the actor itself, anything that is not an actor, the dead and the unrecruited. Feigned
// death is tested last, because whether it works depends on who is looking.
bool CombatProcess::is_valid_target(std::uint16_t candidate) const {
    const Actor* self = actor_of(objects, item);
    const Actor* other = actor_of(objects, candidate);
    if (!self || !other || candidate == item || (other->actor_flags & actor_flag::dead)) return false;
    if (features.party && features.party->is_unrecruited(candidate)) return false;
    // The limit to the fast area holds only once that area has a valid centre; before that,
    // distance does not rule anyone out.
    if (map.fast_center_valid && !(other->flags & item_flag::fast_area)) return false;
    if (!(other->actor_flags & actor_flag::feign_death)) return true;
    // A shape without a creature record counts as not undead, so feigned death fools it unless it
    // is the sharp-eyed shape.
    const CreatureRecord* record = record_of(features, self->shape);
    return !(record && record->undead()) && self->shape != sharp_eyed_shape;
}

std::uint16_t CombatProcess::find_target() const {
    const Actor* self = actor_of(objects, item);
    if (!self) return 0;
    // The remembered foe needs no matching alignment, so a character can go on fighting someone it
    // would not pick by itself.
    if (self->foe != 0 && is_valid_target(self->foe)) return self->foe;
    auto near = objects.search_lists.lend();
    objects.area_search(self->x, self->y, search_range, false, *near);
    for (std::uint16_t id : *near) {
        const Actor* other = actor_of(objects, id);
        // Both alignments are bit sets and one shared bit makes an enemy: 0x02 against 0x06
        // matches, while an alignment of 0 never does. The first match in search order wins, not
        // the nearest.
        if (other && is_valid_target(id) && (other->alignment & self->enemy_alignment) != 0) return id;
    }
    return 0;
}

// Plays the attack through a tracker from the present place and direction, without starting an
// animation. The answer therefore holds only for the current facing, which is why run() turns the
// actor first.
bool CombatProcess::in_attack_range(std::uint16_t target) const {
    const Actor* self = actor_of(objects, item);
    if (!self) return false;
    // Ranged creatures skip the trial and attack from wherever they stand, whatever is in between.
    if (const auto record = record_of(features, self->shape); record && record->ranged) return true;
    AnimTracker tracker(motion.collision, features.party);
    if (!tracker.init(item, attack_action, self->direction, nullptr, 0)) return false;
    while (tracker.step())
        if (tracker.hit_target != 0) return tracker.hit_target == target;
    // Catches a hit noted by the very step that ended the loop, which the loop's body does not
    // see.
    return tracker.hit_target != 0 && tracker.hit_target == target;
}

void CombatProcess::run() {
    Actor* self = actor_of(objects, item);
    if (!self || !(self->actor_flags & actor_flag::in_combat) || (self->actor_flags & actor_flag::dead)) {
        terminate();
        return;
    }
    // From here to the delay the process only skips this run and tries again at the next.
    if (self->actor_flags & actor_flag::animating) return;
    if (map.fast_center_valid && !(self->flags & item_flag::fast_area)) return;
    if (processes.kernel.count_exact(item, process_type::actor_anim) != 0) return;
    // Counted down only after the checks above, so a pause does not run out while the actor is
    // animating or outside the fast area. A delay of 15 skips 15 runs and the 16th acts.
    if (delay >= 1) {
        --delay;
        return;
    }

    if (features.party && features.party->enabled) {
        // The party may name a closer foe even while the present one is valid; its choice still
        // has to pass the same test.
        const std::uint16_t nearer = features.party->nearer_target(item, self->target);
        if (nearer != 0 && is_valid_target(nearer)) self->target = nearer;
    }
    if (!is_valid_target(self->target)) {
        self->target = find_target();
        if (self->target == 0) {
            state = idle;
            // One round of wandering, then this process wakes and looks for a foe again.
            std::unique_ptr<Process> loiter = std::make_unique<LoiterProcess>(objects, processes, item, 1);
            if (const std::uint16_t pid = processes.kernel.add_process(loiter)) wait_for(pid);
            return;
        }
        state = fighting;
    }

    std::int64_t sx = 0, sy = 0, tx = 0, ty = 0;
    footprint_centre(motion, item, sx, sy);
    footprint_centre(motion, self->target, tx, ty);
    const std::int32_t facing =
        direction_of(static_cast<std::int32_t>(tx - sx), static_cast<std::int32_t>(ty - sy));
    if (facing != self->direction) {
        // A turn that cannot play would end at once and wake this process in the same pass, again
        // and again: a shape without the stance turns where it stands.
        const bool stance_away = self->actor_flags & actor_flag::combat_held;
        const std::uint32_t stance = stance_away ? stand_action : combat_stance;
        const std::uint16_t turn = objects.game_data.anim.action(self->shape, stance)
                                       ? turn_actor_to(objects, processes, item, facing)
                                       : 0;
        if (turn) {
            wait_for(turn);
            return;
        }
        // Reached when no turn was started. The actor is looked up afresh, since the attempt ran
        // other code, and then faces the target at once so that the range test below uses the
        // right direction.
        self = actor_of(objects, item);
        if (!self) return;
        self->direction = static_cast<std::uint8_t>(facing);
    }

    if (in_attack_range(self->target)) {
        const std::uint16_t attack = strike(facing);
        self = actor_of(objects, item);
        // The pause is set even when no attack started, which keeps a shape without the action
        // from trying on every run. The DEX is read as signed, so a stored 0xFFFF counts as -1 and
        // gives 78 runs.
        if (self && static_cast<std::int16_t>(self->dexterity) < quick_dexterity)
            delay = pause_per_point * (quick_dexterity - static_cast<std::int16_t>(self->dexterity));
        state = fighting;
        if (attack) wait_for(attack);
        return;
    }
    // A walk was already made and the target is still out of reach: hold back for 15 to 44 runs,
    // then allow a new walk. Without this state a blocked character would search for a path
    // without pause.
    if (state == approaching) {
        state = fighting;
        delay = regroup_base + processes.random(regroup_spread);
        return;
    }
    state = approaching;
    auto path = std::make_unique<PathfindProcess>(objects, map, motion, processes, features, settings, item,
                                                  0, 0, 0, self->target, 1);
    // One node of the search a run, not a slice of the clock: a fight then goes the same way in
    // every run of the same game, however fast the machine.
    path->plan_slice = std::chrono::microseconds{0};
    std::unique_ptr<Process> walk = std::move(path);
    if (const std::uint16_t pid = processes.kernel.add_process(walk)) wait_for(pid);
}

// Needs a live item: the actor is used without a null check, which run() has made before calling.
std::uint16_t CombatProcess::strike(std::int32_t direction) {
    const Actor* self = actor_of(objects, item);
    std::int32_t action = attack_action;
    const bool lunges = objects.game_data.anim.action(self->shape, lunge_action) != nullptr;
    const bool swings = objects.game_data.anim.action(self->shape, swing_action) != nullptr;
    // One attack in five uses a special action when the shape has one. A shape with neither draws
    // no random number here.
    if ((lunges || swings) && processes.random(5) == 0)
        action = lunges && swings ? lunge_action + processes.random(2) : lunges ? lunge_action : swing_action;
    // Without the action nothing is started: a failing animation would wake this process at once.
    if (!objects.game_data.anim.action(self->shape, static_cast<std::uint32_t>(action))) return 0;
    return processes.start_actor_anim(item, action, direction, 0);
}

void CombatProcess::save(SaveWriter& out) const {
    // The state takes one byte and the delay four; load() must read them in the same order and
    // widths.
    out.put_u8(static_cast<std::uint8_t>(state));
    out.put_i32(delay);
}

void CombatProcess::load(SaveReader& in) {
    state = in.read_u8();
    delay = in.read_i32();
    if (state < idle || state > approaching) in.set_bad();
}

}  // namespace vr
