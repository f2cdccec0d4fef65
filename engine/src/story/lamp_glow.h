#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vr {

// One lamp glowing in this frame, in the world's projected screen units.
struct LampSpot {
    double sx = 0.0, sy = 0.0;
    float radius = 0.0f;
    float strength = 0.0f;
    std::uint32_t id = 0;

    bool operator==(const LampSpot&) const = default;
};

// The glow of a frame's lamps, added to the rows of a picture. The glow is worked out once per
// sample: a game pixel where the picture shows each game pixel over several output pixels (so the
// glow has the grain of the world it lights), else each output pixel. The rows of the picture that
// show the same game row take the row of glow worked out for the first of them, so a frame costs a
// glow evaluation per game pixel and an addition per lit output pixel.
class LampGlow {
public:
    // What lights the lamps of a frame: the play time (their flicker), the strength of all lamps and
    // their colour (red, green, blue).
    struct Light {
        double play_time = 0.0;
        float strength = 0.0f;
        std::array<std::int32_t, 3> colour{};

        bool operator==(const Light&) const = default;
    };

    // Adds the glow of `lamps` to one row of n pixels 0xAARRGGBB, each channel stopping at 255 and the
    // alpha byte kept: x0 is the screen x of the first pixel's centre, step the screen units per pixel
    // (above 0), y the row's screen y.
    void add_to_row(std::span<const LampSpot> lamps, const Light& light, std::uint32_t* row, std::int32_t n,
                    double x0, double step, double y);

private:
    // Places the samples of a row of n pixels from x0 by step.
    void place_samples(std::int32_t n, double x0, double step);
    // Works out the glow of every sample of the row at screen y.
    void make_row(std::span<const LampSpot> lamps, const Light& light, double y);

    // The row of glow made last, and what it was made for.
    bool m_made = false;
    std::int32_t m_n = 0;
    double m_x0 = 0.0, m_step = 0.0, m_sample_y = 0.0;
    Light m_light;
    std::vector<LampSpot> m_lamps;
    // The samples: the screen x of the first and the distance between two; per sample the first
    // output pixel it covers (one more entry for the end of the row).
    double m_sample_x0 = 0.0, m_sample_step = 1.0;
    bool m_game_pixels = false;
    std::int32_t m_samples = 0;
    std::vector<std::int32_t> m_sample_start;
    // Per sample the sums of the channels added, each held to 255; samples from m_lit_first to
    // m_lit_last may be lit. Per output pixel the channels added, packed as 0x00RRGGBB; pixels from
    // m_lit_from to before m_lit_to may be lit.
    std::vector<std::int32_t> m_reds, m_greens, m_blues;
    std::int32_t m_lit_first = 0, m_lit_last = -1;
    std::vector<std::uint32_t> m_row_added;
    std::int32_t m_lit_from = 0, m_lit_to = 0;
};

}  // namespace vr
