#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "samples/flex_writer.h"

namespace vr::kit {

// One 16-byte record of a map's item list. For an item inside a container, x holds its nesting depth
// (1 = inside a container lying on the map) and the record follows its container.
struct MapItemDesc {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint8_t z = 0;
    std::uint16_t shape = 0;
    std::uint8_t frame = 0;
    std::uint16_t flags = 0;
    std::uint16_t quality = 0;
    std::uint8_t npcnum = 0;
    std::uint8_t mapnum = 0;
    std::uint16_t next = 0;
};

// An item of a shape at a point, every other field zero; coordinates are cut to the record's widths.
inline MapItemDesc map_item_at(std::uint16_t shape, std::int32_t x, std::int32_t y, std::uint8_t z = 0) {
    MapItemDesc m;
    m.shape = shape;
    m.x = static_cast<std::uint16_t>(x);
    m.y = static_cast<std::uint16_t>(y);
    m.z = z;
    return m;
}

// The records back to back: x u16, y u16, z u8, shape u16, frame u8, flags u16, quality u16, npcnum u8,
// mapnum u8, next u16.
Bytes map_items_bytes(const std::vector<MapItemDesc>& items);

// One item of a glob, placed relative to the glob egg.
struct GlobItemDesc {
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    std::uint8_t z = 0;
    std::uint16_t shape = 0;
    std::uint8_t frame = 0;
};

// One glob entry: u16 count, then per item x, y, z, u16 shape, frame.
Bytes glob_bytes(const std::vector<GlobItemDesc>& items);

// A container window's item area; GUMPAGE.DAT record k is the page of gump shape k + 1.
struct GumpPageDesc {
    std::int16_t left = 0, top = 0, right = 0, bottom = 0;
};

// The records back to back, four i16 each.
Bytes gump_pages_bytes(const std::vector<GumpPageDesc>& pages);

// One character of the game's start: its item-cache columns and its NPC data record.
struct NpcDesc {
    std::uint8_t number = 0;  // 1 to 255
    std::uint16_t x = 0, y = 0;
    std::uint8_t z = 0;
    std::uint16_t shape = 0;
    std::uint16_t frame = 0;  // low byte in the item cache, high byte in NPC data byte 7
    std::uint16_t flags = 0;
    std::uint16_t quality = 0;
    std::uint8_t map_num = 0;
    std::uint8_t strength = 0, dexterity = 0, intelligence = 0, hit_points = 0, direction = 0;
    std::uint16_t last_anim = 0;
    std::uint8_t alignment = 0;  // low nibble the alignment, high nibble the enemy alignment
    std::uint8_t byte12 = 0;
    std::uint16_t mana = 0;
    std::uint32_t actor_flags = 0;  // bits 0-7 in byte 27, 8-15 in byte 47, 16-23 in byte 48
};

// Sizes of the two character files' entry 0.
inline constexpr std::size_t kItemCacheObjects = 0x2400;
inline constexpr std::size_t kItemCacheSize = 0x24000;
inline constexpr std::size_t kNpcRecordSize = 49;
inline constexpr std::size_t kNpcDataSize = 256 * kNpcRecordSize;

// ITEMCACH.DAT: a Flex whose entry 0 holds the column arrays (x u16 at 0, y u16 at 0x4800, z u8 at
// 0x9000, shape u16 at 0xB400, frame u8 at 0xFC00, flags u16 at 0x12000, quality u16 at 0x16800,
// NPC number u8 at 0x1B000, map number u8 at 0x1D400, next u16 at 0x1F800), object n = NPC n.
Bytes item_cache_bytes(const std::vector<NpcDesc>& npcs);
// NPCDATA.DAT: a Flex whose entry 0 holds 256 records of 49 bytes, record n for NPC n.
Bytes npc_data_bytes(const std::vector<NpcDesc>& npcs);

// The start-of-game save: "Ultima 8 SaveGame File." and a zero byte, u16 entry count, then per entry
// u32 name length, the name, u32 data size and the data.
Bytes start_save_bytes(const std::vector<std::pair<std::string, Bytes>>& entries);

}  // namespace vr::kit
