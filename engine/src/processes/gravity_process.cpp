/*
 * Moves one item through the air, a step per run, until it lands, is caught on a ledge or leaves
 * the map. Each run tries the whole velocity as one move and reads the outcome: a free move only
 * loses upward speed to gravity, a bump against a side or ceiling turns the velocity round, and a
 * contact straight below goes to fall_onto(), which decides between landing, bouncing and sliding
 * off an edge. Landing is the common end, and for live actors it also brings fall damage and the
 * landing animation. The item holds the pid of its gravity process, and the cleanup relies on it.
 */
#include "processes/gravity_process.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "gamedata/fix_switches.h"
#include "gamedata/game_data.h"
#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "processes/anim_tracker.h"
#include "processes/avatar_animation_link.h"
#include "processes/game_processes.h"
#include "processes/ledge_finders.h"
#include "world/actor.h"
#include "world/process_types.h"
#include "world/world.h"

namespace vr {

namespace {

// Item flag of an item that is bouncing.
constexpr std::uint16_t bouncing_flag = 0x0400;
// Actor flag of a character whose landing is left alone.
constexpr std::uint32_t no_landing_flag = 0x200000;
// Type-flag bit 0x08 (land): what falls on it bounces damped.
constexpr std::uint16_t land_bit = 0x0008;
// Actions of the landing.
constexpr std::int32_t action_fall = 14;
constexpr std::int32_t action_combat_stance = 15;
constexpr std::int32_t action_land = 16;
// The sound of a hurting fall, and how it is played.
constexpr std::int32_t fall_sound = 51;
constexpr std::int32_t fall_sound_priority = 250;
constexpr std::int32_t fall_sound_volume = 128;
constexpr std::uint16_t fall_damage_type = 0x180;
// The drop below which a fall does no damage counts from here (a drop of 80 does 2).
constexpr std::int32_t harmless_drop = 72;
// An item hanging over an edge slides off it at this speed.
constexpr std::int32_t slide_speed = 16;
// A falling Avatar grabs a ledge by hanging (action 45) when climb 22 would get him onto it.
constexpr std::int32_t action_hang = 45;
constexpr std::int32_t catch_climb = 22;
constexpr std::int32_t marker_frames = 24;
// The catch lifts the Avatar a little, in steps of 2, to reach a ledge just above his hands: by up
// to the fall speed (at most 20) and 4 more.
constexpr std::int32_t lift_step = 2;
constexpr std::int32_t lift_speed_limit = 20;
constexpr std::int32_t lift_extra = 4;

// Items inside a container, ethereal ones and those in no grid cell do not fall.
bool on_map(const Item& item) {
    return item.parent == 0 && !(item.flags & item_flag::ethereal) && item.grid_cell != -1;
}

}  // namespace

// Below hurting_drop there is no damage; from there it grows by one per 4 units, so a drop of 100
// does (100 - 72) / 4 = 7. From fatal_drop on it equals all the hit points passed in.
std::int32_t GravityProcess::fall_damage(std::int32_t drop, std::int32_t hit_points) {
    if (drop < hurting_drop) return 0;
    return drop < fatal_drop ? (drop - harmless_drop) / 4 : hit_points;
}

GravityProcess::GravityProcess(World& w, std::uint16_t id, std::int32_t dx, std::int32_t dy, std::int32_t dz,
                               std::int32_t g)
    : world(w), velocity_x(dx), velocity_y(dy), velocity_z(dz), gravity(g) {
    item = id;
    type = process_type::gravity;
}

void GravityProcess::run() {
    Item* object = world.objects.find(item);
    if (!object || !on_map(*object)) {
        terminate();
        return;
    }
    // Written on each run, so the link is there again after a load as well; on_terminate() clears
    // it only while it still names this process.
    object->gravity_pid = pid;
    // Keeps the top of the flight, not its start, so a jump's damage is measured from its peak.
    // Negative means not yet set, and only actors track it.
    if (object->as_actor() && (highest_z < 0 || highest_z < object->z)) highest_z = object->z;
    // A limit on the length of a flight. It ends without land(), so there is neither damage nor a
    // landing animation.
    if (runs++ == max_runs) {
        terminate();
        return;
    }
    // Tried before the move, so a ledge within reach is taken before this run's fall carries the
    // Avatar past it. On true the process has already ended itself.
    if (item == avatar_id && avatar_catch(*object)) return;

    if (velocity_z < 1 && object->z < 1) {
        land();
        return;
    }

    std::uint16_t hit = 0;
    std::uint32_t dirs = 0;
    // The target height is held at 0 or above, so a fast fall ends on the ground instead of below
    // it.
    const std::int32_t made =
        world.legal_move_to_point(item, object->x + velocity_x, object->y + velocity_y,
                                  std::max(0, object->z + velocity_z), false, false, &hit, &dirs);
    // The move may have removed the item, so the old pointer is not used again.
    object = world.objects.find(item);
    if (!object) {
        terminate();
        return;
    }

    if (hit == 0 && made == whole_move) {
        // In free flight gravity is taken off after the move: with a velocity of 8 and gravity of
        // 4 the following steps are 4, 0 and -4. Going down and already at height 0 means the
        // ground was reached.
        if (velocity_z >= 0 || object->z > 0) {
            velocity_z -= gravity;
            return;
        }
        land();
        return;
    }

    // Anything but a pure downward contact: each blocked axis turns round at half speed, so 9
    // becomes -4 and 1 becomes 0, while the free axes keep theirs.
    if (velocity_z >= 0 || dirs != contact_axis::z) {
        if (dirs & contact_axis::x) velocity_x = -(velocity_x / 2);
        if (dirs & contact_axis::y) velocity_y = -(velocity_y / 2);
        if (dirs & contact_axis::z) velocity_z = -(velocity_z / 2);
        // No blocked axis and no progress means the item is stuck; landing ends a flight that
        // could not change any more.
        if (dirs != 0 || made > 0) {
            object->flags |= bouncing_flag;
            return;
        }
        land();
        return;
    }
    fall_onto(*object, hit);
}

// Tries three ways to hang, from strictest to most generous: from the exact spot, by a wider ledge
// search, then from slightly higher. Returns true only after the hang was begun and this process
// ended.
bool GravityProcess::avatar_catch(Item& object) {
    Actor* a = object.as_actor();
    const SteeringState& s = world.steering;
    // Catching works only on the way down, for a living Avatar that is free to act, and after the
    // no-catch time is over.
    if (!a || world.talk.avatar_stasis || (a->actor_flags & actor_flag::dead) || velocity_z >= 0 ||
        s.now_ms < s.no_catch_until_ms)
        return false;
    // The player must be steering in some way, so that an Avatar falling without input is not
    // caught. A held jump counts only with responsive controls.
    const bool steered = (s.right_down && s.right_used && s.right_steering) || s.key_up || s.key_down ||
                         s.careful_held || s.stick_active || (world.controls_responsive && s.jump_held);
    if (!steered) return false;
    const ClimbTrial trial = default_animation_link(world, world, world, world).simulate;
    const std::int32_t direction = a->direction;
    const auto hang_at = [&](const WorldPoint& at, std::int32_t facing) {
        // Gravity ends first, so it cannot pull the Avatar off the ledge, and the old animation is
        // killed before the hang starts, so that two do not drive him at once.
        terminate();
        world.kernel.kill_processes(item, process_type::actor_anim);
        if (!(at == WorldPoint{a->x, a->y, a->z})) world.move_item(item, at.x, at.y, at.z, true);
        a->actor_flags &= ~actor_flag::animating;
        a->direction = static_cast<std::uint8_t>(facing);
        world.start_actor_anim(item, action_hang, facing, 0);
        return true;
    };
    const WorldPoint here{a->x, a->y, a->z};
    if (trial(item, catch_climb, direction, nullptr, true).result == AnimTracker::end_safe)
        return hang_at(here, direction);
    // Without responsive controls the exact spot is the only chance; the two helps below are left
    // out.
    if (!world.controls_responsive) return false;
    if (world.easy_ledges && s.jump_held) {
        LedgeSearch search(world, world, world, world.upkeep, item, trial, LedgeSearch::catch_climb_limit,
                           LedgeSearch::catch_work_limit);
        LedgeCatch grab;
        // The search gets the fall speed as a positive number. Its ledge may lie in another
        // direction, so the direction it found is used for the hang.
        if (catch_finder(search, -velocity_z, grab)) {
            world.steering.ledge_marker =
                LedgeMarker{grab.marker.x, grab.marker.y, grab.marker.z, grab.direction, marker_frames};
            return hang_at(grab.hang_point, grab.direction);
        }
    }
    const ItemBox box = world.collision.item_box(item);
    const std::uint16_t flags = world.collision.shape_flags(item);
    // Falling at 10 gives 10 + 4 = 14, so heights 2, 4 up to 14 are tried; at 30 the speed counts
    // as 20 and the limit is 24.
    const std::int32_t highest_lift = std::min(std::max(-velocity_z, 0), lift_speed_limit) + lift_extra;
    for (std::int32_t h = lift_step; h <= highest_lift; h += lift_step) {
        // Stops at the first height where the body does not fit, because going higher would lift
        // the Avatar through whatever is in the way.
        if (!world.collision.surface_scan(here.x, here.y, here.z + h, box.dx, box.dy, box.dz, flags, item, &box).free)
            break;
        const TrialStart from{{here.x, here.y, here.z + h}, action_hang};
        if (trial(item, catch_climb, direction, &from, true).result == AnimTracker::end_safe)
            return hang_at(from.point, direction);
    }
    return false;
}

void GravityProcess::fall_onto(Item& object, std::uint16_t hit) {
    const ItemBox box = world.collision.item_box(item);
    // Scans at the item's present place to learn whether something really holds it up or it merely
    // caught an edge.
    const SurfaceInfo here =
        world.collision.surface_scan(box.x, box.y, box.z, box.dx, box.dy, box.dz, world.collision.shape_flags(item), item);
    if (here.supported || hit == 0) {
        // Actors never bounce, and neither does anything falling at a speed of 2 or less.
        if (velocity_z >= -2 || object.as_actor()) {
            land();
            return;
        }
        const bool damped = hit != 0 && (world.type_flags_of(hit).shape_flags() & land_bit);
        // On land a slow fall ends at once: with gravity 4, any speed down to -8 lands without a
        // bounce.
        if (damped && velocity_z >= -2 * gravity) {
            land();
            return;
        }
        // The rebound goes up at a third of the impact speed, so -30 becomes 10. It must be set
        // before scatter(), which counts it as a positive part of the speed.
        velocity_z = (-velocity_z) / 3;
        scatter();
        if (!damped) {
            // Sideways speeds of 2 or less are not halved, so a small drift lasts through the
            // bounces.
            if (std::abs(velocity_x) > 2) velocity_x /= 2;
            if (std::abs(velocity_y) > 2) velocity_y /= 2;
            object.flags |= bouncing_flag;
            return;
        }
        velocity_x /= 4;
        velocity_y /= 4;
        // On land the rebound is halved once more, to about a sixth of the impact. A rebound of 1
        // would halve to 0, so the item lands instead.
        const std::int32_t before = velocity_z;
        velocity_z /= 2;
        if (before >= -1 && before <= 1) {
            land();
            return;
        }
        object.flags |= bouncing_flag;
        return;
    }

    // Resting on the hit item's edge without support: slide off towards the nearer side.
    velocity_z = 0;
    const ItemBox under = world.collision.item_box(hit);
    // The middle of the falling item, measured below against the edges of the item it hit.
    const std::int32_t cx = box.x - box.dx / 2;
    const std::int32_t cy = box.y - box.dy / 2;
    const bool slow_x = std::abs(velocity_x) < slide_speed;
    bool pushed_x = false;
    if (slow_x) {
        // The high edge is tested first, and a centre beyond it counts too. With an edge at 100
        // and a centre at 90 the gap is 10, so the item gets +16; when both edges are within 16,
        // it also goes this way.
        if (under.x - cx <= slide_speed) {
            velocity_x = slide_speed;
            pushed_x = true;
        } else if (cx - (under.x - under.dx) <= slide_speed) {
            velocity_x = -slide_speed;
            pushed_x = true;
        }
    }
    // The same for y, independently of x, so an item on a corner slides off diagonally. A speed of
    // 16 or more is kept as it is.
    if (std::abs(velocity_y) < slide_speed) {
        if (under.y - cy <= slide_speed) {
            velocity_y = slide_speed;
        } else if (cy - (under.y - under.dy) <= slide_speed) {
            velocity_y = -slide_speed;
        } else if (slow_x && !pushed_x) {
            // Both axes were slow and neither got a push: the centre is more than 16 from every
            // edge, so the item stays where it is.
            land();
        }
    }
}

// Adds a sideways kick to the horizontal velocity, turned at random up to 90 degrees to either
// side of the present course, so a bounce does not go back the way it came by more than chance of
// a right angle.
void GravityProcess::scatter() {
    // The kick is as strong as both sideways speeds and the rebound together: an item falling
    // straight down with a rebound of 10 gets a kick of 10, around angle 0.
    const double speed = std::abs(velocity_x) + std::abs(velocity_y) + velocity_z;
    double angle = (velocity_x == 0 && velocity_y == 0) ? 0.0 : std::atan2(velocity_y, velocity_x);
    // random(181) - 90 gives whole degrees from -90 to 90, turned into radians.
    angle += (world.random(181) - 90) * std::numbers::pi / 180.0;
    velocity_x += static_cast<std::int32_t>(std::trunc(std::cos(angle) * speed));
    velocity_y += static_cast<std::int32_t>(std::trunc(std::sin(angle) * speed));
}

void GravityProcess::land() {
    // Ends the process before anything else, so every early return below still leaves the fall
    // finished. Plain items and dead actors need no more than that.
    terminate();
    Item* object = world.objects.find(item);
    Actor* actor = object ? object->as_actor() : nullptr;
    if (!actor || (actor->actor_flags & actor_flag::dead)) return;
    // With the fixes on, an Avatar reported as fallen out of the world skips both damage and
    // landing.
    if (item == avatar_id && fix_switches().bug_fixes && world.upkeep.fell_out_of_world(item)) return;

    if (highest_z - actor->z >= hurting_drop) {
        const std::int32_t damage = fall_damage(highest_z - actor->z, actor->hit_points);
        if (world.sound)
            world.sound->play_sfx(fall_sound, fall_sound_priority, item, 0, fall_sound_volume,
                                  SoundHooks::pitch_normal, 0);
        world.receive_hit(item, 0, actor->direction ^ 4, static_cast<std::int16_t>(damage), fall_damage_type);
        // The hit may have killed or removed the actor, so it is looked up again before the
        // landing animation.
        object = world.objects.find(item);
        actor = object ? object->as_actor() : nullptr;
        if (!actor || (actor->actor_flags & actor_flag::dead)) return;
    }
    if ((actor->actor_flags & no_landing_flag) || actor->last_anim == action_fall) return;
    if (const auto* anim = process_as<ActorAnimProcess>(
            world.kernel.find_process(item, process_type::actor_anim))) {
        const ActionRecord* record =
            world.game_data.anim.action(actor->shape, static_cast<std::uint32_t>(anim->action));
        // A running animation that may not be stopped goes on, and the landing is left out.
        if (anim->live() && record && record->unstoppable()) return;
    }
    world.kernel.kill_processes(item, process_type::actor_anim);
    actor->actor_flags &= ~actor_flag::animating;
    const std::uint16_t landing = world.start_actor_anim(item, action_land, actor->direction, 0);
    if (landing == 0 || !(actor->actor_flags & actor_flag::in_combat)) return;
    // The stance is started now but made to wait for the landing, so the two play one after the
    // other instead of together.
    const std::uint16_t stance = world.start_actor_anim(item, action_combat_stance, actor->direction, 0);
    if (Process* p = world.kernel.get_process(stance)) p->wait_for(landing);
}

void GravityProcess::on_terminate() {
    Item* object = world.objects.find(item);
    // If the item is already linked to another gravity process, its link and bouncing flag belong
    // to that one and stay untouched.
    if (!object || object->gravity_pid != pid) return;
    object->gravity_pid = 0;
    object->flags &= ~bouncing_flag;
}

void GravityProcess::save(SaveWriter& out) const {
    // The six values are written in this order and load() reads them back in the same one; both
    // lists must change together.
    for (std::int32_t v : {velocity_x, velocity_y, velocity_z, gravity, runs, highest_z})
        out.put_u32(static_cast<std::uint32_t>(v));
}

void GravityProcess::load(SaveReader& in) {
    for (std::int32_t* v : {&velocity_x, &velocity_y, &velocity_z, &gravity, &runs, &highest_z})
        *v = static_cast<std::int32_t>(in.read_u32());
}

}  // namespace vr
