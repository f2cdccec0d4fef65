/*
 * Plays an action on a copied position and reports whether it gets stuck, falls or finishes,
 * without writing to the actor. init copies the start state and fixes the list of frame numbers;
 * each step takes the next number, moves x, y and z, and records the outcome in blocked, falling
 * and hit_target, which run_to_end turns into one result. aim_at belongs between init and the
 * first step, since it measures from the present position over the whole list. snapshot yields a
 * state that a following init can start from.
 */
#include "processes/anim_tracker.h"

#include <algorithm>
#include <cstdlib>

#include "gamedata/game_data.h"
#include "gamedata/save_reader.h"
#include "gamedata/save_writer.h"
#include "world/actor.h"
#include "world/id_lists.h"
#include "world/map_search.h"
#include "world/party_hooks.h"

namespace vr {

namespace {

// The sideways step the blocked-step search tries around a target, per direction.
constexpr std::array<std::int32_t, 8> sideways_x = {1, 1, 0, 1, 1, 1, 0, 1};
// Each pair is at right angles to the direction's own step: direction 1 moves along (1, -1) and
// sidesteps along (1, 1). Its sign does not matter, because try_target tries offsets of both -4
// and 4.
constexpr std::array<std::int32_t, 8> sideways_y = {0, 1, 1, -1, 0, 1, 1, -1};

constexpr std::uint32_t first_step_flag = 0x0400;
constexpr std::int32_t step_unit = 4;
// A move at least this much short of the footprint could pass through a thin item: it is swept.
constexpr std::int32_t sweep_margin = 8;
// Characters no taller than this never search for a step up or down.
constexpr std::int32_t short_height = 8;
constexpr std::int32_t homing_z_limit = 16;
constexpr std::int32_t hit_search_range = 320;
constexpr std::int32_t landing_drop = 8;

AnimDelta frame_move(const ActionFrame& f, std::uint32_t dir) {
    const std::size_t d = dir & 7;
    return {direction_x[d] * f.distance * step_unit, direction_y[d] * f.distance * step_unit, f.dz};
}

// Strict comparisons, so ranges that only touch do not overlap: 0..32 against 32..64 is false.
bool overlaps(std::int32_t lo1, std::int32_t hi1, std::int32_t lo2, std::int32_t hi2) {
    return lo1 < hi2 && hi1 > lo2;
}

// Frame lists of trackers that ended, which the next trackers take: characters play actions and
// searches simulate them all through a game. Never destroyed, so that a tracker ending after the
// program's statics still has somewhere to leave its list.
std::vector<std::vector<std::uint32_t>>& spare_sequences() {
    static auto* spare = [] {
        auto* lists = new std::vector<std::vector<std::uint32_t>>();
        // Room for the lists of far more trackers than ever end at once.
        lists->reserve(256);
        return lists;
    }();
    return *spare;
}

// Gives a tracker without a list of its own an ended tracker's, when there is one: the trackers
// that start and the ones that load alike, so that the spare lists never pile up.
void take_spare(std::vector<std::uint32_t>& sequence) {
    if (sequence.capacity() != 0 || spare_sequences().empty()) return;
    sequence = std::move(spare_sequences().back());
    spare_sequences().pop_back();
}

// Lists for the characters near an attack, lent and given back so that the tests of every attack
// frame allocate nothing once the lists have grown.
IdLists& hit_search_lists() {
    static auto* lists = new IdLists();
    return *lists;
}

}  // namespace

AnimTracker::~AnimTracker() {
    if (sequence.capacity() > 0) spare_sequences().push_back(std::move(sequence));
}

bool AnimTracker::init(std::uint16_t id, std::uint32_t act, std::uint32_t dir, const AnimState* state,
                       std::uint32_t max_frames) {
    // Dropped before the checks below can fail, so that a failed restart of a running tracker
    // leaves it inactive.
    action_record = nullptr;
    take_spare(sequence);
    // A list is made once with room for the longest sequence, so that a longer action than its last
    // never grows it.
    if (sequence.capacity() < max_extra_frames + 1) sequence.reserve(max_extra_frames + 1);
    sequence.clear();
    position = 0;
    blocked = falling = 0;
    hit_target = 0;
    homing = 0;
    homing_x = homing_y = homing_z = homing_frames = 0;
    frame = nullptr;

    const Item* item = collision.objects().find(id);
    const Actor* a = item ? item->as_actor() : nullptr;
    if (!a) return false;
    const ActionRecord* record = collision.game_data().anim.action(a->shape, act);
    if (!record || record->frames_per_dir == 0) return false;

    if (state) {
        start = *state;
    } else {
        const WorldPoint at = collision.item_position(id).value_or(WorldPoint{a->x, a->y, a->z});
        // Filled by position, so the order must match AnimState: last_anim goes to last_action and
        // dir_at_load to last_direction, which build_sequence compares to spot a repeated walk.
        start = AnimState{at.x,
                          at.y,
                          at.z,
                          static_cast<std::uint8_t>(a->direction & 7),
                          a->last_anim,
                          a->dir_at_load,
                          static_cast<std::uint8_t>((a->actor_flags & first_step_flag) ? 1 : 0),
                          static_cast<std::uint8_t>((a->flags & item_flag::flipped) ? 1 : 0),
                          static_cast<std::uint8_t>((a->actor_flags & actor_flag::in_combat) ? 1 : 0)};
    }
    action_record = record;
    actor = id;
    action = act;
    shape = a->shape;
    direction = dir >= 8 ? (start.direction & 7u) : dir;
    x = prev_x = start.x;
    y = prev_y = start.y;
    z = prev_z = start.z;
    flipped = start.flipped;
    // footprint_now picks from the pair filled here by the flipped value just set, so both come
    // before the box. start_box then stays at the starting place while the character moves.
    look_up_shape();
    const Footprint fp = footprint_now();
    start_box = ItemBox{x, y, z, fp.x, fp.y, fp.z};
    shape_flags = collision.game_data().type_flags.lookup(shape).shape_flags();
    build_sequence(max_frames);
    return true;
}

void AnimTracker::look_up_shape() {
    const TypeFlagRecord& flags = collision.game_data().type_flags.lookup(shape);
    footprints = {flags.footprint(Flipped::no), flags.footprint(Flipped::yes)};
}

// Lists the frames from first up to, but not including, end. A two-step action plays one half,
// chosen by start.first_step: of 10 looping frames one half is 9, 1, 2, 3, 4 and the other 5, 6,
// 7, 8; without looping the halves are 0 to 4 and 5 to 9.
void AnimTracker::build_sequence(std::uint32_t max_frames) {
    const std::uint32_t n = action_record->frames_per_dir;
    const bool looping = action_record->looping();
    // A looping action wraps to frame 1; with a single frame there is none, so it wraps to 0.
    const std::uint32_t wrap = looping && n > 1 ? 1 : 0;
    std::uint32_t first = 0;
    std::uint32_t end = n;
    if (action_record->two_step()) {
        if (start.first_step) {
            first = looping ? n - 1 : 0;
            end = n / 2;
        } else {
            first = n / 2;
            end = looping ? n - 1 : n;
        }
    } else if (start.last_action == action && start.last_direction == direction && n > 1) {
        first = 1;  // a repeated walk does not replay its first frame
    }
    sequence.push_back(first);
    std::uint32_t f = first;
    for (std::size_t added = 0; added < max_extra_frames; ++added) {
        ++f;
        if (f == end) break;
        if (f >= n) f = wrap;
        // Tested again because the wrap itself can land on the end: three looping two-step frames
        // with first_step set start at 2, wrap to 1 and stop, leaving just frame 2.
        if (f == end) break;
        sequence.push_back(f);
    }
    if (max_frames > 0 && max_frames < sequence.size()) sequence.resize(max_frames);
}

// Counts frames already played too, and leaves out the homing correction. A frame number without a
// record adds nothing here, whereas step ends on it.
AnimDelta AnimTracker::total_delta() const {
    AnimDelta sum;
    if (!action_record) return sum;
    for (std::uint32_t f : sequence) {
        const ActionFrame* record = action_record->frame_at(direction & 7, f);
        if (!record) continue;
        const AnimDelta d = frame_move(*record, direction);
        sum.x += d.x;
        sum.y += d.y;
        sum.z += d.z;
    }
    return sum;
}

void AnimTracker::aim_at(std::int32_t tx, std::int32_t ty, std::int32_t tz) {
    if (!action_record) return;
    const AnimDelta d = total_delta();
    // What the plain sequence would miss by: from x 100 with a total move of 32, a target of 150
    // leaves 18 to spread.
    homing_x = tx - (x + d.x);
    homing_y = ty - (y + d.y);
    homing_z = std::clamp(tz - (z + d.z), -homing_z_limit, homing_z_limit);
    homing_frames = 0;
    for (std::uint32_t f : sequence) {
        const ActionFrame* record = action_record->frame_at(direction & 7, f);
        if (record && !record->ground()) ++homing_frames;
    }
    homing = 1;
}

bool AnimTracker::step() {
    if (!action_record || position >= sequence.size()) return false;
    // blocked stays set for the rest of the action, so a stoppable one plays no further frame
    // while an unstoppable one goes on with the flag raised.
    if (blocked && !action_flag_8()) return false;
    const ActionFrame* record = action_record->frame_at(direction & 7, sequence[position]);
    if (!record) return false;
    // Advanced before the move, so position counts this frame even if it turns out blocked, and
    // the entry before position is the current frame, as load expects.
    ++position;
    frame = record;
    flipped = record->flipped() ? 1 : 0;
    prev_x = x;
    prev_y = y;
    prev_z = z;

    const Footprint fp = footprint_now();
    AnimDelta move = frame_move(*record, direction);
    if (homing && !record->ground() && homing_frames > 0) {
        // Dividing what is left by the frames left loses nothing to rounding: 18 over 4 frames
        // gives 4, 4, 5, 5, as the last frame divides by 1 and takes the remainder.
        const std::int32_t sx = homing_x / homing_frames;
        const std::int32_t sy = homing_y / homing_frames;
        const std::int32_t sz = homing_z / homing_frames;
        move.x += sx;
        move.y += sy;
        move.z += sz;
        homing_x -= sx;
        homing_y -= sy;
        homing_z -= sz;
        --homing_frames;
    }

    if (move.x != 0 || move.y != 0 || move.z != 0) {
        const std::int32_t nx = x + move.x;
        const std::int32_t ny = y + move.y;
        const std::int32_t nz = std::max(0, z + move.z);
        bool stopped = false;
        // With a footprint side of 32, a move of 24 on that axis is swept. A side of 8 or less
        // passes the test even without a move on its axis, so any move of such a character is
        // swept.
        if (std::abs(move.x) >= fp.x - sweep_margin || std::abs(move.y) >= fp.y - sweep_margin ||
            std::abs(move.z) >= fp.z - sweep_margin) {
            const ItemBox from{x, y, z, fp.x, fp.y, fp.z};
            auto hit_loan = sweep_hit_lists().lend();
            std::vector<SweepHit>& hits = *hit_loan;
            collision.sweep_box(from, nx, ny, nz, shape_flags, actor, false, hits);
            // The first entry that blocks, is more than contact and has a hit time of at least 0
            // decides. The character moves up to the stopping point, unlike a block in try_target,
            // which leaves it in place.
            for (const SweepHit& hit : hits) {
                if (!hit.blocking || hit.touching || hit.hit_time < 0) continue;
                const WorldPoint stop = collision.sweep_point(from, nx, ny, nz, hit);
                x = stop.x;
                y = stop.y;
                z = std::max(0, stop.z);
                blocked = 1;
                stopped = true;
                break;
            }
        }
        if (!stopped) try_target(nx, ny, nz, move.z, fp.x, fp.y, fp.z);
    }

    if (hit_target == 0 && action_record->attack() && record->attack_reach() != 0) check_hit();
    // Height 0 counts as ground and needs no scan. falling does not stop step itself; run_to_end
    // ends on it.
    if (record->ground() && z > 0) {
        const SurfaceInfo here =
            collision.surface_scan(x, y, z, fp.x, fp.y, fp.z, shape_flags, actor, &start_box);
        if (!here.supported) falling = 1;
    }
    return true;
}

// Takes the step to the target, or a step up or down near it, or marks the tracker blocked.
void AnimTracker::try_target(std::int32_t nx, std::int32_t ny, std::int32_t nz, std::int32_t move_z,
                             std::int32_t fx, std::int32_t fy, std::int32_t fz) {
    const bool grounded = frame->ground();
    // Such a character needs no support and gets no search: a free target is taken, and any other
    // blocks the step.
    const bool short_or_airborne = !grounded || fz <= short_height;
    auto scan = [&](std::int32_t px, std::int32_t py, std::int32_t pz) {
        return collision.surface_scan(px, py, pz, fx, fy, fz, shape_flags, actor, &start_box);
    };
    const SurfaceInfo target = scan(nx, ny, nz);
    if (target.free && (target.supported || short_or_airborne)) {
        x = nx;
        y = ny;
        z = nz;
        return;
    }
    if (!target.free && short_or_airborne) {
        blocked = 1;
        return;
    }

    // A grounded frame of a tall character that is blocked or would hang in the air: look for the
    // step up or down that it meant, straight ahead and a little to either side.
    const std::int32_t rise = z + move_z;
    struct Try {
        std::int32_t dz;
        bool allowed;
        bool ground_ok;  // height 0 counts as support too
    };
    // Nearest heights come first, down before up at each size. rise is the wanted height before
    // clamping and keeps the steps down from going below 0: at 5, a step of 4 is allowed and one
    // of 8 is not.
    const std::array<Try, 5> tries = {Try{0, true, false}, Try{-4, rise > 3, true}, Try{4, true, false},
                                      Try{-8, rise > 7, true}, Try{8, true, false}};
    const std::size_t d = direction & 7;
    // Most often one item stands in the way of every box tried (a wall, another character): the
    // box they all share shows it in one scan. An item blocking that box blocks each of them.
    if (!target.free) {
        const std::int32_t spread_x = 4 * sideways_x[d], spread_y = 4 * sideways_y[d];
        const std::int32_t lowest = nz - (rise > 7 ? 8 : rise > 3 ? 4 : 0), highest = nz + 8;
        // A box reaches from its point toward lower x and y and upward in z, so the part common to
        // all tries sits at the smallest x and y and the greatest height. In direction 0, with a
        // footprint 32 wide and 40 high and rise above 7, it is 24 wide at nx - 4 and 24 high at
        // nz + 8.
        const std::int32_t shared_dx = fx - 2 * std::abs(spread_x), shared_dy = fy - 2 * std::abs(spread_y);
        const std::int32_t shared_dz = fz - (highest - lowest);
        if (shared_dx > 0 && shared_dy > 0 && shared_dz > 0) {
            const SurfaceInfo shared = collision.surface_scan(nx - std::abs(spread_x), ny - std::abs(spread_y), highest,
                                                           shared_dx, shared_dy, shared_dz, shape_flags, actor,
                                                           &start_box);
            if (!shared.free) {
                blocked = 1;
                return;
            }
        }
    }
    bool have_fallback = false;
    WorldPoint fallback;
    // All heights straight ahead go before either side, so a character leaves its line only when
    // none of them holds it. The loop makes at most 15 scans.
    for (std::int32_t o : {0, -4, 4}) {
        const std::int32_t hx = nx + o * sideways_x[d];
        const std::int32_t hy = ny + o * sideways_y[d];
        for (std::size_t i = 0; i < tries.size(); ++i) {
            if (!tries[i].allowed) continue;
            const std::int32_t h = nz + tries[i].dz;
            const SurfaceInfo s = scan(hx, hy, h);
            if (!s.free) continue;
            // The height tried must equal the top that the scan reports. The level try also passes
            // when rise is below 1, and a step down also when it ends at height 0.
            const bool accepted =
                i == 0 ? (rise < 1 || h == s.top) : (h == s.top || (tries[i].ground_ok && h == 0));
            if (accepted) {
                x = hx;
                y = hy;
                z = h;
                return;
            }
            // Keeps the first free place without footing. A target that was free but unsupported
            // is itself the first try, so such a step ends hanging rather than blocked, and step's
            // support scan then judges the fall.
            if (!have_fallback) {
                have_fallback = true;
                fallback = {hx, hy, h};
            }
        }
    }
    if (have_fallback) {
        x = fallback.x;
        y = fallback.y;
        z = fallback.z;
    } else {
        blocked = 1;
    }
}

bool AnimTracker::check_hit() {
    if (!action_record || !frame) return false;
    const std::int32_t reach = frame->attack_reach();
    const Footprint fp = footprint_now();
    const std::size_t d = direction & 7;
    // Shifts the character's own box by the reach, at its present height: in direction 2 from x
    // 100, a reach of 32 and a side of 32 cover 100 to 132. The reach is not multiplied by
    // step_unit.
    const std::int32_t hx = x + direction_x[d] * reach;
    const std::int32_t hy = y + direction_y[d] * reach;
    auto near = hit_search_lists().lend();
    area_search(collision.map(), x, y, hit_search_range, false, *near, 0, 0);
    for (std::uint16_t id : *near) {
        if (id == actor) continue;
        const Item* item = collision.objects().find(id);
        const Actor* other = item ? item->as_actor() : nullptr;
        if (!other || (other->actor_flags & actor_flag::dead)) continue;
        if (in_same_party(party.get(), actor, id)) continue;
        if (party && party->is_unrecruited(id)) continue;
        const ItemBox b = collision.item_box(id);
        if (overlaps(hx - fp.x, hx, b.x - b.dx, b.x) && overlaps(hy - fp.y, hy, b.y - b.dy, b.y) &&
            overlaps(z, z + fp.z, b.z, b.z + b.dz)) {
            hit_target = id;
            return true;
        }
    }
    return false;
}

int AnimTracker::run_to_end(bool check_landing) {
    if (!action_record) return end_blocked;
    while (step()) {
        // Asked before falling, so a frame that raises both flags counts as blocked. An
        // unstoppable action passes this test and can still end safe.
        if (blocked && !action_flag_8()) return end_blocked;
        if (falling) return end_unsafe;
    }
    // Repeated for a tracker already blocked or falling before this call, where step can return
    // false at once and skip the loop body.
    if (blocked && !action_flag_8()) return end_blocked;
    if (falling) return end_unsafe;
    if (check_landing && z >= 1) {
        const Footprint fp = footprint_now();
        const SurfaceInfo here =
            collision.surface_scan(x, y, z, fp.x, fp.y, fp.z, shape_flags, actor, &start_box);
        // A surface up to 8 below still counts as a landing: from z 40 a top of 32 goes on to the
        // next test, and 31 is unsafe.
        if (!here.free || here.top < z - landing_drop) return end_unsafe;
        if (here.top != z) {
            // Support is asked at the surface's own height, since the box at z hangs above it.
            // Only the test moves down; z keeps its value.
            const SurfaceInfo lower =
                collision.surface_scan(x, y, here.top, fp.x, fp.y, fp.z, shape_flags, actor, &start_box);
            if (!lower.supported) return end_unsafe;
        } else if (!here.supported) {
            return end_unsafe;
        }
    }
    return end_safe;
}

void AnimTracker::snapshot(AnimState& out) const {
    out = start;
    out.x = x;
    out.y = y;
    out.z = z;
    out.direction = static_cast<std::uint8_t>(direction & 7);
    out.last_action = static_cast<std::uint16_t>(action);
    out.last_direction = static_cast<std::uint16_t>(direction);
    out.flipped = flipped;
    // The other half comes next only when the list is played out, and a list cut by max_frames
    // counts as played out too. A following init reads first_step to pick its half.
    if (action_record && action_record->two_step() && position >= sequence.size())
        out.first_step = start.first_step ? 0 : 1;
}

void AnimTracker::save(SaveWriter& out) const {
    // The order and widths here are the record's format and must match load field by field.
    // Footprints are left out, as load looks them up from the shape.
    out.put_u16(actor);
    out.put_u32(action);
    out.put_u32(shape);
    out.put_u32(direction);
    out.put_u32(static_cast<std::uint32_t>(sequence.size()));
    for (std::uint32_t f : sequence) out.put_u16(static_cast<std::uint16_t>(f));
    out.put_u32(static_cast<std::uint32_t>(position));
    out.put_point(x, y, z);
    out.put_point(prev_x, prev_y, prev_z);
    out.put_point(start_box.x, start_box.y, start_box.z);
    out.put_point(start_box.dx, start_box.dy, start_box.dz);
    out.put_u16(shape_flags);
    out.put_point(start.x, start.y, start.z);
    out.put_u8(start.direction);
    out.put_u16(start.last_action);
    out.put_u16(start.last_direction);
    out.put_flag(start.first_step);
    out.put_flag(start.flipped);
    out.put_flag(start.in_combat);
    out.put_flag(flipped);
    out.put_flag(blocked);
    out.put_flag(falling);
    out.put_u16(hit_target);
    out.put_flag(homing);
    out.put_point(homing_x, homing_y, homing_z);
    out.put_u32(static_cast<std::uint32_t>(homing_frames));
    out.put_flag(action_record != nullptr);
}

void AnimTracker::load(SaveReader& in) {
    // Stays null until the whole record has been read, so that the early returns leave the tracker
    // inactive.
    action_record = nullptr;
    frame = nullptr;
    actor = in.read_u16();
    action = in.read_u32();
    shape = in.read_u32();
    look_up_shape();
    direction = in.read_u32() & 7;
    const std::uint32_t count = in.read_u32();
    take_spare(sequence);
    sequence.clear();
    // Each entry takes two bytes: a count the rest of the record cannot hold is bad data.
    if (!in.check_count(count, 2)) return;
    sequence.resize(count);
    for (std::uint32_t& f : sequence) f = in.read_u16();
    // Read as signed, so 0x80000000 and above turn negative and give position 0; the range is
    // judged only after the remaining fields are read.
    const auto cursor = static_cast<std::int32_t>(in.read_u32());
    position = cursor < 0 ? 0 : static_cast<std::size_t>(cursor);
    const SavePoint cur = in.read_point();
    const SavePoint prev = in.read_point();
    const SavePoint box = in.read_point();
    const SavePoint extent = in.read_point();
    x = cur.x, y = cur.y, z = cur.z;
    prev_x = prev.x, prev_y = prev.y, prev_z = prev.z;
    start_box = ItemBox{box.x, box.y, box.z, extent.x, extent.y, extent.z};
    shape_flags = in.read_u16();
    const SavePoint at = in.read_point();
    start.x = at.x, start.y = at.y, start.z = at.z;
    start.direction = in.read_u8();
    start.last_action = in.read_u16();
    start.last_direction = in.read_u16();
    start.first_step = in.read_flag();
    start.flipped = in.read_flag();
    start.in_combat = in.read_flag();
    flipped = in.read_flag();
    blocked = in.read_flag();
    falling = in.read_flag();
    hit_target = in.read_u16();
    homing = in.read_flag();
    const SavePoint h = in.read_point();
    homing_x = h.x, homing_y = h.y, homing_z = h.z;
    homing_frames = static_cast<std::int32_t>(in.read_u32());
    if (!in.read_flag() || in.bad()) return;
    action_record = collision.game_data().anim.action(shape, action);
    if (!action_record) return;
    if (cursor < 0 || static_cast<std::size_t>(cursor) > sequence.size()) {
        in.set_bad();
        action_record = nullptr;
        return;
    }
    // The cursor names the next entry, so cursor 3 gives entry 2 as the frame last played. At 0
    // frame stays null, and check_hit then returns false.
    if (cursor >= 1)
        frame = action_record->frame_at(direction, sequence[static_cast<std::size_t>(cursor) - 1]);
}

}  // namespace vr
