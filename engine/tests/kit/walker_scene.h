#pragma once
// The walker, the walls and the walk actions of the path planning tests, for a world or a scene
// without one.
#include <cstddef>
#include <cstdint>

#include "gamedata/game_data.h"
#include "samples/anim_writer.h"

namespace vr::kit::walker_scene {

inline constexpr std::uint16_t walker = 5;  // 32 x 32 x 40
inline constexpr std::uint16_t wall = 6;    // solid, 32 x 256 x 64
inline constexpr std::uint16_t block = 7;   // solid, 256 x 32 x 64
inline constexpr std::uint8_t solid = 0x02;
inline constexpr std::uint16_t npc = 2;
// Near the view centre of a world without an Avatar, so that the walkers stay in the fast area.
inline constexpr std::int32_t home_x = 8100;
inline constexpr std::int32_t home_y = 8192;

// Gives the shapes their flags (`place` is a world's or a scene's `set_shape`) and the walker its
// walk of 64 units, stand, attack reaching 32 ahead, combat walk and combat stance; false when the
// animation data did not load.
template <typename Shapes>
bool set_up(Shapes& place, GameData& data) {
    constexpr std::uint8_t grounded = 0x02;
    place.set_shape(walker, solid, 0, 1, 1, 5);
    place.set_shape(wall, solid, 0, 1, 8, 8);
    place.set_shape(block, solid, 0, 8, 1, 8);
    const auto action = [](std::size_t n, std::int8_t distance) { return ground_walk(n, distance); };
    AnimDataDesc desc;
    desc.shapes[walker].actions[0] = action(8, 2);  // walk: 64 units
    desc.shapes[walker].actions[2] = action(1, 0);  // stand
    desc.shapes[walker].actions[7] = action(4, 0);  // attack: reaches 32 ahead
    desc.shapes[walker].actions[7]->flags = 0x02;
    for (AnimFrameDesc& f : desc.shapes[walker].actions[7]->frames) f.frame_flags = grounded | 0x04;
    desc.shapes[walker].actions[8] = action(8, 2);   // combat walk
    desc.shapes[walker].actions[15] = action(1, 0);  // combat stance
    return data.anim.load(anim_bytes(desc));
}

}  // namespace vr::kit::walker_scene
