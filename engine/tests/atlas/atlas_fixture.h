#pragma once
// Game data built in memory for the atlas tests: a few shapes and the two map archives.
#include <cstdint>
#include <map>
#include <vector>

#include "gamedata/game_data.h"
#include "samples/flex_writer.h"
#include "samples/game_files_writer.h"

namespace vr::test {

namespace shape {
inline constexpr std::uint16_t rock = 10;
inline constexpr std::uint16_t bag = 11;  // a container
inline constexpr std::uint16_t teleport_egg = 12;
}  // namespace shape

using MapItems = std::map<std::uint32_t, std::vector<kit::MapItemDesc>>;

class AtlasData {
public:
    AtlasData() {
        set_family(shape::rock, 0);
        set_family(shape::bag, 6);
        set_family(shape::teleport_egg, 8);
    }

    void set_family(std::uint16_t shape, std::uint8_t family) {
        TypeFlagRecord r;
        r.bytes[1] = static_cast<std::uint8_t>(family << 4);
        r.bytes[2] = 1 << 4;
        r.bytes[3] = 1 | (1 << 4);
        data.type_flags.set_record(shape, r);
    }

    void set_maps(const MapItems& fixed, const MapItems& nonfixed = {}) {
        data.fixed.parse(archive(fixed));
        data.nonfixed.parse(archive(nonfixed));
    }

    GameData data;

private:
    static std::vector<std::uint8_t> archive(const MapItems& maps) {
        kit::FlexDesc flex;
        flex.set(0, {});
        for (const auto& [n, items] : maps) flex.set(n, kit::map_items_bytes(items));
        return kit::flex_bytes(flex);
    }
};

inline kit::MapItemDesc item(std::uint16_t shape, std::int32_t x, std::int32_t y, std::uint8_t z = 0,
                             std::uint8_t frame = 0) {
    kit::MapItemDesc d = kit::map_item_at(shape, x, y, z);
    d.frame = frame;
    return d;
}

// A teleport-family egg: frame 1 is a destination, any other a teleporter.
inline kit::MapItemDesc egg(std::int32_t x, std::int32_t y, std::uint8_t frame, std::uint8_t number,
                            std::uint8_t to_map, std::uint8_t z = 0) {
    kit::MapItemDesc d = item(shape::teleport_egg, x, y, z, frame);
    d.quality = static_cast<std::uint16_t>(0x100 | number);  // only the low byte is the number
    d.mapnum = to_map;
    return d;
}

}  // namespace vr::test
