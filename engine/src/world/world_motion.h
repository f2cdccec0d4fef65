#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "world/collision.h"
#include "world/collision_queries.h"
#include "world/current_map.h"
#include "world/item.h"

namespace vr {

// How things move through the world: moves that send their events, reach, falls, throws and stacks,
// over the collision queries (`collision`).
class WorldMotion {
public:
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

    // The collision queries over the world's objects and current map.
    Collision collision;

protected:
    WorldMotion(const GameData& data, const ObjectTable& objects, const CurrentMap& map, const WorldSettings& settings,
                const DoorRule& doors, const PartyPassRule& party)
        : collision(data, objects, map, settings, doors, party) {}
    ~WorldMotion() = default;
};

}  // namespace vr
