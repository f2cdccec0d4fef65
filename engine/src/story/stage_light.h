#pragma once
#include <algorithm>
#include <array>
#include <cstdint>

namespace vr {

// A light's strength in 256ths, held in floating point first: a lamp's strength by stage has no
// upper bound in the data. 0 for none (or a NaN).
inline std::int32_t light_amount(double v) {
    const double scaled = v * 256.0;
    if (!(scaled >= 1.0)) return 0;
    return static_cast<std::int32_t>(std::min(scaled, 65536.0));
}

// What a light of strength a/256 adds to each channel of a colour (red, green, blue).
inline std::int32_t light_channel(std::int32_t a, std::int32_t colour_channel) {
    return (a * colour_channel) >> 8;
}

// A pixel 0xAARRGGBB with `red`, `green` and `blue` added, each channel stopping at 255; alpha kept.
inline std::uint32_t lit_pixel(std::uint32_t pixel, std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    const auto channel = [](std::uint32_t value, std::uint32_t add) {
        const std::uint32_t sum = value + add;
        return sum > 255u ? 255u : sum;
    };
    return (pixel & 0xFF000000u) | channel(pixel >> 16 & 0xFFu, red) << 16 |
           channel(pixel >> 8 & 0xFFu, green) << 8 | channel(pixel & 0xFFu, blue);
}

}  // namespace vr
