#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "gamedata/game_data.h"
#include "samples/flex_writer.h"
#include "samples/game_files_writer.h"
#include "world/current_map.h"
#include "world/object_table.h"

namespace vr::test {

// Shapes of the small placed map the grid and search tests use.
namespace shape {
inline constexpr std::uint16_t table = 10;  // 128 x 64 x 16, solid
inline constexpr std::uint16_t cup = 11;    // 32 x 32 x 8
inline constexpr std::uint16_t bag = 12;    // a container
inline constexpr std::uint16_t roof = 13;   // a roof tile 128 x 128 x 8
inline constexpr std::uint16_t glob_egg = 14;
inline constexpr std::uint16_t stone = 15;         // the glob's items
inline constexpr std::uint16_t egg = 16;           // family 4: class from quality
inline constexpr std::uint16_t teleport_egg = 17;  // family 8
inline constexpr std::uint16_t person = 18;
}  // namespace shape

// Game data built in memory: type flags for the shapes above, one glob of two stones, and FIXED.DAT and
// NONFIXED.DAT archives filled from kit records.
class MapData {
public:
    MapData() {
        set(shape::table, 0, 4, 2, 2);
        set(shape::cup, 0, 1, 1, 1);
        set(shape::bag, 6, 1, 1, 1);
        set(shape::roof, 0, 4, 4, 1, 0x04);
        set(shape::glob_egg, 3, 1, 1, 0);
        set(shape::stone, 0, 1, 1, 1);
        set(shape::egg, 4, 1, 1, 0);
        set(shape::teleport_egg, 8, 1, 1, 0);
        set(shape::person, 0, 2, 2, 5);
        data.globs.push_back({{4, 4, 0, shape::stone, 0}, {10, 12, 0, shape::stone, 1}});
    }

    // A shape's record: family, footprint in 32- and 8-unit steps, byte 1's low flags.
    void set(std::uint16_t shape, std::uint8_t family, std::uint8_t fx, std::uint8_t fy, std::uint8_t fz,
             std::uint8_t byte1_flags = 0) {
        TypeFlagRecord r;
        r.bytes[1] = static_cast<std::uint8_t>((family << 4) | byte1_flags);
        r.bytes[2] = static_cast<std::uint8_t>(fx << 4);
        r.bytes[3] = static_cast<std::uint8_t>(fy | (fz << 4));
        data.type_flags.set_record(shape, r);
    }

    // Replaces the two map archives.
    void set_maps(const std::map<std::uint32_t, std::vector<kit::MapItemDesc>>& fixed,
                  const std::map<std::uint32_t, std::vector<kit::MapItemDesc>>& nonfixed) {
        data.fixed.parse(archive(fixed));
        data.nonfixed.parse(archive(nonfixed));
    }

    GameData data;

private:
    static std::vector<std::uint8_t> archive(
        const std::map<std::uint32_t, std::vector<kit::MapItemDesc>>& maps) {
        kit::FlexDesc flex;
        for (const auto& [n, items] : maps) flex.set(n, kit::map_items_bytes(items));
        // Map archives always hold at least a first entry.
        if (flex.entries.empty()) flex.set(0, {});
        return kit::flex_bytes(flex);
    }
};

inline kit::MapItemDesc record(std::uint16_t shape, std::uint16_t x, std::uint16_t y, std::uint8_t z = 0) {
    kit::MapItemDesc d;
    d.shape = shape;
    d.x = x;
    d.y = y;
    d.z = z;
    return d;
}

// Makes an item in a table and lists it on the map.
inline std::uint16_t place(CurrentMap& map, std::uint16_t shape, std::int32_t x, std::int32_t y,
                           std::int32_t z = 0, std::uint16_t flags = 0) {
    auto item = std::make_unique<Item>();
    item->shape = shape;
    item->x = x;
    item->y = y;
    item->z = z;
    item->flags = flags;
    const std::uint16_t id = map.table.add(std::move(item));
    map.list_item(id, false);
    return id;
}

// Puts `content` at the end of `holder`'s contents.
inline void put_inside(ObjectTable& table, std::uint16_t content, std::uint16_t holder) {
    table.find(content)->parent = holder;
    table.find(holder)->contents.push_back(content);
}

}  // namespace vr::test
