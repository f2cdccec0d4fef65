#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "world/item_blocks.h"

namespace vr {

class Actor;

// One object of the game world, held by the ObjectTable under its object id. The fields are the
// item's whole record; the rules that keep them consistent (moving between the map, containers and
// the ethereal stack) are the World's.
class Item {
public:
    Item() = default;
    virtual ~Item() = default;
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;
    // Sprites, blood and missiles come and go with every blow, and a map change makes and drops a
    // whole map's items: the blocks of plain items are used again, lowest address first
    // (characters, being larger, go to the heap as usual).
    static void* operator new(std::size_t size) { return ItemBlocks<sizeof(Item)>::take(size); }
    static void operator delete(void* p, std::size_t size) { ItemBlocks<sizeof(Item)>::give(p, size); }

    // The item as a character, or null for a plain item.
    virtual Actor* as_actor() { return nullptr; }
    virtual const Actor* as_actor() const { return nullptr; }

    // The object id under which the table holds it; 0 until stored.
    std::uint16_t objid = 0;
    std::uint16_t shape = 0;
    std::uint16_t frame = 0;
    // The anchor corner on the map (largest x and y, lowest z); inside a container its place in the
    // container's window, and z its slot.
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::uint16_t flags = 0;      // status flags, visible to usecode
    std::uint16_t ext_flags = 0;  // engine flags
    std::uint16_t quality = 0;
    std::uint8_t npcnum = 0;
    std::uint8_t mapnum = 0;
    std::uint8_t origin = 0;  // 0 fixed data, 1 saved list, 2 NPC data, 3 glob, 4 created in play
    std::uint8_t valid = 0;
    std::uint16_t parent = 0;             // holder's object id; 0 on the map or ethereal
    std::vector<std::uint16_t> contents;  // front = first
    std::uint16_t gravity_pid = 0;
    std::uint8_t hatched = 0;
    std::int32_t grid_cell = -1;  // map grid cell it is listed in; -1 not listed
};

// Status flag bits of `Item::flags`.
namespace item_flag {
inline constexpr std::uint16_t glob_part = 0x0002;
inline constexpr std::uint16_t held_by_avatar = 0x0004;
inline constexpr std::uint16_t contained = 0x0008;
inline constexpr std::uint16_t invisible = 0x0010;
inline constexpr std::uint16_t flipped = 0x0020;
inline constexpr std::uint16_t kept = 0x0040;
inline constexpr std::uint16_t transient = 0x0080;
inline constexpr std::uint16_t gump_open = 0x0100;
inline constexpr std::uint16_t equipped = 0x0200;
inline constexpr std::uint16_t ethereal = 0x0800;
inline constexpr std::uint16_t fast_area = 0x2000;
}  // namespace item_flag

// Engine flag bits of `Item::ext_flags`.
namespace item_ext_flag {
inline constexpr std::uint16_t fixed = 0x0001;
inline constexpr std::uint16_t listed = 0x0002;
inline constexpr std::uint16_t created = 0x0004;
inline constexpr std::uint16_t sprite = 0x0010;  // unseen by searches and collision scans
inline constexpr std::uint16_t npc = 0x0020;
inline constexpr std::uint16_t party_member = 0x0040;
inline constexpr std::uint16_t see_through = 0x0080;
inline constexpr std::uint16_t monster_level = 0x1E00;  // bits 9-12, written by levelling
}  // namespace item_ext_flag

// Values of `Item::origin`: where the record came from.
namespace item_origin {
inline constexpr std::uint8_t fixed_data = 0;
inline constexpr std::uint8_t saved_list = 1;
inline constexpr std::uint8_t npc_data = 2;
inline constexpr std::uint8_t glob = 3;
inline constexpr std::uint8_t created = 4;
}  // namespace item_origin

}  // namespace vr
