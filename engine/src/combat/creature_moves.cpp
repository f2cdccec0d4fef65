// How creatures find targets, move, surface and dive, in real time and on their turns.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "combat/creatures.h"
#include "gamedata/game_data.h"
#include "world/actor.h"
#include "world/collision.h"
#include "world/current_map.h"
#include "world/equipment.h"
#include "world/message_feed.h"
#include "world/world_features.h"
#include "world/world_motion.h"
#include "world/world_objects.h"
#include "world/world_processes.h"

namespace vr {

namespace {

// Ids up to this one belong to actors; find_footing skips them, so a creature never stands on
// another actor.
constexpr std::uint16_t last_actor_id = 255;
// Kept squared so that the leash test in step_toward needs no square root. A spot exactly 1400
// units from home is still allowed.
constexpr std::int64_t leash_squared = 1400LL * 1400LL;
constexpr std::int32_t step_length = 8;
// Heights are tried in this order and the first fit wins: the present level, then up before down.
// One step can therefore climb or drop at most 24.
constexpr std::int32_t footing_offsets[] = {0, 8, -8, 16, -16, 24, -24};
constexpr std::int32_t footing_radius = 320;
constexpr std::int32_t target_height_window = 160;
constexpr std::int32_t turn_range = 1400;
constexpr std::int32_t turn_walk = 300;
constexpr std::int32_t bait_stop = 40;
constexpr std::int64_t near_bait_squared = 4095;  // within 64 units
constexpr std::int32_t metal_bonus = 160;
constexpr std::int32_t bait_per_turn = 120;
constexpr std::uint16_t ignored_by_footing = 0x10;  // extended flag
constexpr std::uint8_t solid_or_land = 0x02 | 0x08;
constexpr std::uint16_t water_a = 347, water_b = 438, lava = 409;
// Indexed by direction: 0 points toward smaller y, 2 toward larger x. A diagonal moves the full
// step on both axes, so it covers more ground than a straight step for the same cost.
constexpr std::int32_t dx_of[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr std::int32_t dy_of[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

// Three quarters of a reach, cut toward zero, for any reach the file may give.
std::int64_t three_quarters(std::int32_t reach) {
    // Widened before multiplying, so a very large reach cannot overflow. A reach of 50 gives 37.
    return std::int64_t{reach} * 3 / 4;
}

std::int64_t squared(std::int64_t dx, std::int64_t dy) {
    return dx * dx + dy * dy;
}

}  // namespace

// Measures the flat gap between two boxes and ignores height. A box runs back from its x and y by
// dx and dy, so boxes covering x 68 to 100 and 160 to 200 are 60 apart on that axis. With a gap of
// 80 on y the result is 100. Overlap on an axis counts as 0, and the root is cut to a whole
// number.
std::int32_t Creatures::box_distance(std::uint16_t a, std::uint16_t b) const {
    const ItemBox p = motion.collision.item_box(a);
    const ItemBox q = motion.collision.item_box(b);
    const std::int64_t gx =
        std::max<std::int64_t>({std::int64_t{q.x} - q.dx - p.x, std::int64_t{p.x} - p.dx - q.x, 0});
    const std::int64_t gy =
        std::max<std::int64_t>({std::int64_t{q.y} - q.dy - p.y, std::int64_t{p.y} - p.dy - q.y, 0});
    return static_cast<std::int32_t>(std::sqrt(static_cast<double>(squared(gx, gy))));
}

// Counts worn pieces that match the metal_armour list; pick_target uses the count to draw some
// kinds toward metal.
std::int32_t Creatures::metal_worn(std::uint16_t id) const {
    std::int32_t count = 0;
    for (std::int32_t slot = 1; slot <= 5; ++slot) {
        const Item* item = objects.objects.find(equipped_item(objects, id, slot));
        if (!item) continue;
        // A listed frame of -1 matches any frame. Otherwise the lowest bit is dropped, so a listed
        // 4 matches frames 4 and 5. The break keeps one item from counting twice when several
        // entries fit it.
        for (const auto& [shape, frame] : metal_armour)
            if (shape == item->shape && (frame == -1 || (frame & ~1) == (item->frame & ~1))) {
                ++count;
                break;
            }
    }
    return count;
}

// Looks for a height near z where the body fits and its centre rests exactly on a surface this
// kind accepts. out_z is written only on success, so callers must check the result first.
bool Creatures::find_footing(const CreatureKind& kind, std::int32_t x, std::int32_t y, std::int32_t z,
                             std::uint16_t id, std::int32_t& out_z) const {
    const TypeFlagRecord& body = objects.game_data.type_flags.lookup(static_cast<std::uint32_t>(kind.body));
    // Footprints are counted in tiles of 32 units across and in height steps of 8.
    const std::int32_t xs = body.footprint_x() * 32, ys = body.footprint_y() * 32,
                       zs = body.footprint_z() * 8;
    // The position is the corner with the largest x and y, so the centre lies half a body back
    // from it.
    const std::int32_t cx = x - xs / 2, cy = y - ys / 2;
    // One search serves all the offsets, because only the height changes between them.
    auto near = objects.search_lists.lend();
    objects.area_search(cx, cy, footing_radius, false, *near);
    for (std::int32_t offset : footing_offsets) {
        const std::int32_t h = z + offset;
        const SurfaceInfo scan = motion.collision.surface_scan(x, y, h, xs, ys, zs, body.bytes[0], id);
        if (!scan.free) continue;
        const Item* support = nullptr;
        std::int32_t support_top = 0;
        for (std::uint16_t n : *near) {
            const Item* item = objects.objects.find(n);
            // Things inside containers, the creature itself and other actors cannot be a support.
            if (!item || item->parent != 0 || n == id || n <= last_actor_id) continue;
            if (item->ext_flags & ignored_by_footing) continue;
            const TypeFlagRecord& t = objects.game_data.type_flags.lookup(item->shape);
            if (!(t.bytes[0] & solid_or_land)) continue;
            const Footprint f = t.footprint((item->flags & item_flag::flipped) ? Flipped::yes : Flipped::no);
            // The near edge is left out and the far edge is included, so two tiles side by side
            // never both claim a centre on their shared edge.
            if (!(cx > item->x - f.x && cx <= item->x && cy > item->y - f.y && cy <= item->y)) continue;
            const std::int32_t top = item->z + f.z;
            // Anything reaching above the height being tried is passed over, which leaves the
            // highest top at or below it as the support.
            if (top > h) continue;
            if (!support || top > support_top) {
                support = item;
                support_top = top;
            }
        }
        // The top must meet the tried height exactly, or the body would hang in the air. With z at
        // 40 and ground topping out at 32, offsets 0 and 8 fail here and -8 is accepted.
        if (!support || support_top != h) continue;
        const bool water = support->shape == water_a || support->shape == water_b;
        bool ok = false;
        // Lava and water kinds are bound to their own surface. Other kinds need a supported spot
        // that is not water, and may stand on lava only with lava_ok.
        if (kind.kind == "lava")
            ok = support->shape == lava;
        else if (kind.kind == "water")
            ok = water;
        else
            ok = scan.supported && !water && (support->shape != lava || kind.lava_ok);
        if (ok) {
            out_z = h;
            return true;
        }
    }
    return false;
}

// Walks greedily toward a point in steps of up to 8 until the distance is spent, the stop distance
// is reached or no heading works. Returns true if at least one step was made, even when the point
// was not reached.
bool Creatures::step_toward(std::uint16_t id, const CreatureKind& kind, std::int32_t tx, std::int32_t ty,
                            std::int32_t max_distance, std::int32_t stop_distance) {
    Actor* a = actor(id);
    if (!a || max_distance < 1) return false;
    const auto it = states.find(id);
    // Without a state the leash is centred on where the creature stands now.
    const std::int64_t home_x = it != states.end() ? it->second.home_x : a->x;
    const std::int64_t home_y = it != states.end() ? it->second.home_y : a->y;
    const std::int64_t stop_squared = std::int64_t{stop_distance} * stop_distance;
    std::int32_t remaining = max_distance;
    bool moved = false;
    while (remaining > 0) {
        const std::int64_t d2 = squared(std::int64_t{tx} - a->x, std::int64_t{ty} - a->y);
        // This also ends the walk when the creature is exactly on the point, so direction_of is
        // never asked about a zero offset.
        if (stop_squared >= d2) return moved;
        // Folds the direction into 0 to 7 even if it comes back negative: -1 becomes 7.
        const std::int32_t w = ((direction_of(tx - a->x, ty - a->y) % 8) + 8) % 8;
        // The last step may be shorter: 300 units make 37 steps of 8 and one of 4.
        const std::int32_t s = std::min(remaining, step_length);
        bool taken = false;
        // Tries straight ahead first, then 45 degrees to either side, then 90. The first heading
        // that passes the tests below is taken.
        for (std::int32_t turn : {0, 1, -1, 2, -2}) {
            const std::int32_t n = (w + turn + 8) % 8;
            const std::int32_t px = a->x + s * dx_of[n], py = a->y + s * dy_of[n];
            if (squared(px - home_x, py - home_y) > leash_squared) continue;
            // A sidestep must end strictly nearer the point than before. Without this rule the
            // creature could swing back and forth in front of an obstacle.
            if (turn != 0 && squared(std::int64_t{tx} - px, std::int64_t{ty} - py) >= d2) continue;
            std::int32_t pz = 0;
            if (!find_footing(kind, px, py, a->z, id, pz)) continue;
            objects.move_item(id, px, py, pz, false);
            // The actor is looked up again after each move instead of trusting the old pointer. If
            // it is gone, the walk ends and reports that it moved.
            a = actor(id);
            if (!a) return true;
            a->direction = static_cast<std::uint8_t>(n);
            remaining -= s;
            moved = taken = true;
            break;
        }
        if (!taken) return moved;
    }
    return moved;
}

// Chooses the nearest living party member or summoned ally within range, or returns 0. The avatar
// must be alive and on the creature's map, otherwise nobody is chosen, even if companions stand
// close by.
std::uint16_t Creatures::pick_target(std::uint16_t id, const CreatureKind& kind, std::int32_t range) const {
    const Actor* self = actor(id);
    const Actor* avatar = actor(avatar_id);
    if (!self || !avatar || (avatar->actor_flags & actor_flag::dead) || avatar->mapnum != self->mapnum)
        return 0;
    // The avatar comes first, and a later candidate must score strictly lower, so ties go to the
    // avatar.
    std::vector<std::uint16_t> candidates{avatar_id};
    if (features.party && features.party->enabled) {
        for (std::uint16_t m : features.party->active_members()) candidates.push_back(m);
        for (std::uint16_t m : features.party->summoned_allies()) candidates.push_back(m);
    }
    std::uint16_t best = 0;
    std::int64_t best_score = 0;
    for (std::uint16_t c : candidates) {
        const Actor* a = actor(c);
        if (!a || (a->actor_flags & actor_flag::dead) || a->mapnum != self->mapnum || a->grid_cell < 0)
            continue;
        if (features.party && features.party->is_unrecruited(c)) continue;
        if (std::abs(a->z - self->z) > target_height_window) continue;
        const std::int64_t distance = box_distance(id, c);
        // Range is tested on the real distance; metal changes who is preferred but not how far the
        // creature notices.
        if (distance > range) continue;
        // Each metal piece makes its wearer seem 160 units nearer. Someone 400 away with two
        // pieces scores 80 and is chosen over an unarmoured one at 100.
        const std::int64_t score =
            kind.metal_draws ? distance - std::int64_t{metal_bonus} * metal_worn(c) : distance;
        // Scores can be negative, so the first candidate is recognised by best still being 0, not
        // by a special score.
        if (best == 0 || score < best_score) {
            best = c;
            best_score = score;
        }
    }
    return best;
}

// The timer is set together with the mode, because rising ends when it runs out.
void Creatures::start_rising(CreatureState& state, const CreatureKind& kind) {
    state.mode = CreatureMode::rising;
    state.phase_timer = phase_length(CreatureMode::rising, kind);
}

// Runs one real-time step, called from tick outside fights. Timers go down first, then a target is
// picked. Kinds that stay above ground chase and strike; surfacing kinds follow bait if there is
// any, and otherwise cycle through hidden, rising, up and sinking.
void Creatures::step_creature(CreatureState& state, Actor& a, const CreatureKind& kind) {
    const std::uint16_t id = a.objid;
    if (state.attack_cooldown > 0) --state.attack_cooldown;
    if (state.phase_timer > 0) --state.phase_timer;
    // Weakness is counted in ticks here and in rounds in take_turn. Each side clears the other's
    // counter, so only one clock runs at a time.
    state.weakened_rounds = 0;
    particle_burst(state, a, kind);
    // A calmed creature gets no target, but it can still follow bait further down.
    const std::uint16_t target = state.calmed ? 0 : pick_target(id, kind, kind.aggro);
    const std::int32_t d = target ? box_distance(id, target) : 0;
    // Someone coming within reach wakes a creature that had withdrawn and starts its idle count
    // afresh.
    if (target && d <= kind.attack_reach) {
        state.withdrawn = false;
        state.idle_count = 0;
    }
    auto face = [&](std::uint16_t to) {
        Actor* self = actor(id);
        const Item* t = objects.objects.find(to);
        if (self && t)
            self->direction =
                static_cast<std::uint8_t>(((direction_of(t->x - self->x, t->y - self->y) % 8) + 8) % 8);
    };
    // Uses the distance measured at the start of the step, so a creature that has just walked into
    // reach strikes on a later step.
    auto attack_if_ready = [&] {
        if (d <= kind.attack_reach && state.attack_cooldown <= 0) {
            strike(id, target);
            state.attack_cooldown = kind.attack_every;
        }
    };
    if (!kind.surfaces()) {
        state.mode = CreatureMode::up;
        if (!target) return;
        a.actor_flags |= actor_flag::in_combat;
        const Item* t = objects.objects.find(target);
        // Walking starts beyond three quarters of the reach and aims for half of it, so small
        // movements of the target don't set it off again. The stop distance is between positions,
        // while d is the gap between boxes.
        if (d > three_quarters(kind.attack_reach) && t)
            step_toward(id, kind, t->x, t->y, kind.speed, kind.attack_reach / 2);
        else
            face(target);
        attack_if_ready();
        return;
    }
    // Bait comes before any target: this branch always returns, so the creature does not attack
    // while bait lasts.
    if (state.bait_ticks > 0) {
        --state.bait_ticks;
        switch (state.mode) {
            case CreatureMode::hidden: {
                // It swims to the bait at double speed and surfaces once it is within 64 units, or
                // when it cannot get any nearer.
                const bool moved =
                    step_toward(id, kind, state.bait_x, state.bait_y, 2 * kind.speed, bait_stop);
                const Actor* self = actor(id);
                if (!moved || (self && squared(std::int64_t{self->x} - state.bait_x,
                                               std::int64_t{self->y} - state.bait_y) <= near_bait_squared))
                    start_rising(state, kind);
                break;
            }
            case CreatureMode::rising:
                if (state.phase_timer <= 0) {
                    state.mode = CreatureMode::up;
                    state.phase_timer = kind.up_frames;
                }
                break;
            case CreatureMode::up:
                // Keeps the timer topped up so that the creature stays at the surface for as long
                // as the bait lasts.
                state.phase_timer = std::max(state.phase_timer, kind.up_frames);
                break;
            case CreatureMode::sinking:
                start_rising(state, kind);
                break;
        }
        return;
    }
    switch (state.mode) {
        case CreatureMode::hidden: {
            // A trapped creature skips the rising phase and is put straight up, where the check
            // further down keeps it from sinking.
            if (state.trapped) {
                state.mode = CreatureMode::up;
                state.phase_timer = kind.up_frames;
                return;
            }
            if (!target) return;
            // It closes in while still hidden, even before its waiting time is over; the timer
            // only holds back the surfacing.
            if (d > kind.attack_reach / 2)
                if (const Item* t = objects.objects.find(target))
                    step_toward(id, kind, t->x, t->y, kind.speed, kind.attack_reach / 3);
            if (state.phase_timer > 0) return;
            // The distance is measured again because the walk above may have changed it.
            if (box_distance(id, target) <= kind.attack_reach) start_rising(state, kind);
            return;
        }
        case CreatureMode::rising:
            if (state.phase_timer <= 0) {
                state.mode = CreatureMode::up;
                state.phase_timer = kind.up_frames;
                // Caps what is left of the cooldown, so a long wait from before the dive does not
                // use up the time at the surface.
                state.attack_cooldown = std::min(state.attack_cooldown, 10);
            }
            return;
        case CreatureMode::up:
            if (target) {
                face(target);
                attack_if_ready();
            }
            if (state.phase_timer <= 0 && !state.trapped) {
                state.mode = CreatureMode::sinking;
                state.phase_timer = phase_length(CreatureMode::sinking, kind);
            }
            return;
        case CreatureMode::sinking:
            if (state.phase_timer <= 0) {
                state.mode = CreatureMode::hidden;
                state.phase_timer = kind.down_frames;
            }
            return;
    }
}

// Plays one turn in a fight. False means the id has no usable actor, state or kind; true means the
// turn is dealt with, including for a dead creature or one with nobody to fight.
bool Creatures::take_turn(std::uint16_t id) {
    const Actor* a = actor(id);
    const auto it = states.find(id);
    if (!a || it == states.end()) return false;
    const CreatureKind* kind_ptr = kind_at(it->second.kind);
    if (!kind_ptr) return false;
    const CreatureKind& kind = *kind_ptr;
    CreatureState& state = it->second;
    if (a->actor_flags & actor_flag::dead) return true;
    if (state.weakened_rounds > 0 && --state.weakened_rounds == 0) {
        state.weakened_ticks = 0;
        log_event("weak ends");
    }
    // Calm without bait ends the turn hidden; with bait left, the creature goes on and may feed.
    if (state.calmed && state.bait_ticks <= 0) {
        state.mode = CreatureMode::hidden;
        return true;
    }
    state.weakened_ticks = 0;
    // On turns the search uses a fixed range, not the kind's own aggro distance.
    const std::uint16_t target = pick_target(id, kind, turn_range);
    if (!target) {
        lose_interest(state, kind);
        return true;
    }
    const Item* t = objects.objects.find(target);
    const std::int32_t tx = t ? t->x : 0, ty = t ? t->y : 0;
    auto dive = [&] {
        state.mode = CreatureMode::hidden;
        push(feed_channel::combat, feed_kind::combat_note, "The " + kind.name + " sinks out of sight.", id);
        log_event("dives");
    };
    if (kind.surfaces()) {
        if (state.bait_ticks > 0) {
            step_toward(id, kind, state.bait_x, state.bait_y, turn_walk, bait_stop);
            state.mode = CreatureMode::up;
            // A turn eats 120 ticks of bait: 300 goes to 180, then 60, then 0, so it lasts three
            // turns.
            state.bait_ticks = state.bait_ticks <= bait_per_turn ? 0 : state.bait_ticks - bait_per_turn;
            state.idle_count = 0;
            push(feed_channel::combat, feed_kind::combat_note, "The " + kind.name + " feeds at the surface.",
                 id);
            log_event("feeds");
        } else if (state.mode == CreatureMode::up && !state.trapped) {
            state.mode = CreatureMode::hidden;
            step_toward(id, kind, tx, ty, turn_walk, kind.attack_reach / 3);
            push(feed_channel::combat, feed_kind::combat_note, "The " + kind.name + " sinks out of sight.",
                 id);
            log_event("dives");
        } else {
            step_toward(id, kind, tx, ty, turn_walk, kind.attack_reach / 3);
            // Measured after the walk, so a creature can approach, surface and strike in the same
            // turn.
            if (box_distance(id, target) > kind.attack_reach) {
                lose_interest(state, kind);
            } else {
                state.mode = CreatureMode::up;
                state.idle_count = 0;
                strike(id, target);
                // The state is looked up afresh after the strike, so dive runs only if the entry
                // still exists and the creature is not trapped. A water kind that dives now can
                // strike again next turn instead of spending that turn on diving.
                const auto again = states.find(id);
                if (again != states.end() && kind.kind == "water" && !again->second.trapped &&
                    processes.random(3) != 0)
                    dive();
            }
        }
        return true;
    }
    state.mode = CreatureMode::up;
    // Same distances as in step_creature: move only beyond three quarters of the reach, and aim
    // for half.
    if (box_distance(id, target) > three_quarters(kind.attack_reach))
        step_toward(id, kind, tx, ty, turn_walk, kind.attack_reach / 2);
    if (box_distance(id, target) > kind.attack_reach) {
        lose_interest(state, kind);
    } else {
        state.idle_count = 0;
        strike(id, target);
    }
    return true;
}

// The first two fruitless turns only raise the count; the third makes the creature withdraw. Turns
// with a strike or a feed set the count back to 0, so the three must come in a row.
void Creatures::lose_interest(CreatureState& state, const CreatureKind& kind) {
    if (state.idle_count++ < 2) return;
    state.withdrawn = true;
    if (kind.surfaces()) state.mode = CreatureMode::hidden;
    push(feed_channel::combat, feed_kind::combat_note, "The " + kind.name + " loses interest.", state.actor);
    log_event("withdraws");
}

// Rising and sinking count as submerged too; only a creature fully up, or a trapped one, does not.
// Ids without a state are never submerged.
bool Creatures::is_submerged(std::uint16_t id) const {
    const auto it = states.find(id);
    if (it == states.end()) return false;
    const CreatureKind* kind = kind_at(it->second.kind);
    return kind && kind->surfaces() && it->second.mode != CreatureMode::up && !it->second.trapped;
}

bool Creatures::is_peaceful(std::uint16_t id) const {
    const auto it = states.find(id);
    return it != states.end() && (it->second.withdrawn || it->second.calmed);
}

// Gives the length of a phase in steps. Hidden and up take it from the kind; rising and sinking
// last as long as their pictures.
std::int32_t Creatures::phase_length(CreatureMode mode, const CreatureKind& kind) const {
    auto length = [](const CreatureDrawSpec& s) {
        // Frames 4 to 9 at 3 ticks each give 6 * 3 = 18. A reversed range counts as one frame and
        // ticks below 1 as 1, so the result is at least 1; the 64-bit sum is capped to fit.
        const std::int64_t n =
            (std::max<std::int64_t>(0, std::int64_t{s.last} - s.first) + 1) * std::max(1, s.ticks);
        return static_cast<std::int32_t>(std::min<std::int64_t>(n, 0x7FFFFFFF));
    };
    switch (mode) {
        case CreatureMode::hidden:
            return kind.down_frames;
        case CreatureMode::up:
            return kind.up_frames;
        case CreatureMode::rising:
            return length(kind.draw_rising.set ? kind.draw_rising : kind.draw_up);
        case CreatureMode::sinking:
            // Without its own sinking pictures a kind uses the hidden ones, and failing those the
            // ones for being up.
            return length(kind.draw_sinking.set  ? kind.draw_sinking
                          : kind.draw_hidden.set ? kind.draw_hidden
                                                 : kind.draw_up);
    }
    return 0;
}

}  // namespace vr
