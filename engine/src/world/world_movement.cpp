// Moving an item as far as it may go with its contact events, and the reach tests.
#include <algorithm>
#include <cstdlib>

#include "gamedata/fix_switches.h"
#include "world/world_motion.h"
#include "world/world_objects.h"
#include "world/world_processes.h"

namespace vr {

namespace {

// Works out how far an item can travel in a straight line, moves it there and tells the things it
// met, and tests whether one object can reach another. Both jobs sweep a box through the collision
// queries and read the resulting hits, whose times run from 0 to whole_move along the path. A move
// picks its end point from the hits, collects contacts, relocates the item and only then sends
// events, since event code may move or remove objects. Reach tests send small boxes as rays and
// change nothing in the world.
constexpr std::uint32_t event_hit = 0x05;
constexpr std::uint32_t event_release = 0x09;
// The grid ends here; with the fixes on, items on the map are kept within it.
constexpr std::int32_t grid_limit = 32767;
constexpr std::int32_t coordinate_limit = 65535;
constexpr std::int32_t top_z = 255;
// The reach test's ray is a small solid box.
constexpr std::int32_t ray_size = 2;
constexpr std::uint16_t ray_flags = 0x02;
// A reacher taller than this looks from 8 units below its top.
constexpr std::int32_t eye_height_min = 17;
constexpr std::int32_t eye_below_top = 8;

// One contact whose events follow the move.
struct ContactEvent {
    std::uint16_t id;
    // Set when the move newly meets the object; both sides then get a hit event.
    bool hit;
    // Set when the contact ends before the move does; an object passed through on the way can have
    // both flags.
    bool release;
};

// Widened before taking the absolute value, because negating the lowest 32-bit integer would
// overflow.
std::uint32_t magnitude(std::int32_t v) {
    return static_cast<std::uint32_t>(std::abs(std::int64_t{v}));
}

// The contact lists of moves made every step by every walker, lent and given back; a contact's event
// may move another item, whose move then has lists of its own.
LentLists<ContactEvent>& contact_lists() {
    static LentLists<ContactEvent> lists;
    return lists;
}

}  // namespace

// The queries are built from the parameters, not from m_objects, because collision is declared
// first and so is initialised before the references.
WorldMotion::WorldMotion(WorldObjects& objects, WorldProcesses& processes, const CurrentMap& map,
                         const WorldSettings& settings, const DoorRule& doors, const PartyPassRule& party)
    : collision(objects.game_data, objects.objects, map, settings, doors, party),
      m_objects(objects),
      m_processes(processes) {}

std::int32_t WorldMotion::legal_move_to_point(std::uint16_t id, std::int32_t x, std::int32_t y,
                                              std::int32_t z, bool force, bool ignore_blockers,
                                              std::uint16_t* blocker, std::uint32_t* dirs) {
    const Item* item = m_objects.objects.find(id);
    if (!item) return 0;
    if (blocker) *blocker = 0;
    if (dirs) *dirs = 0;
    const bool on_map = item->grid_cell != -1 && item->parent == 0 && !(item->flags & item_flag::ethereal);
    const std::int32_t limit =
        (!on_map || force || !fix_switches().bug_fixes) ? coordinate_limit : grid_limit;
    x = std::clamp(x, 0, limit);
    y = std::clamp(y, 0, limit);
    z = std::clamp(z, 0, top_z);

    ItemBox start = collision.item_box(id);
    // An item off the map has no meaningful starting place, so the sweep starts at its
    // destination: the distances are zero and so is hit_value.
    if (!on_map) {
        start.x = x;
        start.y = y;
        start.z = z;
    }
    const std::uint32_t ax = magnitude(x - start.x), ay = magnitude(y - start.y), az = magnitude(z - start.z);
    // The strength passed with hit events. A move of 40 in x, 80 in y and 10 in z gives (10 + 20 +
    // 10 + 20) / 2 = 30.
    const auto hit_value = static_cast<std::uint16_t>((ax / 4 + ay / 4 + az + std::max(ay / 4, az)) / 2);

    auto hit_loan = sweep_hit_lists().lend();
    std::vector<SweepHit>& hits = *hit_loan;
    collision.sweep_box(start, x, y, z, collision.shape_flags(id), id, false, hits);
    const auto report = [&](const SweepHit& h) {
        if (blocker) *blocker = h.objid;
        if (dirs) *dirs = static_cast<std::uint32_t>(h.dirs);
    };

    std::int32_t result = whole_move;
    WorldPoint final_point{x, y, z};
    auto event_loan = contact_lists().lend();
    std::vector<ContactEvent>& events = *event_loan;
    if (on_map && !force) {
        const SweepHit* stop = nullptr;
        if (!ignore_blockers) {
            auto it = std::find_if(hits.begin(), hits.end(),
                                   [](const SweepHit& h) { return h.blocking && !h.touching; });
            if (it != hits.end()) {
                stop = &*it;
                // A blocker already overlapped at the start has a negative time, which becomes 0,
                // so the result stays within 0 to whole_move.
                result = std::max(it->hit_time, 0);
                report(*it);
            }
        }
        for (const SweepHit& h : hits) {
            // Relies on the hits being ordered by time: whatever lies beyond the stopping point is
            // never met.
            if (h.hit_time > result) break;
            const bool side_touch = h.touching && !h.floor;
            // A side touch counts only if it ends before the stop, and then only as a release.
            // Other hits are skipped when they held from the start and still hold at the stop.
            // With a result of 8192, a contact from 2000 to 5000 yields hit and release, one
            // beginning at 8192 only a hit.
            if (side_touch ? h.end_time >= result : (h.hit_time < 0 && h.end_time >= result)) continue;
            events.push_back({h.objid, !side_touch && h.hit_time >= 0, h.end_time < result});
        }
        if (stop && result < whole_move) final_point = collision.sweep_point(start, x, y, z, *stop);
    } else {
        if (!ignore_blockers) {
            for (const SweepHit& h : hits) {
                // Only a blocker still overlapped at the destination refuses this move; those
                // crossed on the way do not. Returning here leaves the item unmoved and sends no
                // events.
                if (h.blocking && !h.touching && h.end_time == whole_move) {
                    report(h);
                    return 0;
                }
            }
        }
        for (const SweepHit& h : hits) {
            // Only the two ends matter here: overlap at both is no change, at the destination
            // alone a hit, at the start alone a release.
            if ((h.hit_time == -1 && h.end_time == whole_move) || (h.touching && !h.floor)) continue;
            if (h.end_time == whole_move)
                events.push_back({h.objid, true, false});
            else if (h.hit_time == -1)
                events.push_back({h.objid, false, true});
        }
    }

    m_objects.move_item(id, final_point.x, final_point.y, final_point.z, false);

    bool released = false;
    for (const ContactEvent& e : events) {
        // An earlier event may have removed either object, so both are looked up again before each
        // contact.
        if (!m_objects.objects.find(e.id) || !m_objects.objects.find(id)) break;
        std::uint16_t got_hit_pid = 0;
        if (e.hit) {
            got_hit_pid = m_objects.call_event_u16x2(e.id, WorldObjects::event_got_hit, id, hit_value);
            m_objects.call_event_u16x2(id, event_hit, e.id, hit_value);
        }
        if (e.release && m_objects.objects.find(e.id)) {
            const std::uint16_t release_pid = m_objects.call_usecode_event(e.id, event_release);
            released = true;
            // The release must not run before the item has taken its hit.
            if (release_pid && got_hit_pid)
                if (Process* p = m_processes.kernel.get_process(release_pid)) p->wait_for(got_hit_pid);
        }
    }
    // The mover gets a single release, however many contacts ended.
    if (released && m_objects.objects.find(id)) m_objects.call_usecode_event(id, event_release);
    return result;
}

bool WorldMotion::line_of_reach(std::uint16_t reacher, const ItemBox& target, std::uint16_t target_id,
                                std::int32_t range, std::uint16_t other) const {
    const ItemBox r = collision.item_box(reacher);
    const auto too_far = [range](std::int64_t gap) { return gap > range; };
    // A box extends from its x and y down by dx and dy. With r.x 200, r.dx 32 and target.x 100 the
    // gap is 68, too far for a range of 64; overlapping boxes give negative gaps and pass. Height
    // is not limited here.
    if (too_far(std::int64_t{r.x} - r.dx - target.x) || too_far(std::int64_t{target.x} - target.dx - r.x) ||
        too_far(std::int64_t{r.y} - r.dy - target.y) || too_far(std::int64_t{target.y} - target.dy - r.y))
        return false;

    auto hit_loan = sweep_hit_lists().lend();
    std::vector<SweepHit>& hits = *hit_loan;
    const auto clear = [&](WorldPoint from, WorldPoint to) {
        collision.sweep_box({from.x, from.y, from.z, ray_size, ray_size, ray_size}, to.x, to.y, to.z,
                            ray_flags, reacher, true, hits);
        // If the ray never meets the target, this value lies past every hit time, so a blocker
        // anywhere along the ray counts.
        std::int32_t target_time = whole_move + 1;
        for (const SweepHit& h : hits)
            if (target_id != 0 && h.objid == target_id) {
                target_time = h.hit_time;
                break;
            }
        return std::none_of(hits.begin(), hits.end(), [&](const SweepHit& h) {
            return h.blocking && !h.touching && h.objid != target_id && h.objid != other &&
                   h.hit_time < target_time;
        });
    };

    // The first ray runs level when the target's base lies within the reacher's height: base 40
    // and height 48 with a target at 60 start it at 60, while a target at 100 leaves it at 40.
    const std::int32_t zr = (r.z < target.z && target.z < r.z + r.dz) ? target.z : r.z;
    if (clear({r.x, r.y, zr}, {target.x, target.y, target.z})) return true;
    const WorldPoint eye{r.x - r.dx / 2, r.y - r.dy / 2,
                         r.z + (r.dz >= eye_height_min ? r.dz - eye_below_top : 0)};
    const WorldPoint middle{target.x - target.dx / 2 + 1, target.y - target.dy / 2 + 1,
                            target.z + target.dz / 2};
    // One clear ray is enough; the last two run from the eye to the target's middle and then to
    // its top.
    if (clear(eye, middle)) return true;
    return clear(eye, {middle.x, middle.y, target.z + target.dz});
}

bool WorldMotion::can_reach(std::uint16_t reacher, std::uint16_t target, std::int32_t range) const {
    if (!m_objects.objects.find(reacher) || !m_objects.objects.find(target)) return false;
    // A contained item's own coordinates need not be a place on the map, so the box of its
    // outermost holder is measured instead.
    const std::uint16_t root = m_objects.root_container(target);
    if (root == reacher) return true;
    return line_of_reach(reacher, collision.item_box(root), root, range, 0);
}

}  // namespace vr
