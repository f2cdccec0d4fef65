// The animation table: every shape's action table and actions.
#include "gamedata/anim_data.h"
#include "fuzz_input.h"

VR_FUZZ_TARGET {
    vr::AnimData anim;
    if (!anim.load(std::span<const std::uint8_t>(data, size))) return 0;
    for (std::uint32_t shape = 0; shape < 8; ++shape)
        for (std::uint32_t action = 0; action < vr::AnimData::actions_per_shape; ++action)
            anim.action(shape, action);
    return 0;
}
