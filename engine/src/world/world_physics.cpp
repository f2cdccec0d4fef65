// Throwing and falling, what rests on what, and lifting an item with its load.
#include <algorithm>
#include <limits>
#include <memory>

#include "world/world_motion.h"
#include "world/world_objects.h"
#include "world/world_processes.h"

namespace vr {

namespace {

// Starts flights and falls as gravity processes, tests a throw without moving anything, and shifts
// items together with what rests on them. A fall is a throw with no starting speed, so fall_item
// ends in hurl_item. stacked_items gathers the load above an item for grab_item, which lets it
// drop, and for ascend_item, which carries it along.
constexpr std::uint32_t event_release = 0x09;
// An item with this status flag never falls.
constexpr std::uint16_t never_falls = 0x1000;
// Falling items start with this gravity.
constexpr std::int32_t fall_gravity = 4;
// stacked_items stops descending once its list is this long, so a tall or damaged heap stays bounded.
constexpr std::size_t max_stacked_descent = 255;
constexpr std::int32_t top_z = 255;

}  // namespace

// Only an item listed in the map grid can fly; a contained or ethereal one gives 0, as does a
// world without process hooks.
std::uint16_t WorldMotion::hurl_item(std::uint16_t id, std::int32_t dx, std::int32_t dy, std::int32_t dz,
                                     std::int32_t gravity) {
    Item* item = m_objects.objects.find(id);
    if (!item || item->parent != 0 || (item->flags & item_flag::ethereal) || item->grid_cell == -1) return 0;
    if (!m_processes.processes) return 0;
    // A flight still running is sped up in place and keeps its pid. Otherwise a new process starts
    // and its pid replaces the old one in the item.
    if (Process* running = m_processes.kernel.get_process(item->gravity_pid);
        running && running->live() && m_processes.processes->speed_up_flight(*running, dx, dy, dz, gravity))
        return running->pid;
    std::unique_ptr<Process> process = m_processes.processes->gravity(id, dx, dy, dz, gravity);
    item->gravity_pid = m_processes.kernel.add_process(process);
    return item->gravity_pid;
}

// Fixed shapes and shapes of weight 0 stay where they are, as do items with the flag; 0 then means
// no fall was started.
std::uint16_t WorldMotion::fall_item(std::uint16_t id) {
    const Item* item = m_objects.objects.find(id);
    if (!item || (item->flags & never_falls)) return 0;
    const TypeFlagRecord& flags = m_objects.type_flags_of(id);
    if (flags.fixed() || flags.weight() == 0) return 0;
    return hurl_item(id, 0, 0, 0, fall_gravity);
}

bool WorldMotion::trace_throw(std::uint16_t id, std::int32_t from_x, std::int32_t from_y, std::int32_t from_z,
                              std::int32_t to_x, std::int32_t to_y, std::int32_t to_z, std::int32_t speed,
                              std::int32_t gravity, std::uint16_t target) const {
    if (!m_objects.objects.find(id)) return false;
    const ShotVelocity v = shot_velocity(from_x, from_y, from_z, to_x, to_y, to_z, speed, gravity);
    ItemBox box = collision.item_box(id);
    // The box has the item's size but starts at the throw's origin, which need not be where the
    // item stands.
    box.x = from_x;
    box.y = from_y;
    box.z = from_z;
    const std::uint16_t flags = collision.shape_flags(id);
    const std::int32_t steps = std::max(v.steps, 1);
    std::int64_t dz = v.dz;
    auto hit_loan = sweep_hit_lists().lend();
    std::vector<SweepHit>& hits = *hit_loan;
    for (std::int32_t step = 1; step <= steps; ++step) {
        // Adds in 64 bits and clamps to the 32-bit range, so extreme speeds cannot overflow.
        const auto next = [](std::int64_t at, std::int64_t by) {
            return static_cast<std::int32_t>(std::clamp<std::int64_t>(
                at + by, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
        };
        const std::int32_t nx = next(box.x, v.dx), ny = next(box.y, v.dy);
        const std::int32_t nz = std::max(next(box.z, dz), 0);
        collision.sweep_box(box, nx, ny, nz, flags, id, true, hits);
        // Coming down onto something in the last step is the landing, so a purely vertical contact
        // is allowed there. A contact on another axis still fails the throw.
        const bool landing_step = step == steps && dz < 0;
        for (const SweepHit& h : hits) {
            if (!h.blocking || h.touching || h.objid == target) continue;
            if (landing_step && h.dirs == contact_axis::z) continue;
            return false;
        }
        box.x = nx;
        box.y = ny;
        box.z = nz;
        // Gravity acts after the step: with dz 10 and gravity 4 the steps change z by 10, 6, 2,
        // then -2.
        dz -= gravity;
    }
    return true;
}

// The output list also serves as the visited set, so an item resting on two others is added once.
// Each item comes before those found on top of it.
void WorldMotion::stacked_items(std::uint16_t id, std::vector<std::uint16_t>& out, bool recursive) const {
    std::vector<std::uint16_t> on_top;
    m_objects.surface_search(id, true, on_top);
    for (std::uint16_t above : on_top) {
        if (above == id || std::find(out.begin(), out.end(), above) != out.end()) continue;
        out.push_back(above);
        // The limit stops only the descent; items directly on the present one are still added.
        if (recursive && out.size() <= max_stacked_descent) stacked_items(above, out, recursive);
    }
}

// The item itself is not moved here. Its load starts to fall, and whatever carried it gets the
// release event.
void WorldMotion::grab_item(std::uint16_t id) {
    std::vector<std::uint16_t> load;
    stacked_items(id, load, true);
    for (std::uint16_t above : load) fall_item(above);
    std::vector<std::uint16_t> under;
    m_objects.surface_search(id, false, under);
    for (std::uint16_t carrier : under) m_objects.call_usecode_event(carrier, event_release);
}

// False only for an id without an object; a lift that is blocked still returns true.
bool WorldMotion::ascend_item(std::uint16_t id, std::int32_t dz) {
    const Item* item = m_objects.objects.find(id);
    if (!item) return false;
    if (dz == 0) return true;

    struct Lifted {
        std::uint16_t id;
        WorldPoint at;
    };
    std::vector<std::uint16_t> load;
    stacked_items(id, load, true);
    std::vector<Lifted> lifted;
    for (std::uint16_t above : load) {
        const Item* a = m_objects.objects.find(above);
        if (!a || m_objects.type_flags_of(above).fixed()) continue;
        // The point is noted before the item goes ethereal, and off the map the load cannot block
        // the lift.
        lifted.push_back({above, {a->x, a->y, a->z}});
        m_objects.push_ethereal(above);
    }

    const std::int32_t old_z = item->z;
    legal_move_to_point(id, item->x, item->y, std::clamp(old_z + dz, 0, top_z), false, false);
    // Looked up again in case the move removed the item. The load follows the distance really
    // covered, not dz: from z 250 with dz 10 the target is clamped to 255, so the load rises by 5
    // at most.
    const Item* moved_item = m_objects.objects.find(id);
    const std::int32_t moved = moved_item ? moved_item->z - old_z : 0;

    // Put back in the reverse order of the pushes onto the ethereal stack.
    for (auto it = lifted.rbegin(); it != lifted.rend(); ++it) {
        const Item* a = m_objects.objects.find(it->id);
        if (!a) continue;
        const std::int32_t new_z = std::clamp(it->at.z + moved, 0, top_z);
        const TypeFlagRecord& flags = m_objects.type_flags_of(it->id);
        const Footprint fp = m_objects.item_footprint(it->id);
        if (collision.surface_scan(it->at.x, it->at.y, new_z, fp.x, fp.y, fp.z, flags.bytes[0], it->id)
                .free) {
            m_objects.move_item(it->id, it->at.x, it->at.y, new_z, false);
            continue;
        }
        // No room at the new height, so the item returns to its old point. If its support went
        // down, it is left to fall from there.
        m_objects.move_item(it->id, it->at.x, it->at.y, it->at.z, false);
        if (moved < 0) fall_item(it->id);
    }
    return true;
}

}  // namespace vr
