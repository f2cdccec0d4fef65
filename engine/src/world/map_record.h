#pragma once
#include <cstdint>

namespace vr {

// One 16-byte item record of the game's map data (FIXED.DAT, NONFIXED.DAT), decoded as it is stored.
struct MapRecord {
    // World x; for an item inside a container, its nesting depth (1 = in a container on the map).
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint8_t z = 0;
    std::uint16_t shape = 0;
    std::uint8_t frame = 0;
    std::uint16_t flags = 0;
    std::uint16_t quality = 0;
    std::uint8_t npcnum = 0;
    // Map number; for eggs, a destination map.
    std::uint8_t mapnum = 0;
    // Carried along; the engine never uses it.
    std::uint16_t next = 0;

    bool operator==(const MapRecord&) const = default;
};

// A record of an item at a place, with every other field 0 (the form in which patches add items).
inline MapRecord map_item(std::uint16_t x, std::uint16_t y, std::uint8_t z, std::uint16_t shape,
                          std::uint8_t frame) {
    MapRecord r;
    r.x = x;
    r.y = y;
    r.z = z;
    r.shape = shape;
    r.frame = frame;
    return r;
}

// A map record with its container resolved, as the world keeps a map's items between visits. Within a
// list a container's record always comes before those of its contents.
struct NestedRecord {
    MapRecord record;
    // Index within the same list of the record of the container that holds this item; -1 on the map.
    std::int32_t container = -1;

    bool operator==(const NestedRecord&) const = default;
};

}  // namespace vr
