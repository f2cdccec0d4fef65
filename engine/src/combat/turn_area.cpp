// The spots a combatant can walk to in its turn, the routes to them and the walk itself.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <vector>

#include "combat/turn_area.h"
#include "combat/turn_combat.h"
#include "gamedata/game_data.h"
#include "gamedata/log_line.h"
#include "processes/anim_tracker.h"
#include "world/actor.h"
#include "world/frozen_scans.h"
#include "world/process_types.h"
#include "world/world_features.h"
#include "world/world_motion.h"
#include "world/world_objects.h"
#include "world/world_processes.h"
#include "world/world_settings.h"

namespace vr {

namespace {

// Measured from the spot where a leg begins, not from the frame before: a leg from height 50 may
// pass heights 26 to 74.
constexpr std::int32_t max_leg_height = 24;
// The search takes no more spots off its queue once the area holds this many.
constexpr std::int32_t spot_spacing = 12;
constexpr std::int32_t walk_limit_ticks = 300;
// The square of 260, compared with squared distances so that no root is needed.
constexpr std::int64_t melee_reach_sq = 67'600;
// Added to a squared distance, so the gain it asks for shrinks with range. From 100 away a spot
// must be about 105 away (11025 > 10000 + 1024); from 0 it must be more than 32 away.
constexpr std::int64_t retreat_margin = 1024;

// Positions in the same cell of 16 by 16 by 8 units share a key, and the search treats them as one
// place: (100, 50, 20) and (111, 63, 23) both fall in cell 6, 3, 2. Height keeps 12 bits, so it
// repeats every 32768 units.
std::uint64_t position_key(std::int32_t x, std::int32_t y, std::int32_t z) {
    const std::uint64_t kx = static_cast<std::uint64_t>(static_cast<std::uint32_t>(x >> 4)) << 32;
    const std::uint64_t ky = static_cast<std::uint64_t>(static_cast<std::int64_t>(y >> 4)) << 12;
    const std::uint64_t kz = (static_cast<std::uint32_t>(z) >> 3) & 0xFFF;
    return (kx ^ ky) | kz;
}

// The best priority found so far per position key, for one search at a time: open addressing over
// a table kept from search to search, whose entries count only under the current search's stamp.
class BestPriorities {
public:
    // The table is made on first use and never freed. There is one for all searches, so a search
    // started inside another would drop the outer one's entries.
    static BestPriorities& shared() {
        static auto* table = new BestPriorities();
        return *table;
    }
    // Raising the stamp empties the table without touching its slots. When the stamp wraps to 0
    // the slots are really cleared, since old entries could otherwise match a reused stamp; 0
    // itself is kept for slots never written.
    void start() {
        m_count = 0;
        // The size must be a power of two, because `place` uses size minus one as a bit mask;
        // `grow` keeps this by doubling.
        if (m_slots.empty()) m_slots.resize(4096);
        if (++m_stamp == 0) {
            std::fill(m_slots.begin(), m_slots.end(), Slot{});
            m_stamp = 1;
        }
    }
    // The priority under `key`, or null when none is.
    const std::int64_t* find(std::uint64_t key) const {
        // The returned pointer leads into the slots and holds only until the next `set`, which may
        // move them.
        const Slot& slot = m_slots[place(key)];
        return slot.stamp == m_stamp ? &slot.priority : nullptr;
    }
    void set(std::uint64_t key, std::int64_t priority) {
        // Keeps the table at most half full, so that the probing in `place` meets a free slot and
        // ends. With 4096 slots, the call after the 2048th entry doubles it.
        if (2 * (m_count + 1) > m_slots.size()) grow();
        Slot& slot = m_slots[place(key)];
        if (slot.stamp != m_stamp) ++m_count;
        slot = {key, priority, m_stamp};
    }

private:
    struct Slot {
        std::uint64_t key = 0;
        std::int64_t priority = 0;
        std::uint32_t stamp = 0;
    };
    // Gives the slot that holds the key or, failing that, the free slot where it belongs, by
    // stepping on from the hashed place and wrapping round. An entry with an older stamp counts as
    // free.
    std::size_t place(std::uint64_t key) const {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t i = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
        while (m_slots[i].stamp == m_stamp && m_slots[i].key != key) i = (i + 1) & mask;
        return i;
    }
    // The swap leaves the old entries in `old` and an empty table of twice the size in `m_slots`.
    // Places depend on the size, so current entries are placed anew; stale ones are dropped.
    // `m_count` already counts only current ones.
    void grow() {
        std::vector<Slot> old(m_slots.size() * 2);
        old.swap(m_slots);
        for (const Slot& slot : old)
            if (slot.stamp == m_stamp) m_slots[place(slot.key)] = slot;
    }

    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
    std::uint32_t m_stamp = 0;
};

// Both conversions fill the fields by position, so a change in the order of either struct's
// members must be followed here and in `stance_of`.
AnimState to_anim(const Stance& s) {
    return AnimState{s.x, s.y, s.z, s.direction, s.last_action, s.last_direction, s.flag_400, s.flipped, s.in_combat};
}

Stance to_stance(const AnimState& s) {
    return Stance{s.x, s.y, s.z, s.direction, s.last_action, s.last_direction, s.first_step, s.flipped, s.in_combat};
}

// Works in 64 bits, where the square of a map distance has room.
std::int64_t sq_distance(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by) {
    const std::int64_t dx = ax - bx, dy = ay - by;
    return dx * dx + dy * dy;
}

}  // namespace

TurnArea::TurnArea(Collision& collision, const std::unique_ptr<PartyHooks>& party)
    : collision(collision), party(party) {
    // Full capacity is taken once, so that no search has to move the list while it grows.
    spots.reserve(spot_cap);
    m_depth.reserve(spot_cap);
    // Each spot enters the queue once, the start once more.
    m_queue.reserve(spot_cap + 1);
}

Stance TurnArea::stance_of(const Actor& a) const {
    constexpr std::uint32_t first_step_flag = 0x400;
    // The position the collision code gives comes first; the actor's own coordinates serve only
    // when it has none.
    const WorldPoint at = collision.item_position(a.objid).value_or(WorldPoint{a.x, a.y, a.z});
    return Stance{at.x,
                  at.y,
                  at.z,
                  static_cast<std::uint8_t>(a.direction & 7),
                  a.last_anim,
                  a.dir_at_load,
                  static_cast<std::uint8_t>((a.actor_flags & first_step_flag) ? 1 : 0),
                  static_cast<std::uint8_t>((a.flags & item_flag::flipped) ? 1 : 0),
                  static_cast<std::uint8_t>((a.actor_flags & actor_flag::in_combat) ? 1 : 0)};
}

// A best-first search. Spot 0 is where the actor stands; each spot taken off the queue is walked
// from in eight directions with the real walk animation, and new spots are set down along the way.
// Cost is the sum of the straight lengths of the legs. An unknown actor leaves the list empty,
// which callers must allow for.
void TurnArea::build(std::uint16_t id, std::int32_t budget) {
    const auto start_time = std::chrono::steady_clock::now();
    spots.clear();
    const Actor* a = actor_of(collision.objects(), id);
    if (!a) return;
    Spot first;
    first.stance = stance_of(*a);
    spots.push_back(first);
    // The action is stored with each spot, and `walk_route` later plays the same one, so the walk
    // covers the ground that was searched.
    const std::uint32_t walk =
        (a->actor_flags & actor_flag::in_combat) && collision.game_data().anim.action(a->shape, 8) ? 8 : 0;

    BestPriorities& best = BestPriorities::shared();
    best.start();
    std::vector<std::int32_t>& depth = m_depth;
    depth.assign(1, 0);
    // A heap worked as a priority queue of least priority first, in storage kept from turn to turn.
    using Entry = std::pair<std::int64_t, std::int32_t>;
    std::vector<Entry>& queue = m_queue;
    queue.clear();
    // Push and pop must use the same `std::greater`, or the heap loses its order.
    const auto push = [&queue](Entry e) {
        queue.push_back(e);
        std::push_heap(queue.begin(), queue.end(), std::greater<Entry>());
    };
    // Priority 0 cannot be beaten, so no walk sets down a spot in the starting cell again.
    best.set(position_key(first.stance.x, first.stance.y, first.stance.z), 0);
    push({0, 0});
    // Walks end within the budget; a frame or a step probe past it only leaves the copy and scans
    // the items themselves.
    const std::int32_t reach = budget + 128;
    const FrozenScans frozen(collision, id,
                             chunk_window(first.stance.x - reach, first.stance.x + reach,
                                          first.stance.y - reach, first.stance.y + reach));
    // The least cost a walk's first spot can add, per direction (0: not known). Every frame of the
    // walk carries the walker forward by at least the least move of its frames and the step search
    // only shifts it sideways, so no spot of the walk lies nearer; a spot whose cost leaves less than
    // that tries no walk that way.
    std::array<std::int32_t, 8> least_cost{};
    std::array<double, 8> least_move{};
    const ActionRecord* walk_record = collision.game_data().anim.action(a->shape, walk);
    // Where no least move can be vouched for, the entries stay 0, which turns off both shortcuts
    // below.
    if (walk_record && !walk_record->unstoppable() && walk_record->frames_per_dir > 0)
        for (std::uint32_t d = 0; d < 8; ++d) {
            std::int32_t least = 1 << 30;
            for (std::uint32_t f = 0; f < walk_record->frames_per_dir; ++f)
                if (const ActionFrame* frame = walk_record->frame_at(d, f)) least = std::min<std::int32_t>(least, frame->distance);
            if (least <= 0 || least == 1 << 30) continue;
            const std::int64_t q = std::int64_t{4} * least;
            // A frame distance of 4 moves 16 along each axis it uses: a straight direction costs
            // 16, a diagonal one 22.6, rounded to 23.
            least_cost[d] = static_cast<std::int32_t>(d % 2 == 0 ? q : std::sqrt(static_cast<double>(2 * q * q)) + 0.5);
            least_move[d] = d % 2 == 0 ? static_cast<double>(q) : std::sqrt(static_cast<double>(2 * q * q));
        }
    bool walks_start = false;  // a walk has started, so every walk of the search can
    AnimTracker tracker(collision, party);
    bool ended = false;
    while (!ended && !queue.empty() && spots.size() < spot_cap) {
        std::pop_heap(queue.begin(), queue.end(), std::greater<Entry>());
        const auto [priority, index] = queue.back();
        queue.pop_back();
        // A copy, since the loop below adds to `spots`.
        const Spot from = spots[static_cast<std::size_t>(index)];
        const std::int32_t from_depth = depth[static_cast<std::size_t>(index)];
        if (from.cost + 4 * from_depth < priority) continue;
        for (std::uint32_t d = 0; d < 8 && !ended; ++d) {
            // With a budget of 100, a spot of cost 90 and a least cost of 16, the direction is
            // skipped (106 > 100). The first walk must still be tried, because its failure to
            // start ends the search.
            if (walks_start && least_cost[d] > 0 && from.cost + least_cost[d] > budget) continue;
            const AnimState start = to_anim(from.stance);
            // When a walk cannot start, the whole search ends and keeps the spots found so far.
            if (!tracker.init(id, walk, d, &start, 0)) {
                ended = true;
                break;
            }
            walks_start = true;
            // `n` counts the steps taken and `k` the spacing marks passed, whether or not a spot
            // was set down there.
            std::int32_t n = 0, k = 0;
            // How far the walk has come along its direction: the next frame adds at least its least
            // move, so once that ends past the budget no later spot of the walk can count. (A
            // millionth off covers the roundings of the square roots.)
            const double along_x = direction_x[d] / (d % 2 == 0 ? 1.0 : std::sqrt(2.0));
            const double along_y = direction_y[d] / (d % 2 == 0 ? 1.0 : std::sqrt(2.0));
            // From a spot of cost 60, with 20 walked, a least move of 16 and a budget of 95, the
            // next frame would come to 96, so the walk stops. Only the part along the direction
            // counts, because sideways shifts bring the walker no further.
            const auto past_budget = [&] {
                if (least_cost[d] == 0) return false;
                const double along = (double(tracker.x) - from.stance.x) * along_x + (double(tracker.y) - from.stance.y) * along_y;
                return from.cost + static_cast<std::int32_t>(along + least_move[d] - 1e-6 + 0.5) > budget;
            };
            while (!(n > 0 && past_budget()) && tracker.step()) {
                ++n;
                // The frame that blocks, falls or leaves the height range is not made a spot, and
                // neither is anything beyond it.
                if ((tracker.blocked && !tracker.action_flag_8()) || tracker.falling ||
                    std::abs(tracker.z - from.stance.z) > max_leg_height)
                    break;
                // The root of an exact integer sum, rounded once as the hypotenuse function rounds. No
                // such root lies within a rounding step of a whole or a half, so adding a half and
                // truncating below rounds it as lround would.
                const std::int64_t dx = std::int64_t{tracker.x} - from.stance.x, dy = std::int64_t{tracker.y} - from.stance.y;
                const double dist = std::sqrt(static_cast<double>(dx * dx + dy * dy));
                const bool inside = tracker.position < tracker.sequence.size();
                // Spots come about every 12 units: the first once 12 is reached, the second at 24.
                // The last frame of the sequence is considered at whatever distance it ends.
                if (spot_spacing * (k + 1) > dist && inside) continue;
                // Only the last frame can get here with so short a distance; such a walk went
                // almost nowhere.
                if (dist < 4) break;
                const std::int32_t cost = static_cast<std::int32_t>(dist + 0.5) + from.cost;
                if (cost > budget) break;
                AnimState state;
                tracker.snapshot(state);
                // Four units per leg make the search prefer fewer turns between routes of like
                // length. A spot of cost 53 at the end of a second leg has priority 61.
                const std::int64_t p = cost + 4 * (from_depth + 1);
                const std::uint64_t key = position_key(state.x, state.y, state.z);
                const std::int64_t* seen = best.find(key);
                // The cell was already reached as well or better. The walk goes on, since cells
                // further along may still be new.
                if (seen && *seen <= p) {
                    ++k;
                    continue;
                }
                // Only the cell's priority is replaced. The earlier spot stays in the list,
                // because others may name it as parent, so one cell can hold several spots.
                best.set(key, p);
                Spot spot;
                spot.stance = to_stance(state);
                spot.parent = index;
                spot.action = static_cast<std::int32_t>(walk);
                spot.direction = static_cast<std::int32_t>(d);
                // 0 means the whole sequence, as in the `init` call above; otherwise the leg must
                // be cut after `n` steps to end on this spot.
                spot.steps = inside ? n : 0;
                spot.cost = cost;
                spots.push_back(spot);
                depth.push_back(from_depth + 1);
                push({p, static_cast<std::int32_t>(spots.size() - 1)});
                ++k;
                if (spots.size() >= spot_cap) break;
            }
        }
    }
    last_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_time).count();
    if (spots.size() > 1)
        log_line("turn: reachable area %zu spots in %.1f ms", spots.size(), last_ms);
}

std::vector<std::int32_t> TurnArea::route_to(std::int32_t index) const {
    std::vector<std::int32_t> out;
    route_to(index, out);
    return out;
}

// Gives the chain from its first spot to `index`, both included, or nothing for an index outside
// the area.
void TurnArea::route_to(std::int32_t index, std::vector<std::int32_t>& out) const {
    out.clear();
    if (index < 0 || index >= static_cast<std::int32_t>(spots.size())) return;
    // Parents always come before their children, so the chain ends.
    for (std::int32_t i = index; i >= 0 && out.size() <= spots.size();
         i = spots[static_cast<std::size_t>(i)].parent)
        out.push_back(i);
    std::reverse(out.begin(), out.end());
}

// The area is kept until it is marked dirty or another actor has the turn. A rebuild refills the
// same list, so spot indices and references taken before it no longer hold.
const std::vector<Spot>& TurnCombat::reachable_area() {
    if (area_dirty || area_actor != current_actor()) build_area(current_actor());
    return area.spots;
}

void TurnCombat::build_area(std::uint16_t id) {
    area_actor = id;
    area_dirty = false;
    const Actor* a = actor(id);
    // An actor that has walked this turn gets an area of its own place alone. `best_spot` and
    // `retreat_spot` then find nothing, and no second walk is offered.
    if (!a || !moved) {
        const std::int32_t bonus = a && features.leveling ? features.leveling->turn_move_bonus(id) : 0;
        area.build(id, TurnArea::base_budget + bonus);
        return;
    }
    area.spots.clear();
    Spot only;
    only.stance = Stance{a->x, a->y, a->z, static_cast<std::uint8_t>(a->direction & 7), 2, 0, 0, 0, 0};
    area.spots.push_back(only);
}

void TurnCombat::route_to_spot(std::int32_t index, std::vector<std::int32_t>& out) const {
    area.route_to(index, out);
}

void TurnCombat::spot_position(std::int32_t index, std::int32_t& x, std::int32_t& y, std::int32_t& z) const {
    x = y = z = 0;
    if (index < 0 || index >= static_cast<std::int32_t>(area.spots.size())) return;
    const Stance& s = area.spots[static_cast<std::size_t>(index)].stance;
    const Footprint fp = objects.item_footprint(area_actor);
    // Moves the point back by half the footprint: a stance at (500, 300) with a footprint of 64 by
    // 32 gives (468, 284). The footprint is that of the actor the area was built for.
    x = s.x - fp.x / 2;
    y = s.y - fp.y / 2;
    z = s.z;
}

// The legs are copied into `route`, so the walk no longer depends on the area. Spot 0 has no leg;
// index 0 or one out of range leaves the route empty, and `walk_route` then finishes at once.
void TurnCombat::walk_to_spot(std::int32_t index) {
    // The chain of spots after spot 0, gathered from the spot back to it and turned round: a route
    // made without a chain of its own.
    route.clear();
    const std::vector<Spot>& spots = area.spots;
    if (index >= 0 && index < static_cast<std::int32_t>(spots.size()))
        for (std::int32_t i = index; i > 0 && route.size() <= spots.size(); i = spots[static_cast<std::size_t>(i)].parent) {
            const Spot& s = spots[static_cast<std::size_t>(i)];
            route.push_back(RouteStep{s.action, s.direction, s.steps});
        }
    std::reverse(route.begin(), route.end());
    const Actor* a = actor(current_actor());
    // Kept so that `walk_route` can tell when the walker is hurt on the way.
    walk_start_hp = a ? a->hit_points : 0;
    set_turn_state(turn_walking);
    mark = processes.kernel.last_sequence;
}

// Meant to be called again and again during the walk: each call waits, starts one leg, or closes
// the walk and decides how the turn goes on.
void TurnCombat::walk_route() {
    const std::uint16_t id = current_actor();
    Actor* a = actor(id);
    if (!a) {
        next_turn();
        return;
    }
    // The walk is cut short when it takes too long, when the walker has lost hit points or when a
    // gravity process runs on it. Even then the animation in progress ends first, since the busy
    // test comes next.
    const bool abort = state_ticks > walk_limit_ticks || a->hit_points < walk_start_hp ||
                       processes.kernel.count_exact(id, process_type::gravity) != 0;
    if (is_busy(id)) return;
    if (!abort && !route.empty()) {
        const RouteStep step = route.front();
        route.erase(route.begin());
        // Each leg is tried out from the actor's present place before it is played, because things
        // may have moved since the area was built. Only a leg that ends safely is started;
        // otherwise the walk ends here.
        AnimTracker tracker(motion.collision, features.party);
        const bool fits = tracker.init(id, static_cast<std::uint32_t>(step.action),
                                       static_cast<std::uint32_t>(step.direction), nullptr,
                                       static_cast<std::uint32_t>(step.steps)) &&
                          tracker.run_to_end(false) == AnimTracker::end_safe;
        if (fits) {
            processes.start_actor_anim(id, step.action, step.direction, step.steps);
            return;
        }
        log_line("turn: route step failed (action %u dir %d steps %d at %d,%d)",
                 static_cast<unsigned>(step.action), step.direction, step.steps, a->x, a->y);
        route.clear();
    }
    // Set for a walk that was cut short too: the turn's one walk is spent. Marking the area dirty
    // makes the next build give the single spot.
    moved = true;
    area_dirty = true;
    route.clear();
    if (!(a->actor_flags & actor_flag::dead))
        processes.start_actor_anim(id, (a->actor_flags & actor_flag::in_combat) ? 15 : 2, a->direction, 0);
    const Combatant* entry = find_combatant(id);
    const bool ai_turn = entry && (!entry->player_controlled || entry->auto_play || party_auto);
    if (target_after_move != 0) {
        const std::uint16_t target = target_after_move;
        // Cleared before use, so that it cannot carry over to a later walk.
        target_after_move = 0;
        // Tested again, as the walk may have stopped early or the target may have moved or dropped
        // out.
        if (can_take_part(target) && can_attack_here(id, target)) {
            attack(id, target);
            return;
        }
        if (entry && entry->player_controlled && turn_state != turn_ai && !entry->auto_play && !party_auto)
            status = "Out of reach";
    }
    // With no entry in the fight the AI state takes over, where `ai_act` passes to the next turn.
    if (!entry) {
        set_turn_state(turn_ai);
        return;
    }
    if (ai_turn || settings.auto_ui) {
        set_turn_state(turn_ai);
        return;
    }
    // Fetched again after the calls above, which may have changed the world.
    a = actor(id);
    if (!a || (a->actor_flags & actor_flag::dead) || has_more_to_do(id)) {
        set_turn_state(turn_player);
        return;
    }
    log({display_name(id), ": nothing more to do"});
    defend(id);
}

// Gives the index of a spot worth walking to, or -1. It never answers 0, the place already held.
// With `want_attack` the cheapest spot that allows an attack wins; failing that, the spot nearest
// the target is taken, not counting those closer than `min_distance`.
std::int32_t TurnCombat::best_spot(std::uint16_t attacker, std::uint16_t target, bool want_attack,
                                   std::int32_t min_distance) {
    const std::vector<Spot>& spots = reachable_area();
    const Actor* t = actor(target);
    if (!t || spots.empty()) return -1;
    if (want_attack && spots.size() > 1) {
        std::int32_t found = -1;
        std::int32_t best_cost = 1 << 30;
        for (std::size_t i = 1; i < spots.size(); ++i) {
            const Spot& s = spots[i];
            // The cheap tests come first, so that `can_attack_from` runs only for spots that would
            // improve the answer.
            if (s.cost >= best_cost || sq_distance(s.stance.x, s.stance.y, t->x, t->y) > melee_reach_sq) continue;
            if (!can_attack_from(attacker, s.stance, target)) continue;
            found = static_cast<std::int32_t>(i);
            best_cost = s.cost;
        }
        if (found >= 0) return found;
    }
    std::int64_t best = sq_distance(spots[0].stance.x, spots[0].stance.y, t->x, t->y);
    const std::int64_t floor = std::int64_t{min_distance} * min_distance;
    std::int32_t answer = -1;
    for (std::size_t i = 1; i < spots.size(); ++i) {
        const std::int64_t h = sq_distance(spots[i].stance.x, spots[i].stance.y, t->x, t->y);
        // Distances are squared, so 64 is a small gain: from 100 away, h must be under 9936, about
        // 99.7. A walker already inside `min_distance` gets -1, because no spot can be both nearer
        // and beyond it.
        if (h >= floor && h < best - 64) {
            answer = static_cast<std::int32_t>(i);
            best = h;
        }
    }
    return answer;
}

// Takes the spot furthest from the threat in a straight line, whatever it costs to reach. The area
// is the current actor's; the first argument is not used.
std::int32_t TurnCombat::retreat_spot(std::uint16_t, std::uint16_t threat) {
    const std::vector<Spot>& spots = reachable_area();
    const Actor* t = actor(threat);
    if (!t || spots.size() <= 1) return -1;
    std::int64_t best = sq_distance(spots[0].stance.x, spots[0].stance.y, t->x, t->y) + retreat_margin;
    std::int32_t answer = -1;
    for (std::size_t i = 1; i < spots.size(); ++i) {
        const std::int64_t h = sq_distance(spots[i].stance.x, spots[i].stance.y, t->x, t->y);
        // The margin applies only against the starting place. Once a spot has passed, any greater
        // distance replaces it.
        if (h > best) {
            answer = static_cast<std::int32_t>(i);
            best = h;
        }
    }
    return answer;
}

}  // namespace vr
