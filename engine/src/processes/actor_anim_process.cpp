/*
 * Plays one action on an actor, frame by frame. The first run prepares the tracker, takes the
 * actor's animating flag as a lock and shows the first frame; later runs go through advance, which
 * counts waits and calls play_frame. There the tracker works out the next frame and position,
 * which are copied to the actor before sounds, event and hit follow. The actor is looked up by id
 * again after steps that may remove it, and on_terminate gives the lock back.
 */
#include "processes/actor_anim_process.h"

#include <algorithm>

#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "world/actor.h"
#include "world/equipment.h"
#include "world/world_features.h"
#include "world/world_map.h"
#include "world/world_motion.h"
#include "world/world_objects.h"
#include "world/world_settings.h"

namespace vr {

namespace {

constexpr std::uint32_t first_step_flag = 0x0400;
// The item flag that follows the action's flag 0x80.
constexpr std::uint16_t action_mark_flag = 0x1000;
constexpr std::uint8_t action_mark = 0x80;
constexpr std::uint8_t remove_actor_mark = 0x80;  // header byte 3
constexpr std::uint32_t event_anim_frame = 0x0E;
constexpr std::int32_t fall_gravity = 2;
constexpr std::int32_t drop_gravity = 4;
// Limits the height of actors that are not listed in a grid cell, whose position is written
// directly.
constexpr std::int32_t max_item_z = 255;

constexpr std::int32_t sfx_priority = 96;
constexpr std::int32_t sfx_volume = 128;
constexpr std::int32_t plain_pitch = 0x10000;
// The Avatar's own walk and run footsteps sound only with boots on (equipment slot 6).
constexpr std::int32_t boots_slot = 6;
constexpr std::int32_t boot_step_sound = 82;
// Shapes that walk without footsteps.
constexpr std::uint16_t silent_shape_a = 411;
constexpr std::uint16_t silent_shape_b = 413;

// The footstep sound on a support shape, with the variant used by action 1 (run).
std::int32_t footstep_sound(std::uint16_t support_shape, std::int32_t action) {
    // Only shapes 161 to 164 and the default have a variant for action 1. Shape 0, passed when
    // nothing supports the actor, takes the default.
    switch (support_shape) {
        case 3:
        case 4:
        case 9:
        case 11:
        case 92:
        case 94:
            return 43;
        case 126:
        case 128:
            return 205;
        case 161:
        case 162:
        case 163:
        case 164:
            return action == 1 ? 153 : 145;
        default:
            return action == 1 ? 151 : 144;
    }
}

}  // namespace

// Creates the tracker but does not touch the actor, so the starter can still set aim, gesture and
// skip before the first run.
ActorAnimProcess::ActorAnimProcess(WorldObjects& objects, WorldMap& map, WorldMotion& motion,
                                   WorldFeatures& features, WorldSettings& settings, std::uint16_t actor_id,
                                   std::int32_t anim, std::int32_t dir, std::int32_t count)
    : objects(objects),
      map(map),
      motion(motion),
      features(features),
      settings(settings),
      action(anim),
      direction(dir),
      steps(count),
      tracker(std::make_unique<AnimTracker>(motion.collision, features.party)) {
    item = actor_id;
    type = process_type::actor_anim;
}

// Callers must not keep the pointer across calls that can remove the actor; they ask again
// instead.
Actor* ActorAnimProcess::actor() const {
    Item* object = objects.objects.find(item);
    return object ? object->as_actor() : nullptr;
}

void ActorAnimProcess::run() {
    if (!started) {
        first_run();
        return;
    }
    if (!actor()) {
        terminate();
        return;
    }
    std::int32_t advances = 1;
    if (features.leveling && features.leveling->enabled) {
        const bool attack = tracker->action_record && tracker->action_record->attack();
        const std::int32_t percent =
            features.leveling->attack_speed_percent(item, static_cast<std::uint32_t>(action), attack);
        if (percent != 100) {
            // Percentages add up over runs. At 150 the first run makes one advance and keeps 50,
            // the next reaches 200 and makes two. At 40 two runs pass without an advance, and the
            // third reaches 120, advances once and keeps 20.
            const std::int32_t a = percent + speed_remainder;
            speed_remainder = a % 100;
            if (a < 100) return;
            advances = a / 100;
        }
    }
    for (std::int32_t i = 0; i < advances; ++i) {
        if (i > 0 && !actor()) {
            terminate();
            return;
        }
        // False means that the process has ended, so the remaining advances of this run are
        // dropped.
        if (!advance()) return;
    }
}

void ActorAnimProcess::first_run() {
    // Set before anything can fail, so that run never comes back here.
    started = 1;
    Actor* a = actor();
    // A second animation of an animating actor ends at once and leaves the first alone.
    if (!a || (a->actor_flags & actor_flag::animating) ||
        !tracker->init(item, static_cast<std::uint32_t>(action), static_cast<std::uint32_t>(direction),
                       nullptr, static_cast<std::uint32_t>(std::max(0, steps)))) {
        // lock_held is still 0 here, so on_terminate leaves the flag of the animation already
        // running alone.
        terminate();
        return;
    }
    if (skip > 0 && tracker->sequence.size() >= 2) {
        // At least one frame stays: a sequence of 5 with skip 9 loses 4.
        const std::size_t drop = std::min(static_cast<std::size_t>(skip), tracker->sequence.size() - 1);
        tracker->sequence.erase(tracker->sequence.begin(),
                                tracker->sequence.begin() + static_cast<std::ptrdiff_t>(drop));
    }
    if (aim) tracker->aim_at(aim_x, aim_y, aim_z);
    // One blow per action: with the actor itself as the one struck, no frame looks for another.
    if (gesture) tracker->hit_target = item;
    a->actor_flags |= actor_flag::animating;
    // Marks the animating flag as this process's own; on_terminate clears the flag only then.
    lock_held = 1;
    // The direction is taken from the tracker after init, not from the constructor's argument,
    // which may be -1 for the actor's current one.
    a->direction = static_cast<std::uint8_t>(tracker->direction & 7);
    a->dir_at_load = static_cast<std::uint16_t>(tracker->direction);
    a->last_anim = static_cast<std::uint16_t>(action);
    if (!play_frame()) {
        terminate();
        return;
    }
    // A blocked action ends at its first frame unless action_flag_8 lets it play on in place.
    if (tracker->blocked && !tracker->action_flag_8()) {
        drop_if_unsupported();
        terminate();
        return;
    }
    // With a repeat of 2 the next two advances only count down and the third shows a new frame.
    frame_wait = static_cast<std::int32_t>(tracker->action_record->frame_repeat);
}

// Returns true while the action goes on, and false once it has called terminate.
bool ActorAnimProcess::advance() {
    Actor* a = actor();
    // An actor listed in a grid cell ends its action on leaving the fast area; one without a cell
    // is exempt from this test.
    if (!a || (map.fast_center_valid && a->grid_cell >= 0 && !(a->flags & item_flag::fast_area))) {
        terminate();
        return false;
    }
    if (frame_wait > 0) {
        --frame_wait;
        return true;
    }
    // Hands a falling actor to hurl_item with the displacement of the last step as its speed: a
    // step from x 100 to 132 gives 32. fall_started keeps this to one throw per action, since an
    // action with action_flag_8 goes on playing frames.
    if (tracker->falling && !fall_started && a->z > 0 && a->grid_cell >= 0) {
        fall_started = 1;
        motion.hurl_item(item, tracker->x - tracker->prev_x, tracker->y - tracker->prev_y,
                         tracker->z - tracker->prev_z, fall_gravity);
        if (!tracker->action_flag_8()) {
            terminate();
            return false;
        }
    }
    // Reaching the end of the sequence and a failed play_frame both lead to the terminate below.
    if (tracker->position < tracker->sequence.size() && play_frame()) {
        if (tracker->blocked && !tracker->action_flag_8()) {
            drop_if_unsupported();
            terminate();
            return false;
        }
        frame_wait = static_cast<std::int32_t>(tracker->action_record->frame_repeat);
        return true;
    }
    terminate();
    return false;
}

bool ActorAnimProcess::play_frame() {
    Actor* a = actor();
    if (!a) return false;
    // An actor without a grid cell is not synchronised from its own position; the tracker's
    // coordinates carry on.
    const bool listed = a->grid_cell >= 0;
    // Moves made by others between frames are honoured.
    if (listed) {
        tracker->x = a->x;
        tracker->y = a->y;
        tracker->z = a->z;
    }
    // Remembered before the step, so that receive_hit is called only in the frame where the target
    // first appears.
    const bool had_target = tracker->hit_target != 0;
    if (!tracker->step()) return false;
    // Tells on_terminate that a frame was really shown.
    stepped = 1;
    const ActionFrame& frame = *tracker->frame;
    a->frame = frame.frame;
    // Both flags are set or cleared on each frame, so nothing is left over from the frame or
    // action before.
    a->flags = static_cast<std::uint16_t>(frame.flipped() ? a->flags | item_flag::flipped
                                                          : a->flags & ~item_flag::flipped);
    a->flags = static_cast<std::uint16_t>((tracker->action_record->flags & action_mark)
                                              ? a->flags | action_mark_flag
                                              : a->flags & ~action_mark_flag);
    if (tracker->x != a->x || tracker->y != a->y || tracker->z != a->z) {
        if (!listed) {
            a->x = tracker->x;
            a->y = tracker->y;
            a->z = std::clamp(tracker->z, 0, max_item_z);
        } else {
            // A listed actor moves through the motion code and not by plain assignment, which is
            // kept for actors outside the grid.
            motion.legal_move_to_point(item, tracker->x, tracker->y, tracker->z, false, true);
        }
    }
    // If the move removed the actor, no sound, event or hit may follow.
    if (!actor()) return false;
    frame_effects(frame);
    if (frame.flag_c) objects.call_usecode_event(item, event_anim_frame);
    // Flipping bit 4 passes the opposite of the attacker's direction: 1 becomes 5 and 6 becomes 2.
    if (!had_target && tracker->hit_target != 0)
        features.receive_hit(tracker->hit_target, item,
                             static_cast<std::int32_t>((tracker->direction & 7) ^ 4), 0, 0);
    // The event or the hit may have removed the actor; false makes the caller end the process.
    return actor() != nullptr;
}

// A frame can make two sounds: its own effect, and a footstep when flag_a is set. Without a sound
// feature neither is tried.
void ActorAnimProcess::frame_effects(const ActionFrame& frame) {
    if (!features.sound) return;
    if (frame.sfx != 0)
        features.sound->play_sfx(frame.sfx, sfx_priority, item, 0, sfx_volume, plain_pitch, 0);
    if (!frame.flag_a) return;
    // These Avatar actions always return inside this block, so neither settings.steps nor the
    // surface underfoot affects them.
    if (item == avatar_id && (action == 5 || action == 6)) {
        if (equipped_item(objects, avatar_id, boots_slot) == 0) return;
        // The random low bit chooses between sounds 82 and 81.
        const auto sound = static_cast<std::int32_t>(boot_step_sound - (features.sound->random_pitch() & 1));
        features.sound->play_sfx(sound, sfx_priority, item, 0, sfx_volume, plain_pitch, 0);
        return;
    }
    const Actor* a = actor();
    if (!a || a->shape == silent_shape_a || a->shape == silent_shape_b) return;
    // The setting silences the Avatar's steps alone; other actors are still heard.
    if (item == avatar_id && !settings.steps) return;
    const ItemBox box = motion.collision.item_box(item);
    const SurfaceInfo under =
        motion.collision.surface_scan(box.x, box.y, box.z, box.dx, box.dy, box.dz, motion.collision.shape_flags(item), item);
    const Item* support = under.support ? objects.objects.find(under.support) : nullptr;
    const std::int32_t sound = footstep_sound(support ? support->shape : 0, action);
    features.sound->play_sfx(sound, sfx_priority, item, 0, sfx_volume,
                             static_cast<std::int32_t>(features.sound->random_pitch()), 0);
}

void ActorAnimProcess::drop_if_unsupported() {
    const Actor* a = actor();
    // Actors outside the grid or already at height 0 have nowhere to fall.
    if (!a || a->grid_cell < 0 || a->z < 1) return;
    const ItemBox box = motion.collision.item_box(item);
    const SurfaceInfo here =
        motion.collision.surface_scan(box.x, box.y, box.z, box.dx, box.dy, box.dz, motion.collision.shape_flags(item), item);
    // Thrown with no speed, so gravity alone moves the actor.
    if (!here.supported) motion.hurl_item(item, 0, 0, 0, drop_gravity);
}

void ActorAnimProcess::on_terminate() {
    Actor* a = actor();
    // A process that never took the lock changes nothing here, and clearing lock_held makes a
    // second call harmless to a later animation.
    if (!a || !lock_held) return;
    lock_held = 0;
    a->actor_flags &= ~actor_flag::animating;
    const ActionRecord* record = tracker ? tracker->action_record : nullptr;
    if (!record) return;
    // Switches to the other half for the next action, but only if a frame was shown; an action
    // that ended before its first frame keeps the half.
    if (record->two_step() && stepped) a->actor_flags ^= first_step_flag;
    // Comes last because the actor must not be used after it.
    if (record->byte3 & remove_actor_mark) objects.destroy_item_keep_contents(item, true);
}

// load reads these fields in the same order, so a change here needs the same change there. Saving
// fall_started keeps a restored action from throwing its actor a second time.
void ActorAnimProcess::save(SaveWriter& out) const {
    out.put_u32(static_cast<std::uint32_t>(action));
    out.put_u32(static_cast<std::uint32_t>(direction));
    out.put_u32(static_cast<std::uint32_t>(steps));
    out.put_flag(started);
    out.put_flag(stepped);
    out.put_flag(lock_held);
    out.put_flag(fall_started);
    out.put_u32(static_cast<std::uint32_t>(frame_wait));
    out.put_flag(aim);
    out.put_point(aim_x, aim_y, aim_z);
    out.put_flag(tracker != nullptr);
    if (tracker) tracker->save(out);
}

void ActorAnimProcess::load(SaveReader& in) {
    action = static_cast<std::int32_t>(in.read_u32());
    direction = static_cast<std::int32_t>(in.read_u32());
    steps = static_cast<std::int32_t>(in.read_u32());
    started = in.read_flag();
    stepped = in.read_flag();
    lock_held = in.read_flag();
    fall_started = in.read_flag();
    frame_wait = static_cast<std::int32_t>(in.read_u32());
    aim = in.read_flag();
    const SavePoint p = in.read_point();
    aim_x = p.x, aim_y = p.y, aim_z = p.z;
    skip = 0;
    speed_remainder = 0;
    // Every record this engine writes carries its tracker; one without cannot run.
    if (!in.read_flag()) {
        in.set_bad();
        return;
    }
    if (!tracker) tracker = std::make_unique<AnimTracker>(motion.collision, features.party);
    tracker->load(in);
}

}  // namespace vr
