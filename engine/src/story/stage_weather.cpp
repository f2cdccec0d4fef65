// The clearing sky, the skipped lightning and its silent thunder, hushed sounds, ambience and
// swapped music of the world stages.
#include <algorithm>
#include <cmath>

#include "story/world_stages.h"
#include "world/world_features.h"
#include "world/world_map.h"

namespace vr {

namespace {

// The weather tint that the game's scripts fade to.
constexpr unsigned kWeatherTint = 3;
// Only the lightning of the weather's own script is ever skipped.
constexpr std::uint16_t kWeatherClass = 1393;
// Thunder within this many ticks of a skipped flash belongs to it.
constexpr std::uint32_t kThunderTicks = 90;
// The hush counters share the hatch counters' map under keys no egg place can have.
constexpr std::uint64_t kHushKeys = 0xFFFF000000000000u;
constexpr std::int32_t kAmbiencePriority = 48;



}  // namespace

// How far the weather is lifted on the current map, from 0 (untouched) to 1 (gone). The map's own
// factor is scaled by the stage's: 0.5 times 0.8 gives 0.4. Mornings from the configured stage on
// give 1 outright, but only on maps listed with a positive factor.
float WorldStages::weather_clear() const {
    const std::int32_t s = stage();
    if (s == 0) return 0.0f;
    const auto entry = weather.maps.find(world_map.map.map_number);
    if (entry == weather.maps.end() || entry->second <= 0.0f) return 0.0f;
    if (s >= weather.clear_mornings_from && is_morning()) return 1.0f;
    return std::clamp(entry->second * weather.clear[static_cast<std::size_t>(s)], 0.0f, 1.0f);
}

// Builds the full weather tint and moves each coefficient towards the identity by the clear share.
// With a share of 0.25, a coefficient of 1000 whose identity value is 2000 becomes 1250; a share
// of 1 yields the identity itself.
PaletteTransform WorldStages::weather_transform() const {
    PaletteTransform m;
    m.build(kWeatherTint);
    const float a = weather_clear();
    if (!(a > 0.0f)) return m;
    const PaletteTransform identity;
    for (std::size_t k = 0; k < m.coefficients.size(); ++k) {
        const double from = m.coefficients[k];
        m.coefficients[k] =
            static_cast<std::int32_t>(std::round(from + a * (identity.coefficients[k] - from)));
    }
    return m;
}

void WorldStages::look_transform(PaletteTransform& out) const {
    out = weather_transform();
}

// Decides by a draw whether a flash is left out, and notes the tick so that filter_sfx can drop
// the thunder that follows. The mark is cleared first on each call, so a flash that does show
// keeps its thunder.
bool WorldStages::skip_lightning(std::uint16_t usecode_class) const {
    flash_skipped = false;
    if (usecode_class != kWeatherClass) return false;
    const std::int32_t s = stage();
    if (s == 0) return false;
    const auto entry = weather.maps.find(world_map.map.map_number);
    if (entry == weather.maps.end()) return false;
    float p = entry->second * weather.skip_flash[static_cast<std::size_t>(s)];
    if (s >= weather.clear_mornings_from && is_morning()) p = 1.0f;
    // The draw lies in 0 up to but not including 1, so a chance of 1 or more skips each time and a
    // chance of 0 not once.
    if (!(unit_draw() < p)) return false;
    flash_skipped = true;
    flash_skip_tick = tick_count;
    return true;
}

// True means the sound is to be dropped, either as thunder of a skipped flash or as a hushed
// sound.
bool WorldStages::filter_sfx(std::int32_t sound) {
    if (flash_skipped && weather.thunder.count(sound) != 0 && tick_count - flash_skip_tick < kThunderTicks)
        return true;
    if (hush.sfx.count(sound) == 0 || !in_set(hush.maps, world_map.map.map_number) || peace.steps.empty() ||
        !virtues_active())
        return false;
    const std::int32_t rate = peace_rate();
    if (rate <= 0) return false;
    // Each sound has its own counter, so the hush is regular and not random: at a rate of 3, the
    // third, sixth and ninth requests are dropped.
    const std::uint32_t count = ++hatch_counts[kHushKeys | static_cast<std::uint32_t>(sound)];
    return count % static_cast<std::uint32_t>(rate) == 0;
}

void WorldStages::play_ambience() {
    if (ambience.empty()) return;
    const std::int32_t s = stage();
    if (s == 0) return;
    const std::uint32_t map = world_map.map.map_number;
    for (std::size_t i = 0; i < ambience.size(); ++i) {
        const AmbienceEntry& a = ambience[i];
        // An entry whose place or time of day does not hold keeps its clock as it is. If its tick
        // passes meanwhile, it is due as soon as the conditions hold again.
        if (!in_set(a.maps, map) || !day_part_holds(a.when)) continue;
        if (a.min_peace > 0 && peace_count() < a.min_peace) continue;
        const auto next = ambience_next.find(i);
        if (next == ambience_next.end()) {
            // The first sound of an entry never comes at once.
            ambience_next[i] = tick_count + static_cast<std::uint32_t>(int_draw(1, a.every));
            continue;
        }
        if (tick_count < next->second) continue;
        // The next turn is set before the chance is drawn, so a failed draw also waits a full
        // interval. With every at 100 that is 50 to 150 ticks.
        next->second = tick_count + static_cast<std::uint32_t>(int_draw(0, a.every) + a.every / 2);
        if (!(unit_draw() < a.chance[static_cast<std::size_t>(s)])) continue;
        const std::int32_t sound =
            a.sfx[static_cast<std::size_t>(int_draw(0, static_cast<std::int32_t>(a.sfx.size()) - 1))];
        if (features.sound)
            features.sound->play_sfx(sound, kAmbiencePriority, 0, 0, a.volume, features.sound->random_pitch(),
                                     0);
    }
}

// The first entry that fits wins, so the order of the swap list matters. Track numbers of 0 or
// less pass through unchanged.
std::int32_t WorldStages::swap_music(std::int32_t track) const {
    const std::int32_t s = stage();
    if (s < 1 || track <= 0) return track;
    for (const MusicSwap& swap : music_swaps)
        if (swap.track == track && s >= swap.from_stage && in_set(swap.maps, world_map.map.map_number))
            return swap.to;
    return track;
}

}  // namespace vr
