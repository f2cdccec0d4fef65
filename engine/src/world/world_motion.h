#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "world/collision.h"
#include "world/collision_queries.h"
#include "world/current_map.h"
#include "world/id_lists.h"
#include "world/item.h"

namespace vr {

// Hit lists for the sweeps made every step by walkers, throws and probes, lent and given back so
// that those sweeps allocate nothing once the lists have grown.
LentLists<SweepHit>& sweep_hit_lists();

// How things move through the world: the collision, support and movement tests, the landing probes,
// falls, throws and stacks. Every scan and sweep works on the current map and visits only the
// chunks around its boxes. They never see the mover (the skip id), sprite effects, doors opened for
// the Avatar's assisted movement, nor party members the party lets the mover pass.
class WorldMotion {
public:
    // The box of the item's outermost holder (its position and footprint); a zero box for no object.
    virtual ItemBox item_box(std::uint16_t id) const = 0;
    // The flags the movement code passes to the scans for the item's shape; 0 for no object.
    virtual std::uint16_t shape_flags(std::uint16_t id) const = 0;
    // Does a box fit at the point and does it stand on something. With `current` (the mover's present
    // box), items the mover already overlaps do not block it.
    virtual SurfaceInfo surface_scan(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t dx,
                                     std::int32_t dy, std::int32_t dz, std::uint16_t mover_flags,
                                     std::uint16_t skip, const ItemBox* current = nullptr) const = 0;
    // Freezes into `into` (reusing its storage) the items the scans of `mover` see in the window.
    // While `scan_snapshot` points at one, the scans of its mover inside its window read it; whoever
    // sets it clears it before anything moves.
    virtual void snapshot_scans(std::uint16_t mover, const ChunkWindow& window, ScanSnapshot& into) const = 0;
    // The scan of the shape's unflipped footprint at the point, with its type byte 0 as mover flags.
    virtual SurfaceInfo shape_fits_at(std::uint16_t shape, std::int32_t x, std::int32_t y, std::int32_t z,
                                      std::uint16_t skip) const = 0;
    // The items the box meets on its way to the end point, sorted by contact time then end time.
    // Items it overlaps by 2 units or more on every axis at the start are not reported.
    virtual void sweep_box(const ItemBox& start, std::int32_t end_x, std::int32_t end_y, std::int32_t end_z,
                           std::uint16_t mover_flags, std::uint16_t skip, bool blocking_only,
                           std::vector<SweepHit>& hits) const = 0;
    // Where the mover's corner stands when it stops at the hit: against the item on the axes that
    // decided the contact, never behind the start.
    virtual WorldPoint sweep_point(const ItemBox& start, std::int32_t end_x, std::int32_t end_y,
                                   std::int32_t end_z, const SweepHit& hit) const = 0;
    // Moves the item towards the point as far as it may go and sends the hit and release events; the
    // part of the move made in 1/16384 (16384 all of it), 0 for no object or a refused move. The
    // optional outputs receive the item that stopped it and the axes of that contact.
    virtual std::int32_t legal_move_to_point(std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t z,
                                             bool force, bool ignore_blockers,
                                             std::uint16_t* blocker = nullptr,
                                             std::uint32_t* dirs = nullptr) = 0;
    // Whether the reacher's box is within range of the target box in x and y and a ray from it to the
    // target meets nothing solid before the target (the target and `other` never block).
    virtual bool line_of_reach(std::uint16_t reacher, const ItemBox& target, std::uint16_t target_id,
                               std::int32_t range, std::uint16_t other) const = 0;
    // Whether the reacher can reach the target's outermost holder (always when it holds the target).
    virtual bool can_reach(std::uint16_t reacher, std::uint16_t target, std::int32_t range) const = 0;
    // Lets an item fall when its shape is neither fixed nor weightless; the gravity pid, 0 when none.
    virtual std::uint16_t fall_item(std::uint16_t id) = 0;
    // Throws an item; the pid of its gravity process, 0 when none started.
    virtual std::uint16_t hurl_item(std::uint16_t id, std::int32_t dx, std::int32_t dy, std::int32_t dz,
                                    std::int32_t gravity) = 0;
    // Whether the item flown at the shot velocity from one point to the other meets nothing solid
    // (other than the target) before its last step.
    virtual bool trace_throw(std::uint16_t id, std::int32_t from_x, std::int32_t from_y, std::int32_t from_z,
                             std::int32_t to_x, std::int32_t to_y, std::int32_t to_z, std::int32_t speed,
                             std::int32_t gravity, std::uint16_t target) const = 0;
    // Appends the items resting on the item (and, recursively, on those, while the list holds at most
    // 255 ids), each once.
    virtual void stacked_items(std::uint16_t id, std::vector<std::uint16_t>& out, bool recursive) const = 0;
    // What happens around a taken item: what rests on it falls, what carries it is released.
    virtual void grab_item(std::uint16_t id) = 0;
    // Raises or lowers the item by dz with what rests on it; false only for no object.
    virtual bool ascend_item(std::uint16_t id, std::int32_t dz) = 0;
    // The listed item as the scans see it when `mover` moves; null when they pass it by.
    virtual const Item* collider(std::uint16_t id, std::uint16_t mover) const = 0;
    // A door whose quality marks it held open while the assisted movement is on.
    virtual bool door_held_open_by_assist(const Item& item) const = 0;

    // ---- Landing probes (landing_probes.cpp) ----
    virtual SupportInfo support_below(std::int32_t x, std::int32_t y, std::int32_t z,
                                      std::uint16_t ignore) const = 0;
    // Whether the item would land badly with its anchor at the point: on water or a damaging
    // surface, or more than 72 above what lies under its centre (the ground at 0 when nothing does).
    virtual bool is_unsafe_drop(std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t z) const = 0;
    // Whether standing with the anchor at the point is bad: an unsafe drop, or an unsafe surface (or
    // shape 409 or 483) within 8 below the centre or one of the four corners 12 units inside the
    // footprint.
    virtual bool standing_hazard(std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t z) const = 0;
    // Whether the item fits at the point, stands on something there, is no unsafe drop and has a
    // safe support no more than 8 below each corner.
    virtual bool can_stand_at(std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t z) const = 0;
    // Where a jump in the direction may land when its natural landing (x, y, z) is no place to stand:
    // the point itself when the character can stand there, else the nearest safe surface around the
    // natural distance within 30 degrees of the heading (never the item it stands on now). False when
    // there is none.
    virtual bool jump_landing(std::uint16_t id, std::int32_t direction, std::int32_t natural, std::int32_t x,
                              std::int32_t y, std::int32_t z, WorldPoint& out) const = 0;

    // The collision queries over the world's objects and current map.
    Collision collision;

protected:
    WorldMotion(const GameData& data, const ObjectTable& objects, const CurrentMap& map, const WorldSettings& settings,
                const DoorRule& doors, const PartyPassRule& party)
        : collision(data, objects, map, settings, doors, party) {}
    ~WorldMotion() = default;
};

}  // namespace vr
