#pragma once
#include "gamedata/palette.h"

#include <array>
#include <cstdint>

namespace vr {

// A colour matrix in 2048ths through which palette colours pass on their way to true colour:
// three rows (red, green, blue output), each {red factor, green factor, blue factor, constant}.
struct PaletteTransform {
    static constexpr std::int32_t one = 2048;

    // The identity until `build` chooses another transform.
    std::array<std::int32_t, 12> coefficients{one, 0, 0, 0, 0, one, 0, 0, 0, 0, one, 0};

    // Sets the matrix of a transform type: 1 grey, 2 red removed, 3 muted and lifted, 4 warm with blue
    // halved, 5 saturation raised, 6 channels rotated; every other type gives the identity.
    void build(unsigned type);

    // Passes one colour through the matrix; each channel is rounded toward zero and clamped to 0..255.
    Rgb apply(Rgb in) const;
};

}  // namespace vr
