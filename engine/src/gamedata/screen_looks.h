#pragma once
// The fixed palette transforms of the screen effects: the ends of the black and white fades and
// the lightning flash. The identity is a default-made PaletteTransform.
#include "gamedata/palette_transform.h"

namespace vr::screen_look {

inline PaletteTransform black() {
    PaletteTransform t;
    t.coefficients = {};
    return t;
}

inline PaletteTransform white() {
    constexpr std::int32_t one = PaletteTransform::one;
    PaletteTransform t;
    t.coefficients = {0, 0, 0, one, 0, 0, 0, one, 0, 0, 0, one};
    return t;
}

// A bright flash: black becomes grey 206 and bright colours white.
inline PaletteTransform flash() {
    constexpr std::int32_t keep = 505;
    constexpr std::int32_t lift = 1662;
    PaletteTransform t;
    t.coefficients = {keep, 0, 0, lift, 0, keep, 0, lift, 0, 0, keep, lift};
    return t;
}

}  // namespace vr::screen_look
