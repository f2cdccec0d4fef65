#include "gamedata/palette_transform.h"

#include <algorithm>

namespace vr {

namespace {

using Matrix = std::array<std::int32_t, 12>;

// Rows: red out; green out; blue out. Each: red, green, blue factor, constant (times 255).
constexpr std::array<Matrix, 7> matrices = {{
    {2048, 0, 0, 0, /**/ 0, 2048, 0, 0, /**/ 0, 0, 2048, 0},
    {768, 1024, 256, 0, /**/ 768, 1024, 256, 0, /**/ 768, 1024, 256, 0},
    {0, 0, 0, 0, /**/ 0, 2048, 0, 0, /**/ 0, 0, 2048, 0},
    {704, 256, 64, 384, /**/ 192, 768, 64, 384, /**/ 192, 256, 576, 384},
    {1408, 512, 128, 384, /**/ 192, 1280, 64, 0, /**/ 0, 0, 1024, 0},
    {3328, -1024, -256, 0, /**/ -768, 3072, -256, 0, /**/ -768, -1024, 3840, 0},
    {0, 0, 2048, 0, /**/ 2048, 0, 0, 0, /**/ 0, 2048, 0, 0},
}};

std::uint8_t channel(const std::int32_t* row, Rgb in) {
    // 64-bit sums: the matrix is public, and a caller's own coefficients must not overflow.
    const std::int64_t s = std::int64_t{in.r} * row[0] + std::int64_t{in.g} * row[1] +
                           std::int64_t{in.b} * row[2] + std::int64_t{row[3]} * 255;
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(s / PaletteTransform::one, 0, 255));
}

}  // namespace

void PaletteTransform::build(unsigned type) {
    coefficients = type < matrices.size() ? matrices[type] : matrices[0];
}

Rgb PaletteTransform::apply(Rgb in) const {
    return {channel(&coefficients[0], in), channel(&coefficients[4], in), channel(&coefficients[8], in)};
}

}  // namespace vr
