#pragma once
// The floor, walls, doors, steps and hazards of the walking-route tests, for a world or a scene
// without one.
#include <cstdint>

namespace vr::kit::route_scene {

inline constexpr std::uint16_t hero = 1;      // 64 x 64 x 40
inline constexpr std::uint16_t tile = 60;     // floor, 128 x 128, top at its z
inline constexpr std::uint16_t wall = 61;     // 32 x 128 x 64, blocks
inline constexpr std::uint16_t door = 62;     // 32 x 128 x 64, a door
inline constexpr std::uint16_t slab = 63;     // 64 x 64 x 8, stands and supports
inline constexpr std::uint16_t crate = 64;    // 64 x 64 x 16
inline constexpr std::uint16_t tower = 65;    // 64 x 64 x 96
inline constexpr std::uint16_t trigger = 66;  // a teleport egg
inline constexpr std::uint16_t mat = 67;      // 64 x 64, flat: supports without blocking
inline constexpr std::uint16_t post = 68;     // 32 x 32 x 56
inline constexpr std::uint16_t acid = 69;     // 64 x 64, flat and damaging
inline constexpr std::uint8_t blocks = 0x02;
inline constexpr std::uint8_t supports = 0x08;
inline constexpr std::int32_t base = 7680;  // the floor spans 8 tiles from here, around the view centre

// Gives the shapes their flags and lays the floor of 8 by 8 tiles from `base` (`scene` is a world's
// or a scene's test fixture, with `set_shape` and `place`).
template <typename Scene>
void lay_floor(Scene& scene) {
    scene.set_shape(hero, blocks, 0, 2, 2, 5);
    scene.set_shape(tile, blocks | supports, 0, 4, 4, 0);
    scene.set_shape(wall, blocks, 0, 1, 4, 8);
    scene.set_shape(door, blocks, 0, 1, 4, 8);
    scene.set_shape(slab, blocks | supports, 0, 2, 2, 1);
    scene.set_shape(crate, blocks | supports, 0, 2, 2, 2);
    scene.set_shape(tower, blocks | supports, 0, 2, 2, 12);
    scene.set_shape(trigger, 0, 0x80, 0, 0, 0);
    scene.set_shape(mat, supports, 0, 2, 2, 0);
    scene.set_shape(post, blocks | supports, 0, 1, 1, 7);
    scene.set_shape(acid, 0x40 | supports, 0, 2, 2, 0);
    for (std::int32_t j = 0; j < 8; ++j)
        for (std::int32_t i = 0; i < 8; ++i) scene.place(tile, base + 128 * (i + 1), base + 128 * (j + 1), 0);
}

}  // namespace vr::kit::route_scene
