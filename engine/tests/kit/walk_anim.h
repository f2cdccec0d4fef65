#pragma once
// A walk and a stand for a made-up character shape of the tests' scenes.
#include <cstddef>
#include <cstdint>

#include "gamedata/game_data.h"
#include "samples/anim_writer.h"

namespace vr::kit {

// Gives the shape a walk (action 0: four frames, 16 units each, so 64 an action) and a stand
// (action 2) in all eight directions; false when the animation data did not load.
inline bool give_walk(GameData& data, std::uint16_t shape) {
    AnimDataDesc anim;
    for (std::uint32_t act : {0u, 2u}) {
        AnimActionDesc a;
        const std::size_t frames = act == 0 ? 4 : 1;
        for (std::size_t i = 0; i < 8 * frames; ++i) {
            AnimFrameDesc f;
            f.frame = static_cast<std::uint16_t>(i % frames);
            f.distance = act == 0 ? 4 : 0;
            f.frame_flags = 0x02;
            a.frames.push_back(f);
        }
        anim.shapes[shape].actions[act] = a;
    }
    return data.anim.load(anim_bytes(anim));
}

}  // namespace vr::kit
