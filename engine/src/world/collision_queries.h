#pragma once
// What fits where on the current map, what a moving box meets, what carries a point and where a
// character may stand or land: the collision queries, over the objects, the map and the game data.
#include <cstdint>
#include <optional>
#include <vector>

#include "gamedata/type_flags.h"
#include "world/collision.h"
#include "world/current_map.h"
#include "world/id_lists.h"
#include "world/item.h"
#include "world/object_table.h"

namespace vr {

class GameData;
class WorldSettings;

// What lies under a point: the highest support within reach below it.
struct SupportInfo {
    bool found = false;
    std::int32_t top = -1000;
    std::uint16_t surface_flags = 0;  // the supporting shape's 16-bit type-flag word
    std::uint16_t item = 0;
};

// Hit lists for the sweeps made every step by walkers, throws and probes, lent and given back so
// that those sweeps allocate nothing once the lists have grown.
LentLists<SweepHit>& sweep_hit_lists();

// Whether a shape is a door. The queries ask it only of an item that carries the held-open mark.
class DoorRule {
public:
    virtual bool is_door(std::uint32_t shape) const = 0;

protected:
    ~DoorRule() = default;
};

// Whether the party lets a mover through another character. The queries ask it only of characters.
class PartyPassRule {
public:
    virtual bool party_lets_pass(std::uint16_t mover, std::uint16_t other) const = 0;

protected:
    ~PartyPassRule() = default;
};

// The collision, support and stand tests. Every scan and sweep works on the current map and visits
// only the chunks around its boxes. They never see the mover (the skip id), sprite effects, doors
// opened for the Avatar's assisted movement, nor party members the party lets the mover pass. All
// it is built over must outlive it.
class Collision {
public:
    Collision(const GameData& game_data, const ObjectTable& objects, const CurrentMap& map,
              const WorldSettings& settings, const DoorRule& doors, const PartyPassRule& party);
    Collision(const Collision&) = delete;
    Collision& operator=(const Collision&) = delete;

    const GameData& game_data() const { return m_game_data; }
    const ObjectTable& objects() const { return m_objects; }
    const CurrentMap& map() const { return m_map; }
    const DoorRule& doors() const { return m_doors; }
    const WorldSettings& settings() const { return m_settings; }

    // The position of the item's outermost holder; none for an id without an object.
    std::optional<WorldPoint> item_position(std::uint16_t id) const;
    // The footprint of the item's shape (x and y exchanged when flipped); zero for no object.
    Footprint item_footprint(std::uint16_t id) const;
    // The box of the item's outermost holder (its position and footprint); a zero box for no object.
    ItemBox item_box(std::uint16_t id) const;
    // The flags the movement code passes to the scans for the item's shape; 0 for no object.
    std::uint16_t shape_flags(std::uint16_t id) const;
    // Does a box fit at the point and does it stand on something. With `current` (the mover's present
    // box), items the mover already overlaps do not block it.
    SurfaceInfo surface_scan(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t dx, std::int32_t dy,
                             std::int32_t dz, std::uint16_t mover_flags, std::uint16_t skip,
                             const ItemBox* current = nullptr) const;
    // Freezes into `into` (reusing its storage) the items the scans of `mover` see in the window.
    // While `scan_snapshot` points at one, the scans of its mover inside its window read it; whoever
    // sets it clears it before anything moves.
    void snapshot_scans(std::uint16_t mover, const ChunkWindow& window, ScanSnapshot& into) const;
    const ScanSnapshot* scan_snapshot = nullptr;
    // The scan of the shape's unflipped footprint at the point, with its type byte 0 as mover flags.
    SurfaceInfo shape_fits_at(std::uint16_t shape, std::int32_t x, std::int32_t y, std::int32_t z,
                              std::uint16_t skip) const;
    // The items the box meets on its way to the end point, sorted by contact time then end time.
    // Items it overlaps by 2 units or more on every axis at the start are not reported.
    void sweep_box(const ItemBox& start, std::int32_t end_x, std::int32_t end_y, std::int32_t end_z,
                   std::uint16_t mover_flags, std::uint16_t skip, bool blocking_only,
                   std::vector<SweepHit>& hits) const;
    // Where the mover's corner stands when it stops at the hit: against the item on the axes that
    // decided the contact, never behind the start.
    WorldPoint sweep_point(const ItemBox& start, std::int32_t end_x, std::int32_t end_y, std::int32_t end_z,
                           const SweepHit& hit) const;
    // The listed item as the scans see it when `mover` moves; null when they pass it by.
    const Item* collider(std::uint16_t id, std::uint16_t mover) const;
    // A door whose quality marks it held open while the assisted movement is on.
    bool door_held_open_by_assist(const Item& item) const;

    // ---- Landing probes (landing_probes.cpp) ----
    SupportInfo support_below(std::int32_t x, std::int32_t y, std::int32_t z, std::uint16_t ignore) const;
    // Whether the item would land badly with its anchor at the point: on water or a damaging
    // surface, or more than 72 above what lies under its centre (the ground at 0 when nothing does).
    bool is_unsafe_drop(std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t z) const;
    // Whether standing with the anchor at the point is bad: an unsafe drop, or an unsafe surface (or
    // shape 409 or 483) within 8 below the centre or one of the four corners 12 units inside the
    // footprint.
    bool standing_hazard(std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t z) const;
    // Whether the item fits at the point, stands on something there, is no unsafe drop and has a
    // safe support no more than 8 below each corner.
    bool can_stand_at(std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t z) const;
    // Where a jump in the direction may land when its natural landing (x, y, z) is no place to stand:
    // the point itself when the character can stand there, else the nearest safe surface around the
    // natural distance within 30 degrees of the heading (never the item it stands on now). False when
    // there is none.
    bool jump_landing(std::uint16_t id, std::int32_t direction, std::int32_t natural, std::int32_t x,
                      std::int32_t y, std::int32_t z, WorldPoint& out) const;

    // Which listed items a walk over the colliders visits: all of them (sweeps report items of any
    // flags), or only the scan candidates (a fit-and-support scan ignores the rest).
    enum class ColliderSet { all, scanned };
    // Calls fn(const Item&) for every item the scans see in the window, rows then columns.
    template <typename Fn>
    void for_each_collider(const ChunkWindow& window, std::uint16_t mover, ColliderSet set, Fn fn) const;

private:
    const TypeFlagRecord& type_flags_of(std::uint16_t id) const;

    const GameData& m_game_data;
    const ObjectTable& m_objects;
    const CurrentMap& m_map;
    const WorldSettings& m_settings;
    const DoorRule& m_doors;
    const PartyPassRule& m_party;
};

}  // namespace vr
