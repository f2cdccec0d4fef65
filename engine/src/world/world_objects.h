#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gamedata/type_flags.h"
#include "world/current_map.h"
#include "world/id_lists.h"
#include "world/object_table.h"

namespace vr {

class GameData;

// The world's object store and its queries: every item and actor by id, their holders, the ethereal
// stack, the usecode events they are sent, the searches over the map and the carrying rules. The
// part of the world that a feature reaches for when it only reads or moves objects.
class WorldObjects {
public:
    // The loaded game data, which outlives the world.
    const GameData& game_data;
    ObjectTable objects;
    // The ethereal stack, top last.
    std::vector<std::uint16_t> ether;

    virtual std::uint16_t create_item(std::uint16_t shape, std::uint16_t frame) = 0;
    // The outermost holder (at most 64 links up); the item itself without a parent; 0 for no object.
    std::uint16_t root_container(std::uint16_t id) const;
    // The position of the outermost holder; none for an id without an object.
    std::optional<WorldPoint> item_position(std::uint16_t id) const;
    // The footprint of the item's shape (x and y exchanged when flipped); zero for no object.
    Footprint item_footprint(std::uint16_t id) const;
    // The type-flag record of an object's shape (the zero record for no object).
    const TypeFlagRecord& type_flags_of(std::uint16_t id) const;
    // True for an actor or a container shape (family 6).
    bool is_container(std::uint16_t id) const;
    // Takes the item out of the ethereal stack, the map grid or its holder's contents.
    virtual void unlink_item(std::uint16_t id) = 0;
    // Puts the item on the map at the point (x, y clamped to 0..65535, z to 0..255).
    virtual void move_item(std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t z,
                           bool with_events) = 0;
    // Puts the item into the container (front, or end with `at_end`); false when it cannot go there.
    virtual bool move_to_container(std::uint16_t item, std::uint16_t container, bool check, bool at_end) = 0;
    // Destroys the item and everything inside it; never the Avatar.
    virtual void destroy_item(std::uint16_t id) = 0;
    // Destroys the item after moving its contents to its holder or onto the map; deferred, a
    // DestroyItemProcess does it on its turn.
    virtual void destroy_item_keep_contents(std::uint16_t id, bool deferred) = 0;
    // Destroys everything inside the item, recursively.
    virtual void destroy_contents(std::uint16_t id) = 0;

    // Makes an actor for every NPC record of the game data under its number.
    virtual void create_npcs() = 0;
    // A new monster with stats drawn from its creature record; its id, 0 when no actor id is free.
    virtual std::uint16_t create_monster(std::uint16_t shape, std::uint16_t frame) = 0;
    // Why the item may not go into the container ("It won't go in there", "It can't go inside
    // itself", "Not enough room in there", "Too heavy for ..."); empty when it may.
    virtual std::string move_into_container_check(std::uint16_t item, std::uint16_t container) const = 0;
    // Takes the item out of the world onto the ethereal stack; nothing when it is already there.
    virtual void push_ethereal(std::uint16_t id) = 0;
    // The id on top of the ethereal stack, left there; a dead id on top is dropped and 0 returned.
    std::uint16_t pop_ethereal();

    // ---- Usecode events (world_events.cpp) ----
    // Event numbers the engine raises.
    static constexpr std::uint32_t event_look = 0x00;
    static constexpr std::uint32_t event_use = 0x01;
    static constexpr std::uint32_t event_map_loaded = 0x04;
    static constexpr std::uint32_t event_got_hit = 0x06;
    static constexpr std::uint32_t event_schedule = 0x08;
    static constexpr std::uint32_t event_enter_fast_area = 0x0F;
    static constexpr std::uint32_t event_leave_fast_area = 0x10;
    static constexpr std::uint32_t event_moved = 0x12;
    // Sends a usecode event to an object's class; the pid of the started script, 0 when none.
    virtual std::uint16_t call_usecode_event(std::uint16_t id, std::uint32_t event,
                                             std::span<const std::uint8_t> args = {}) = 0;
    // The usecode class of an object; -1 when it has none or there is no object.
    std::int32_t usecode_class(std::uint16_t id) const;
    // The event with one 16-bit argument, and with two (each low byte first).
    virtual std::uint16_t call_event_u16(std::uint16_t id, std::uint32_t event, std::uint16_t value) = 0;
    virtual std::uint16_t call_event_u16x2(std::uint16_t id, std::uint32_t event, std::uint16_t first,
                                           std::uint16_t second) = 0;

    // ---- Searches (world_search.cpp) ----
    // The listed items whose point lies in x - range - xe .. x + range by y - range - ye .. y + range,
    // with their contents after each when recursive.
    virtual void area_search(std::int32_t x, std::int32_t y, std::int32_t range, bool recursive,
                             std::vector<std::uint16_t>& out, std::int32_t xe = 0,
                             std::int32_t ye = 0) const = 0;
    // The items resting on top of the item (above) or carrying it.
    virtual void surface_search(std::uint16_t id, bool above, std::vector<std::uint16_t>& out) const = 0;
    // Lists for the results of searches made every step or frame, lent and given back
    // (`auto near = world.search_lists.lend();`), so that those searches allocate nothing.
    mutable IdLists search_lists;
    // A loop script's verdict on an object; false for no object.
    virtual bool loop_script_test(std::uint16_t id, std::span<const std::uint8_t> script) const = 0;

    // ---- Use, equipment, weight, bulk and backpack rules (world_use.cpp, world_carrying.cpp) ----
    // The player uses the item: a dead body's window toggles, characters get the use event from any
    // distance, other items only within the Avatar's reach (else the refusal feedback).
    virtual void use_item(std::uint16_t item) = 0;
    // Whether the actor may put the item on; equips it (false when it may not or a move fails).
    virtual bool can_equip(std::uint16_t actor, std::uint16_t item) const = 0;
    virtual bool equip_item(std::uint16_t actor, std::uint16_t item) = 0;
    // Puts the item into the Avatar's backpack while the Avatar can carry it (strength x 40 tenths).
    virtual bool put_in_backpack(std::uint16_t id) = 0;
    // The reactions around the Avatar to an item it has just taken: the party, the virtues and the
    // characters nearby (event 0x13).
    virtual void alert_npcs_near_take(std::uint16_t id) = 0;

protected:
    explicit WorldObjects(const GameData& data) : game_data(data) {}
    ~WorldObjects() = default;
};

}  // namespace vr
