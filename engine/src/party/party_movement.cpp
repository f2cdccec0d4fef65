// Moving companions without the player's help: formation slots behind the Avatar, free standing
// spots, putting a companion down, pulling laggards back at once, one animated step that avoids
// unsafe ground, and following with its stuck detection and catching up.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "gamedata/game_data.h"
#include "party/actor_state.h"
#include "party/party.h"
#include "processes/anim_tracker.h"
#include "processes/avatar_animation_link.h"
#include "processes/sprite_start.h"
#include "usecode/kernel.h"
#include "world/actor.h"
#include "world/current_map.h"
#include "world/process_types.h"
#include "world/world_features.h"
#include "world/world_map.h"
#include "world/world_motion.h"
#include "world/world_objects.h"
#include "world/world_processes.h"

namespace vr {

namespace {

constexpr std::uint32_t walk_action = 0, run_action = 1, stand_action = 2, combat_walk_action = 8;
constexpr std::uint16_t gravity_type = process_type::gravity;
constexpr std::uint16_t pathfind_type = process_type::pathfind;
// Formation offsets behind the Avatar and to its right, slot by slot.
constexpr std::array<std::array<std::int32_t, 2>, 6> slots = {{{72, -56}, {72, 56}, {136, -96}, {136, 0}, {136, 96}, {200, 0}}};
// Counts from 0, so the sixth companion and each one after it share the last offset, {200, 0}.
constexpr std::int32_t max_slot = 5;
// Ground that a walk may not cross: the two shapes of deadly ground the type flags miss.
constexpr std::uint16_t deadly_shape_a = 409, deadly_shape_b = 483;
constexpr std::int32_t probe_step = 24;
// How long a refused step keeps the ground counted as rough.
constexpr std::int32_t hazard_memory = 180;
// stuck_count grows by 32 at a time, so more than 63 means at least two failed checks in a row
// (32, then 64).
constexpr std::int32_t stuck_limit = 63;
// The appearance effect where a companion pops in.
constexpr std::uint16_t effect_shape = 578;
constexpr std::int32_t effect_first = 66, effect_last = 80;

// Either bit 0x40 or exactly 0x04 under the mask 0x0C marks bad ground. 0x04 and 0x44 match, while
// 0x08 and 0x0C do not, because both bits of the mask are compared.
bool unsafe_surface(std::uint16_t word) {
    return (word & 0x40) || (word & 0x0C) == 0x04;
}

// Works in 64 bits, since the square of a difference above 46340 no longer fits in 32.
std::int64_t squared(std::int64_t dx, std::int64_t dy) {
    return dx * dx + dy * dy;
}

std::int32_t distance_2d(std::int64_t dx, std::int64_t dy) {
    return static_cast<std::int32_t>(std::sqrt(static_cast<double>(squared(dx, dy))));
}

}  // namespace

// Combines the animating flag with a count of the actor's animation, pathfinding and gravity
// processes. An id that is not an actor counts as idle, so callers must check separately that the
// companion exists.
bool Party::is_busy(std::uint16_t actor) const {
    const Item* item = objects.objects.find(actor);
    const Actor* a = item ? item->as_actor() : nullptr;
    if (!a) return false;
    return (a->actor_flags & actor_flag::animating) ||
           processes.kernel.count_exact(actor, process_type::actor_anim) > 0 ||
           processes.kernel.count_exact(actor, pathfind_type) > 0 ||
           processes.kernel.count_exact(actor, gravity_type) > 0;
}

bool Party::avatar_in_combat() const {
    const Actor* a = find_actor(avatar_id);
    return a && (a->actor_flags & actor_flag::in_combat);
}

// A member who has not joined gets the slot after the last joined one, which is where that member
// would line up next. The cap keeps the result within the offset table.
std::int32_t Party::slot_of(std::int32_t index) const {
    const auto at = find_joined(index);
    const auto slot = static_cast<std::int32_t>(at ? *at : joined.size());
    return std::min(slot, max_slot);
}

// Turns a slot's offset, given as distance behind and distance to the right, into map coordinates
// for the Avatar's facing. The point has the Avatar's height and is not tested for ground or room;
// find_spot does that around it. Without an Avatar the result is an empty point, so callers check
// for the Avatar first.
SpotPoint Party::formation_point(std::int32_t slot) const {
    const Actor* a = find_actor(avatar_id);
    if (!a) return {};
    const std::size_t d = a->direction & 7u, side = (d + 2) % 8;
    // The factor is in 256ths. An odd direction is a diagonal that moves along both axes at once,
    // so it is scaled by 181/256, about 0.707, to keep the distance the same as on a straight
    // facing.
    const std::int64_t f = d % 2 == 0 ? 256 : 181;
    const auto& offset = slots[static_cast<std::size_t>(std::clamp(slot, 0, max_slot))];
    const std::int64_t back = -f * offset[0], right = f * offset[1];
    return {static_cast<std::int32_t>(a->x + (direction_x[d] * back + direction_x[side] * right) / 256),
            static_cast<std::int32_t>(a->y + (direction_y[d] * back + direction_y[side] * right) / 256), a->z};
}

// Requires the Avatar to be on the map, alive, not falling, with support at most 8 below its feet
// and no hazard there. place_near and regroup ask this before searching, because find_spot
// measures height and walkability from where the Avatar stands.
bool Party::avatar_on_safe_ground() const {
    const Actor* a = find_actor(avatar_id);
    if (!a || a->grid_cell < 0 || !is_alive(*a) || processes.kernel.count_exact(avatar_id, gravity_type) > 0)
        return false;
    const Footprint fp = objects.item_footprint(avatar_id);
    const SupportInfo below = motion.collision.support_below(a->x - fp.x / 2, a->y - fp.y / 2, a->z, avatar_id);
    return below.found && below.top >= a->z - 8 && !motion.collision.standing_hazard(avatar_id, a->x, a->y, a->z);
}

// Samples the ground along a straight line and follows it up and down. Each sample may lie at most
// 24 above or below the one before, and the last must end within 16 of target_z, so stairs pass
// but a ledge or a gap does not.
bool Party::walkable_line(std::int32_t x0, std::int32_t y0, std::int32_t z0, std::int32_t x1, std::int32_t y1,
                          std::int32_t target_z, std::uint16_t ignore) const {
    const double dx = x1 - x0, dy = y1 - y0;
    // The division is cut to a whole number: a line of 100 gets 4 samples 25 apart, and a line of
    // 20 still gets one, at its end. The start point itself is not sampled.
    const std::int32_t n = std::max(1, static_cast<std::int32_t>(std::hypot(dx, dy) / probe_step));
    std::int32_t z = z0;
    for (std::int32_t i = 1; i <= n; ++i) {
        const auto px = static_cast<std::int32_t>(x0 + std::lround(dx * i / n));
        const auto py = static_cast<std::int32_t>(y0 + std::lround(dy * i / n));
        // Probing from one step above the current height finds ground that rises as well as ground
        // that falls.
        const SupportInfo below = motion.collision.support_below(px, py, z + probe_step, ignore);
        if (!below.found || below.top < z - probe_step || unsafe_surface(below.surface_flags)) return false;
        if (const Item* support = objects.objects.find(below.item);
            support && (support->shape == deadly_shape_a || support->shape == deadly_shape_b))
            return false;
        // The next sample is compared with this height, so a long slope may climb far in total as
        // long as each part is gentle.
        z = below.top;
    }
    return std::abs(z - target_z) <= 16;
}

// Searches rings around (x, y) from the inside out and returns the first point where the actor
// fits, meets no hazard, rests on something that is not an actor, and can be reached over walkable
// ground from the Avatar. taken_spots holds places promised to others who have not been moved yet.
// Nothing is changed; the caller passes the result to put_down.
std::optional<SpotPoint> Party::find_spot(std::uint16_t actor, std::int32_t x, std::int32_t y, std::int32_t z,
                                          std::int32_t first_radius, std::int32_t last_radius, bool prefer_out_of_view,
                                          const std::vector<SpotPoint>& taken_spots) const {
    const Actor* avatar = find_actor(avatar_id);
    const Actor* self = find_actor(actor);
    if (!avatar || !self) return std::nullopt;
    const Footprint fp = objects.item_footprint(actor);
    const Footprint afp = objects.item_footprint(avatar_id);
    std::vector<SpotPoint> taken = taken_spots;
    taken.push_back({avatar->x, avatar->y, avatar->z});
    for (const std::uint32_t index : joined) {
        const Actor* other = index < records.size() ? find_actor(records[index].actor) : nullptr;
        if (other && other != self && other->grid_cell >= 0 && other->mapnum == self->mapnum)
            taken.push_back({other->x, other->y, other->z});
    }
    const std::uint16_t flags = motion.collision.shape_flags(actor);
    std::optional<SpotPoint> visible;
    for (std::int32_t r = first_radius; r <= last_radius; r += 32) {
        // Wider rings get more points so that the gaps between them stay moderate: radius 0 has 1,
        // radii up to 128 have 8, radius 160 has 10 and radius 320 has 20.
        const std::int32_t count = r == 0 ? 1 : r / 16 < 9 ? 8 : r / 16;
        for (std::int32_t k = 0; k < count; ++k) {
            const double angle = k * 6.2831853 / count;
            const auto px = static_cast<std::int32_t>(x + std::lround(std::cos(angle) * r));
            const auto py = static_cast<std::int32_t>(y + std::lround(std::sin(angle) * r));
            // Two places collide only when they overlap on all three axes, with a margin of 4
            // sideways, so someone on another floor does not block the point.
            const bool crowded = std::any_of(taken.begin(), taken.end(), [&](const SpotPoint& q) {
                return std::abs(q.x - px) < fp.x + 4 && std::abs(q.y - py) < fp.y + 4 && std::abs(q.z - z) < fp.z;
            });
            if (crowded) continue;
            // Tries the wanted height first and then small differences up and down, so that a spot
            // on a step or kerb is still found.
            for (const std::int32_t dz : {0, 8, -8, 16, -16, 24}) {
                const std::int32_t h = z + dz;
                if (h < 0) continue;
                if (!motion.collision.can_stand_at(actor, px, py, h) || motion.collision.standing_hazard(actor, px, py, h))
                    continue;
                const SurfaceInfo fit = motion.collision.surface_scan(px, py, h, fp.x, fp.y, fp.z, flags, actor);
                // Without this a companion could be stood on somebody's head.
                const Item* support = objects.objects.find(fit.support);
                if (!support || support->as_actor()) continue;
                // Both ends are moved by half a footprint so that the line runs between the
                // middles of the two bodies.
                if (!walkable_line(avatar->x - afp.x / 2, avatar->y - afp.y / 2, avatar->z, px - fp.x / 2,
                                   py - fp.y / 2, h, actor))
                    continue;
                const SpotPoint spot{px, py, h};
                // When a hidden spot is preferred, the first visible one is only remembered and
                // the search goes on; it is returned at the end if no hidden one turns up.
                if (!prefer_out_of_view || !on_screen(px, py, h, 16)) return spot;
                if (!visible) visible = spot;
                break;
            }
        }
    }
    return visible;
}

// Moves a companion at once, whatever it was doing. Its processes are killed first so that none
// goes on moving it from the new place, and it leaves its old grid cell while its old map number
// and position still stand. The spot is taken as given, so callers must have tested it.
void Party::put_down(std::uint16_t actor, const SpotPoint& spot, std::int32_t dir) {
    Item* item = objects.objects.find(actor);
    Actor* a = item ? item->as_actor() : nullptr;
    if (!a) return;
    processes.kernel.kill_processes(actor, Kernel::any_type);
    a->actor_flags &= ~actor_flag::animating;
    if (a->grid_cell >= 0) objects.unlink_item(actor);
    a->flags &= static_cast<std::uint16_t>(~item_flag::ethereal);
    a->mapnum = static_cast<std::uint8_t>(world_map.map.map_number);
    a->direction = static_cast<std::uint8_t>(dir & 7);
    objects.move_item(actor, spot.x, spot.y, spot.z, false);
    standing_frame(*a);
}

// Looks first around the companion's own formation slot, then in wider rings around the Avatar,
// and puts the companion down at the first hit. On failure it returns false and leaves the
// companion and its counters untouched, so the caller can try again later.
bool Party::place_near(std::int32_t index, View view, Fallback fallback, Effect effect) {
    Actor* a = member_actor_of(index);
    const Actor* avatar = find_actor(avatar_id);
    if (!a || !avatar || avatar->grid_cell < 0) return false;
    const bool out_of_view = view == View::prefer_out_of_view;
    const SpotPoint target = formation_point(slot_of(index));
    std::optional<SpotPoint> spot;
    if (avatar_on_safe_ground()) {
        spot = find_spot(a->objid, target.x, target.y, avatar->z, 0, 128, out_of_view, {});
        if (!spot) spot = find_spot(a->objid, avatar->x, avatar->y, avatar->z, 64, 320, out_of_view, {});
    }
    if (!spot && fallback == Fallback::allowed) {
        const auto safe = [&](const std::optional<SpotPoint>& s) {
            return s && !motion.collision.standing_hazard(a->objid, s->x, s->y, s->z) ? s : std::nullopt;
        };
        // The fallback also runs when the Avatar is not on firm ground. Its spots come from
        // formation_spot, so they are tested for hazards here before use.
        spot = safe(formation_spot(target.x, target.y, avatar->z, a->objid, 0, 192, out_of_view));
        if (!spot) spot = safe(formation_spot(avatar->x, avatar->y, avatar->z, a->objid, 48, 320, out_of_view));
    }
    if (!spot) return false;
    put_down(a->objid, *spot, avatar->direction);
    if (effect == Effect::shown) start_sprite(objects, processes, effect_shape, effect_first, effect_last, 1, 1, spot->x, spot->y, spot->z);
    PartyMember& m = records[static_cast<std::size_t>(index)];
    // The old counts belong to the old place. Storing the new position as well lets the next stuck
    // check measure movement from here.
    m.stuck_count = m.far_steps = m.hazard_tick = 0;
    m.away = false;
    m.last_x = spot->x;
    m.last_y = spot->y;
    return true;
}

// Pulls back the given companion together with others stuck on bad ground or at another height. It
// works in two passes: spots for all candidates are chosen first, and only when each has one is
// anybody moved. If one search fails, it returns false with nobody moved. With no candidates it
// returns true.
bool Party::regroup(std::int32_t index) {
    const Actor* avatar = find_actor(avatar_id);
    if (!avatar || !avatar_on_safe_ground()) return false;
    const auto tick = static_cast<std::int32_t>(now());
    std::vector<std::int32_t> candidates;
    for (const std::uint32_t j : joined) {
        const auto i = static_cast<std::int32_t>(j);
        const Actor* a = member_actor_of(i);
        const PartyMember& m = records[j];
        if (!a || !is_alive(*a) || m.state != member_state::following || a->grid_cell < 0 ||
            a->mapnum != world_map.map.map_number)
            continue;
        // A hazard_tick of 0 means that no step has been refused, so it must not be compared with
        // the clock.
        const bool recent_hazard = m.hazard_tick != 0 && tick - m.hazard_tick < hazard_memory;
        const bool out_of_line = recent_hazard || std::abs(a->z - avatar->z) > 31;
        if (i == index || (m.stuck_count > stuck_limit && out_of_line)) candidates.push_back(i);
    }
    std::vector<SpotPoint> chosen;
    for (const std::int32_t i : candidates) {
        const std::uint16_t actor = records[static_cast<std::size_t>(i)].actor;
        const SpotPoint target = formation_point(slot_of(i));
        // Passing the spots chosen so far keeps two companions from being given the same place
        // before either has moved.
        auto spot = find_spot(actor, target.x, target.y, avatar->z, 0, 128, false, chosen);
        if (!spot) spot = find_spot(actor, avatar->x, avatar->y, avatar->z, 64, 256, false, chosen);
        if (!spot) return false;
        chosen.push_back(*spot);
    }
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        PartyMember& m = records[static_cast<std::size_t>(candidates[k])];
        put_down(m.actor, chosen[k], avatar->direction);
        start_sprite(objects, processes, effect_shape, effect_first, effect_last, 1, 1, chosen[k].x, chosen[k].y, chosen[k].z);
        m.stuck_count = m.far_steps = m.hazard_tick = 0;
        m.last_x = chosen[k].x;
        m.last_y = chosen[k].y;
    }
    return true;
}

// Plays one step through a tracker before starting it, in the direct direction and then one turn
// to either side. The first direction that is not blocked, does not fall, meets no hazard and
// brings the companion nearer is started as a real animation. False means no step was started.
bool Party::step_toward(std::int32_t index, std::int32_t tx, std::int32_t ty, bool run) {
    Actor* a = member_actor_of(index);
    if (!a) return false;
    PartyMember& m = records[static_cast<std::size_t>(index)];
    const auto& anim = objects.game_data.anim;
    std::uint32_t action = (a->actor_flags & actor_flag::in_combat) ? combat_walk_action : run ? run_action : walk_action;
    if (!anim.action(a->shape, action)) action = walk_action;
    const std::int32_t d0 = direction_of(tx - a->x, ty - a->y);
    // A companion already standing in a hazard may step through it, otherwise it could never walk
    // out.
    const bool already_unsafe = motion.collision.standing_hazard(a->objid, a->x, a->y, a->z);
    // The step must reduce the squared distance by more than 64. From 100 away the limit is 9936,
    // so ending at 99 (9801) counts. At 8 or less the limit is not positive and no step is taken.
    const std::int64_t limit = squared(tx - a->x, ty - a->y) - 64;
    // Kept at 1 or more because 0 stands for no refused step.
    const auto refuse = [&] { m.hazard_tick = std::max<std::int32_t>(static_cast<std::int32_t>(now()), 1); };
    for (const std::int32_t turn : {0, 1, -1}) {
        // Adding 8 keeps the remainder positive: direction 0 turned by -1 becomes 7.
        const auto dir = static_cast<std::uint32_t>((d0 + turn + 8) % 8);
        AnimTracker tracker(motion.collision, features.party);
        if (!tracker.init(a->objid, action, dir, nullptr, 0)) return false;
        bool abandoned = false;
        for (int frame = 1; tracker.step(); ++frame) {
            // A plain obstacle rules out the direction without marking the ground as rough; only
            // falling and hazards do that.
            if (tracker.blocked && !tracker.action_flag_8()) {
                abandoned = true;
                break;
            }
            if (tracker.falling) {
                refuse();
                abandoned = true;
                break;
            }
            // Looks at every second frame along the way; the end position is tested after the
            // loop, whichever frame it falls on.
            if (!already_unsafe && frame % 2 == 0 &&
                motion.collision.standing_hazard(a->objid, tracker.x, tracker.y, tracker.z)) {
                refuse();
                abandoned = true;
                break;
            }
        }
        if (!abandoned && tracker.blocked && !tracker.action_flag_8()) abandoned = true;
        if (!abandoned && !already_unsafe &&
            motion.collision.standing_hazard(a->objid, tracker.x, tracker.y, tracker.z)) {
            refuse();
            abandoned = true;
        }
        if (abandoned || squared(tx - tracker.x, ty - tracker.y) >= limit) continue;
        return processes.start_actor_anim(a->objid, static_cast<std::int32_t>(action),
                                          static_cast<std::int32_t>(dir), 0) != 0;
    }
    return false;
}

// Runs one round of following. The distance and stuck checks come before the busy check, so a
// companion whose animation or pathfinding gets nowhere is still noticed. After that it waits,
// turns, takes a step or, if no step is possible, asks for a path.
void Party::follow_step(std::int32_t index) {
    Actor* a = member_actor_of(index);
    const Actor* avatar = find_actor(avatar_id);
    if (!a || !avatar || avatar->grid_cell < 0) return;
    PartyMember& m = records[static_cast<std::size_t>(index)];
    const std::uint16_t id = a->objid;
    // The flag must go before walking resumes, because step_toward picks the combat walk from it.
    // The stand action takes up this round.
    if ((a->actor_flags & actor_flag::in_combat) && !is_busy(id)) {
        a->actor_flags &= ~actor_flag::in_combat;
        processes.start_actor_anim(id, stand_action, a->direction, 0);
        return;
    }
    const std::int32_t h = distance_2d(a->x - avatar->x, a->y - avatar->y);
    const std::int32_t dz = std::abs(a->z - avatar->z);
    // Out of sight, a far companion is moved at once. In sight it gets more than 120 rounds in a
    // row to catch up by itself, and is then moved with the effect shown.
    if (h > 1200 || dz > 160) {
        ++m.far_steps;
        const bool seen = on_screen(a->x, a->y, a->z, 16);
        if ((!seen || m.far_steps > 120) &&
            place_near(index, View::prefer_out_of_view, Fallback::none, seen ? Effect::shown : Effect::none))
            return;
    } else {
        m.far_steps = 0;
    }
    const SpotPoint target = formation_point(slot_of(index));
    const bool avatar_moving = avatar->last_anim == walk_action || avatar->last_anim == run_action ||
                               avatar->last_anim == combat_walk_action;
    // 2304 is 48 squared: within 48 of the slot is good enough. When the Avatar stands still,
    // anywhere within 120 of the Avatar will do, so companions don't shuffle into exact formation
    // at each stop.
    const bool in_place =
        dz <= 31 && (squared(a->x - target.x, a->y - target.y) < 2304 || (!avatar_moving && h < 120));
    const auto tick = static_cast<std::int32_t>(now());
    // The mask lets through two neighbouring frames out of 64, such as 64 and 65, so a caller that
    // runs on just the even or just the odd frames still gets here.
    if ((processes.kernel.frame & 0x3E) == 0) {
        const bool rough = dz >= 32 || (m.hazard_tick != 0 && tick - m.hazard_tick < hazard_memory);
        const bool applies = h >= 257 || (rough && (dz >= 32 || h >= 129));
        const std::int32_t moved = std::abs(a->x - m.last_x) + std::abs(a->y - m.last_y);
        // How much nearer the old position has come to the Avatar's present place. On rough
        // ground, someone who moved 40 but came only 10 nearer still counts as stuck, which
        // catches pacing along a ledge.
        const std::int32_t closed_in = distance_2d(m.last_x - avatar->x, m.last_y - avatar->y) - h;
        const auto remember = [&] {
            m.last_x = a->x;
            m.last_y = a->y;
        };
        if (in_place || !applies || (moved >= 16 && !(rough && closed_in < 16))) {
            m.stuck_count = 0;
            remember();
        } else {
            const std::int32_t before = m.stuck_count;
            // With 32 added per failed check, regroup is tried from the second failure on rough
            // ground, a move out of sight from the eighth (256) and a visible one from the
            // nineteenth (608).
            m.stuck_count += 32;
            remember();
            if (rough && before >= 32 && regroup(index)) return;
            if (m.stuck_count >= 240 && !on_screen(a->x, a->y, a->z, 16) &&
                place_near(index, View::prefer_out_of_view, Fallback::none, Effect::none))
                return;
            if (m.stuck_count >= 600 && place_near(index, View::prefer_out_of_view, Fallback::none, Effect::shown))
                return;
        }
    }
    if (is_busy(id)) {
        // Once close and level, the path is dropped so that plain steps can take over in a later
        // round.
        if (h <= 159 && dz <= 31 && processes.kernel.count_exact(id, pathfind_type) > 0)
            processes.kernel.kill_processes(id, pathfind_type);
        return;
    }
    if (in_place) {
        // act_due spaces out both the turning here and the path requests below.
        if (avatar_moving || tick < m.act_due) return;
        m.act_due = tick + 90;
        const std::int32_t dir = direction_of(avatar->x - a->x, avatar->y - a->y);
        if (h >= 65 && dir != a->direction) turn_actor_to(objects, processes, id, dir);
        return;
    }
    const bool run = h > 280 || avatar->last_anim == run_action;
    // When the slot can't be approached, for instance because it lies behind a wall, heading for
    // the Avatar may still work.
    if (step_toward(index, target.x, target.y, run) || step_toward(index, avatar->x, avatar->y, run)) return;
    if (tick >= m.act_due) {
        m.act_due = tick + 30;
        processes.pathfind_to(id, 0, 0, 0, avatar_id);
    }
}

}  // namespace vr
