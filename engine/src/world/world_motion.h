#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "world/collision.h"
#include "world/collision_queries.h"
#include "world/current_map.h"
#include "world/item.h"

namespace vr {

class WorldObjects;
class WorldProcesses;

// How things move through the world: moves that send their events, reach, falls, throws and stacks,
// over the collision queries (`collision`). Built over the objects (what moves, and the events a move
// sends through the objects' own services), the processes (the kernel and the gravity processes they
// make) and what the collision queries read: the current map, the settings and the door and party
// rules. Those outlive it.
class WorldMotion {
public:
    WorldMotion(WorldObjects& objects, WorldProcesses& processes, const CurrentMap& map,
                const WorldSettings& settings, const DoorRule& doors, const PartyPassRule& party);
    WorldMotion(const WorldMotion&) = delete;
    WorldMotion& operator=(const WorldMotion&) = delete;
    ~WorldMotion() = default;

    // Moves the item towards the point as far as it may go and sends the hit and release events; the
    // part of the move made in 1/16384 (16384 all of it), 0 for no object or a refused move. The
    // optional outputs receive the item that stopped it and the axes of that contact.
    std::int32_t legal_move_to_point(std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t z,
                                     bool force, bool ignore_blockers, std::uint16_t* blocker = nullptr,
                                     std::uint32_t* dirs = nullptr);
    // Whether the reacher's box is within range of the target box in x and y and a ray from it to the
    // target meets nothing solid before the target (the target and `other` never block).
    bool line_of_reach(std::uint16_t reacher, const ItemBox& target, std::uint16_t target_id,
                       std::int32_t range, std::uint16_t other) const;
    // Whether the reacher can reach the target's outermost holder (always when it holds the target).
    bool can_reach(std::uint16_t reacher, std::uint16_t target, std::int32_t range) const;
    // Lets an item fall when its shape is neither fixed nor weightless; the gravity pid, 0 when none.
    std::uint16_t fall_item(std::uint16_t id);
    // Throws an item; the pid of its gravity process, 0 when none started.
    std::uint16_t hurl_item(std::uint16_t id, std::int32_t dx, std::int32_t dy, std::int32_t dz,
                            std::int32_t gravity);
    // Whether the item flown at the shot velocity from one point to the other meets nothing solid
    // (other than the target) before its last step.
    bool trace_throw(std::uint16_t id, std::int32_t from_x, std::int32_t from_y, std::int32_t from_z,
                     std::int32_t to_x, std::int32_t to_y, std::int32_t to_z, std::int32_t speed,
                     std::int32_t gravity, std::uint16_t target) const;
    // Appends the items resting on the item (and, recursively, on those, while the list holds at most
    // 255 ids), each once.
    void stacked_items(std::uint16_t id, std::vector<std::uint16_t>& out, bool recursive) const;
    // What happens around a taken item: what rests on it falls, what carries it is released.
    void grab_item(std::uint16_t id);
    // Raises or lowers the item by dz with what rests on it; false only for no object.
    bool ascend_item(std::uint16_t id, std::int32_t dz);

    // The collision queries over the world's objects and current map.
    Collision collision;

private:
    WorldObjects& m_objects;
    WorldProcesses& m_processes;
};

}  // namespace vr
