#include "story/lamp_glow.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "story/stage_light.h"

namespace vr {

namespace {

// Game pixel numbers are formed as whole numbers only within this reach; a picture placed beyond it
// is sampled per output pixel.
constexpr double kFarthestPixel = 0x1p30;

// The flicker of a lamp at a time: between 0.76 and 1.
double flicker(const LampSpot& lamp, double time) {
    return 0.88 + 0.12 * std::sin(time * 5.3 + (lamp.id % 97) * 0.7) * std::sin(time * 1.7 + lamp.id * 0.31);
}

}  // namespace

void LampGlow::add_to_row(std::span<const LampSpot> lamps, const Light& light, std::uint32_t* row,
                          std::int32_t n, double x0, double step, double y) {
    if (!(step > 0.0) || n < 1) return;
    const bool placed = m_made && n == m_n && x0 == m_x0 && step == m_step;
    if (!placed) place_samples(n, x0, step);
    const double sample_y = m_game_pixels ? std::floor(y) + 0.5 : y;
    const bool same_row = placed && sample_y == m_sample_y && light == m_light &&
                          std::equal(lamps.begin(), lamps.end(), m_lamps.begin(), m_lamps.end());
    if (!same_row) make_row(lamps, light, sample_y);
    std::int32_t j = m_lit_from;
    const std::uint32_t* added = m_row_added.data();
#if defined(__SSE2__)
    // Four pixels at once, each byte added and held at 255 (the alpha byte adds 0).
    for (; j + 4 <= m_lit_to; j += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j));
        const __m128i light_added = _mm_loadu_si128(reinterpret_cast<const __m128i*>(added + j));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + j), _mm_adds_epu8(pixels, light_added));
    }
#endif
    for (; j < m_lit_to; ++j) {
        const std::uint32_t a = added[j];
        row[j] = lit_pixel(row[j], a >> 16, a >> 8 & 0xFFu, a & 0xFFu);
    }
}

void LampGlow::place_samples(std::int32_t n, double x0, double step) {
    m_made = true;
    m_n = n;
    m_x0 = x0;
    m_step = step;
    m_lamps.clear();  // no row is made for these samples yet
    const double last_x = x0 + (n - 1) * step;
    m_game_pixels = step < 1.0 && std::abs(x0) < kFarthestPixel && std::abs(last_x) < kFarthestPixel;
    std::size_t samples = static_cast<std::size_t>(n);
    if (m_game_pixels) {
        const double first = std::floor(x0);
        m_sample_x0 = first + 0.5;
        m_sample_step = 1.0;
        samples = static_cast<std::size_t>(std::floor(last_x) - first) + 1;
        m_sample_start.assign(samples + 1, n);
        // Each output pixel shows the game pixel under its centre, as the view's columns are laid.
        std::size_t next = 0;
        for (std::int32_t j = 0; j < n && next < samples; ++j) {
            const auto sample = static_cast<std::size_t>(std::floor(x0 + j * step) - first);
            while (next <= sample && next < samples) m_sample_start[next++] = j;
        }
    } else {
        m_sample_x0 = x0;
        m_sample_step = step;
        m_sample_start.resize(samples + 1);
        for (std::size_t k = 0; k <= samples; ++k) m_sample_start[k] = static_cast<std::int32_t>(k);
    }
    m_samples = static_cast<std::int32_t>(samples);
    m_reds.resize(samples);
    m_greens.resize(samples);
    m_blues.resize(samples);
    m_row_added.resize(static_cast<std::size_t>(n));
}

void LampGlow::make_row(std::span<const LampSpot> lamps, const Light& light, double y) {
    m_sample_y = y;
    m_light = light;
    m_lamps.assign(lamps.begin(), lamps.end());
    const std::int32_t samples = m_samples;
    m_lit_first = samples;
    m_lit_last = -1;
    for (const LampSpot& lamp : lamps) {
        const double radius = lamp.radius;
        const double dy = y - lamp.sy;
        if (!(std::abs(dy) < radius)) continue;
        const double half = std::sqrt(radius * radius - dy * dy);
        // The samples whose centres lie within the lamp's circle on this row.
        const double from = std::max(0.0, std::ceil((lamp.sx - half - m_sample_x0) / m_sample_step));
        const double to = std::min(static_cast<double>(samples - 1),
                                   std::floor((lamp.sx + half - m_sample_x0) / m_sample_step));
        if (!(from <= to)) continue;
        const auto k0 = static_cast<std::int32_t>(from), k1 = static_cast<std::int32_t>(to);
        if (m_lit_first > m_lit_last) {
            std::fill(m_reds.begin(), m_reds.end(), 0);
            std::fill(m_greens.begin(), m_greens.end(), 0);
            std::fill(m_blues.begin(), m_blues.end(), 0);
        }
        m_lit_first = std::min(m_lit_first, k0);
        m_lit_last = std::max(m_lit_last, k1);
        const double intensity = flicker(lamp, light.play_time) * lamp.strength * light.strength;
        // A lamp of no strength (or none that can be told) adds nothing.
        if (!(intensity > 0.0)) continue;
        const double scale = intensity * 256.0;
        const double inverse_square = 1.0 / (radius * radius), dy_square = dy * dy;
        const std::int32_t red = light.colour[0], green = light.colour[1], blue = light.colour[2];
        std::int32_t* const reds = m_reds.data();
        std::int32_t* const greens = m_greens.data();
        std::int32_t* const blues = m_blues.data();
        // No branch in the loop, so that it runs on several samples at once: outside the circle u is
        // held at 0, and an amount below 1/256 gives 0.
        for (std::int32_t k = k0; k <= k1; ++k) {
            const double dx = k * m_sample_step + m_sample_x0 - lamp.sx;
            const double u = std::max(0.0, 1.0 - (dx * dx + dy_square) * inverse_square);
            const double v = std::min(scale * u * u, 65536.0);
            const std::int32_t a = static_cast<std::int32_t>(v);
            // A channel past 255 is held there at the end: more lamps add nothing to it.
            reds[k] = std::min(255, reds[k] + light_channel(a, red));
            greens[k] = std::min(255, greens[k] + light_channel(a, green));
            blues[k] = std::min(255, blues[k] + light_channel(a, blue));
        }
    }
    // The glow of each sample laid over the output pixels it covers.
    m_lit_from = m_lit_to = 0;
    if (m_lit_first > m_lit_last) return;
    m_lit_from = m_sample_start[static_cast<std::size_t>(m_lit_first)];
    m_lit_to = m_sample_start[static_cast<std::size_t>(m_lit_last) + 1];
    for (std::int32_t k = m_lit_first; k <= m_lit_last; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const auto channel = [](std::int32_t v) { return static_cast<std::uint32_t>(std::max(0, v)); };
        const std::uint32_t added = channel(m_reds[i]) << 16 | channel(m_greens[i]) << 8 | channel(m_blues[i]);
        std::fill(m_row_added.begin() + m_sample_start[static_cast<std::size_t>(k)],
                  m_row_added.begin() + m_sample_start[static_cast<std::size_t>(k) + 1], added);
    }
}

}  // namespace vr
