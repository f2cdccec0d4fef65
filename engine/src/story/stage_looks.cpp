// The stage looks of the game view: the colour drift, light rays and the glow of lamps at night.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "story/stage_light.h"
#include "story/world_stages.h"
#include "world/item.h"
#include "world/world_map.h"
#include "world/world_objects.h"
#include "world/world_processes.h"

namespace vr {

namespace {

// The drift moves toward its target by at most this much per second of frame time.
constexpr double kDriftPerSecond = 0.5;
// A long pause between frames (a dragged window, a debugger) does not jump the rays ahead.
constexpr double kLongestFrame = 0.25;
// Lamps are looked for in a square of this half-size around the Avatar.
constexpr std::int32_t kLampReach = 2048;
// Below this the glow could not change a pixel.
constexpr float kFaintestLamps = 0.01f;
// A ray this faint could not change a pixel.
constexpr double kFaintestRay = 0.004;
// Every slot past these many per pixel of a row would land on pixels already lit: a row as wide
// as a ray spacing per pixel is far outside any view.
constexpr std::int64_t kSlotsPerPixel = 2;
constexpr std::int64_t kSlotsSpare = 8;

// A hash of 32 bits to a float in [0, 1).
float mix(std::uint32_t x) {
    x ^= x >> 15;
    x *= 0x2C1B3C6Du;
    x ^= x >> 12;
    x *= 0x297A2D39u;
    return static_cast<float>((x & 0xFFFFFFu) ^ (x >> 15)) * 0x1p-24f;
}

// The low 31 bits of the episode number of a time; none of a time beyond any episode count.
std::uint32_t episode_of(double time, double episode) {
    const double k = std::floor(time / episode);
    if (!(k >= 0.0 && k < 0x1p62)) return 0;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(k) & 0x7FFFFFFFu);
}

// A float channel 0..1 as a byte: rounded half away from zero and held to 0..255 before the
// conversion, a NaN counting as 0, so that no lift or factor of the data can overflow it.
std::uint32_t channel_byte(float v) {
    const float scaled = v * 255.0f;
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<std::uint32_t>(std::round(scaled));
}

// The pixels of a row of n whose centres lie in [from, to] screen units, held to the row in
// floating point first; false when none do.
bool pixel_span(double from, double to, double x0, double step, std::int32_t n, std::int32_t& j0,
                std::int32_t& j1) {
    const double a = std::max(0.0, std::ceil((from - x0) / step));
    const double b = std::min(static_cast<double>(n - 1), std::floor((to - x0) / step));
    if (!(a <= b)) return false;
    j0 = static_cast<std::int32_t>(a);
    j1 = static_cast<std::int32_t>(b);
    return true;
}

}  // namespace

void WorldStages::update_drift(double dt) {
    const std::uint32_t map = world_map.map.map_number;
    const std::int32_t s = stage();
    const auto look = looks.find(map);
    const bool has_look = look != looks.end();
    const float target = has_look ? static_cast<float>(s) * look->second.palette / 3.0f : 0.0f;
    if (drift_started == 65535) {
        drift_strength = target;
        drift_started = map == 65535 ? 0 : map;
    } else if (drift_strength != target) {
        const auto step = static_cast<float>(std::max(dt, 0.0) * kDriftPerSecond);
        drift_strength = target > drift_strength ? std::min(target, drift_strength + step)
                                                 : std::max(target, drift_strength - step);
    }
    if (processes.kernel.pause_count == 0) play_time += std::min(std::max(dt, 0.0), kLongestFrame);
    collect_lamps(s, map);

    rays_strength = 0.0f;
    if (!has_look || look->second.rays <= 0.0f || s < 1) return;
    const double episode = rays.episode;
    const std::uint32_t i = episode_of(play_time, episode);
    const std::uint32_t h = (i * 0x9E3779B1u) ^ (map * 0x85EBCA77u + 0xC1CF3FC3u) ^ 0xD7E16B86u;
    if (mix(h) >= rays.chance[static_cast<std::size_t>(s)]) return;
    const double pos = play_time - static_cast<double>(i) * episode;
    const double e = std::min(episode - pos, pos) / rays.fade;
    const double envelope = e >= 1.0 ? 1.0 : 0.5 - 0.5 * std::cos(std::max(e, 0.0) * std::numbers::pi);
    const float w = white_level();
    rays_strength = static_cast<float>(look->second.rays * envelope * w * w);
}

bool WorldStages::transform_palette(const std::uint32_t* in, std::uint32_t* out) const {
    if (!(drift_strength > 0.0f)) return false;
    for (int i = 0; i < 256; ++i) out[i] = drift_colour(in[i]);
    return true;
}

std::uint32_t WorldStages::drift_colour(std::uint32_t colour) const {
    const float s = drift_strength;
    if (!(s > 0.0f)) return colour;
    float r = static_cast<float>((colour >> 16) & 0xFFu) / 255.0f;
    float g = static_cast<float>((colour >> 8) & 0xFFu) / 255.0f;
    float b = static_cast<float>(colour & 0xFFu) / 255.0f;
    const float p = 1.0f - palette.lift * s;
    r = std::pow(r, p);
    g = std::pow(g, p);
    b = std::pow(b, p);
    const float y = 0.299f * r + 0.587f * g + 0.114f * b;
    const float k = 1.0f + palette.saturation * s;
    r = y + (r - y) * k;
    g = y + (g - y) * k;
    b = y + (b - y) * k;
    const float w = palette.warm * s;
    const float l = 1.0f + palette.bright * s;
    r = r * (1.0f + w) * l;
    g = g * (1.0f + 0.35f * w) * l;
    b = b * (1.0f - 0.6f * w) * l;
    return (colour & 0xFF000000u) | channel_byte(r) << 16 | channel_byte(g) << 8 | channel_byte(b);
}

void WorldStages::collect_lamps(std::int32_t s, std::uint32_t map) {
    lamp_strength = 0.0f;
    visible_lamps.clear();
    if (s <= 0 || lamps.maps.count(static_cast<std::int32_t>(map)) == 0 || !is_night() ||
        lamps.shapes.empty())
        return;
    const Item* avatar = objects.objects.avatar_item();
    if (!avatar || !avatar->as_actor()) return;
    const float w = white_level();
    lamp_strength = lamps.by_stage[static_cast<std::size_t>(s)] * w * w;
    if (lamp_strength <= kFaintestLamps) return;
    const std::optional<WorldPoint> at = objects.item_position(1);
    if (!at) return;
    auto found = objects.search_lists.lend();
    objects.area_search(at->x, at->y, kLampReach, false, *found);
    for (const std::uint16_t id : *found) {
        const Item* item = objects.objects.find(id);
        if (!item || item->parent != 0 || (item->flags & item_flag::invisible)) continue;
        const auto lamp = lamps.shapes.find(item->shape);
        if (lamp == lamps.shapes.end()) continue;
        const TypeFlagRecord& type = objects.type_flags_of(id);
        const double cx = item->x - 16.0 * type.footprint_x();
        const double cy = item->y - 16.0 * type.footprint_y();
        const double cz = item->z + 4.0 * type.footprint_z() + lamp->second.dz;
        visible_lamps.push_back(
            {cx / 4 - cy / 4, cx / 8 + cy / 8 - cz, lamp->second.radius, lamp->second.strength, id});
    }
}

void WorldStages::draw_rays(std::uint32_t* row, std::int32_t n, double x0, double step, double y,
                            double frac) const {
    if (!(step > 0.0) || n < 1 || !(rays_strength > 0.0f)) return;
    const double slant = rays.slant, spacing = rays.spacing, drift = rays.drift;
    const double wmin = rays.width_min, wmax = rays.width_max, t = play_time;
    const double g = slant * y + drift * t;
    // The slots are held to what the row can show before they become whole numbers.
    double k0 = std::floor((x0 - g - wmax) / spacing) - 1.0;
    double k1 = std::floor((n * step + x0 - g + wmax) / spacing) + 1.0;
    if (!(k0 <= k1)) return;
    k0 = std::clamp(k0, -0x1p62, 0x1p62);
    k1 = std::clamp(k1, k0, std::min(0x1p62, k0 + static_cast<double>(kSlotsPerPixel * n + kSlotsSpare)));
    const double v = 1.0 - 0.6 * std::clamp(frac, 0.0, 1.0);
    const std::uint32_t i = episode_of(t, rays.episode);
    const std::uint32_t base = i * 0x85EBCA77u + 0xC1CF3FC3u;
    const auto first = static_cast<std::int64_t>(k0), last = static_cast<std::int64_t>(k1);
    for (std::int64_t k = first; k <= last; ++k) {
        const std::uint32_t r = static_cast<std::uint32_t>(k) * 0x9E3779B1u;
        const std::uint32_t h = r ^ base;
        if (mix(h ^ 0xA5D07FCCu) > 0.75f) continue;
        const double hw = (mix(h ^ 0x15A06A5Eu) * (wmax - wmin) + wmin) * 0.5;
        const double period = mix(r ^ 0x3F3A5EDFu) * 8.0 + 7.0;
        const double pulse =
            0.65 - 0.35 * std::cos((mix(h ^ 0x2B35DC46u) + t / period) * 2.0 * std::numbers::pi);
        const double wave = 0.7 + 0.3 * std::sin(t * 0.15 + y * 0.012 + static_cast<double>(k) * 2.3);
        const double intensity = rays.strength * rays_strength * pulse * wave * v;
        if (intensity <= kFaintestRay) continue;
        const double c = static_cast<double>(k) * spacing + mix(r ^ 0x1BB19C05u) * spacing * 0.5 + g;
        std::int32_t j0 = 0, j1 = -1;
        if (!pixel_span(c - hw, c + hw, x0, step, n, j0, j1)) continue;
        for (std::int32_t j = j0; j <= j1; ++j) {
            const double q = (j * step + x0 - c) / hw;
            const double fall = 1.0 - q * q;
            const std::int32_t a = light_amount(intensity * fall * fall);
            if (a > 0)
                row[j] = lit_pixel(row[j], static_cast<std::uint32_t>(light_channel(a, rays.colour[0])),
                                   static_cast<std::uint32_t>(light_channel(a, rays.colour[1])),
                                   static_cast<std::uint32_t>(light_channel(a, rays.colour[2])));
        }
    }
}

void WorldStages::lamp_light(std::uint32_t* row, std::int32_t n, double x0, double step, double y) const {
    if (!(lamp_strength > 0.0f)) return;
    lamp_glow.add_to_row(visible_lamps, {play_time, lamp_strength, lamps.colour}, row, n, x0, step, y);
}

}  // namespace vr
