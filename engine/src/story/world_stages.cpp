#include "story/world_stages.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "world/feature_of.h"
#include "world/world_features.h"
#include "world/world_processes.h"
#include "world/world_screen.h"

namespace vr {

namespace {

// More thresholds than stages cannot raise the stage past the last one.
constexpr std::int32_t kTopStage = 3;
// The weather tint is looked at once a second of world steps, and a new one fades in over three.
constexpr std::uint32_t kWeatherEvery = 30;
constexpr std::int32_t kWeatherFadeTicks = 90;
constexpr std::int32_t kWeatherFadePriority = 0;
// The transform type of the weather tint.
constexpr std::int32_t kWeatherTint = 3;
// Peace marks are counted up to here: the grant-peace spell writes far fewer.
constexpr std::int32_t kMostPeace = 1000;
constexpr std::int32_t kDayPeriods = 6;
// Life is looked after once a second, out of step with the weather refresh.
constexpr std::uint32_t kLifeEvery = 30;
constexpr std::uint32_t kLifeAt = 11;


}  // namespace

WorldStages::WorldStages(WorldObjects& objects, WorldMap& map, WorldMotion& motion, WorldProcesses& processes,
                         WorldFeatures& features, WorldTalk& talk, WorldScreen& screen)
    : objects(objects),
      world_map(map),
      motion(motion),
      processes(processes),
      features(features),
      talk(talk),
      screen(screen) {}

bool WorldStages::virtues_active() const {
    return features.virtues && features.virtues->enabled;
}

bool WorldStages::in_set(const NumberSet& set, std::uint32_t value) {
    return value <= static_cast<std::uint32_t>(INT32_MAX) && set.count(static_cast<std::int32_t>(value)) != 0;
}

std::int32_t WorldStages::natural_stage() const {
    if (!virtues_active()) return 0;
    const std::int32_t total = features.virtues->total();
    const auto reached =
        std::count_if(thresholds.begin(), thresholds.end(), [total](std::int32_t t) { return t <= total; });
    return static_cast<std::int32_t>(std::min<std::ptrdiff_t>(reached, kTopStage));
}

std::int32_t WorldStages::stage() const {
    if (!virtues_active()) return 0;
    if (forced_stage >= 0) return std::min(forced_stage, kTopStage);
    return natural_stage();
}

void WorldStages::tick() {
    ++tick_count;
    if (tick_count % static_cast<std::uint32_t>(std::max(greeting.check, 1)) == 0) greet(false);
    // A stronger fade may refuse the weather refresh: the tint is stored all the same and asked for
    // again only when it changes.
    if (tick_count % kWeatherEvery == 0 && screen.fade.look_index == kWeatherTint) {
        const PaletteTransform t = weather_transform();
        if (t.coefficients != screen.fade.base.coefficients) {
            screen.fade.base = t;
            const PaletteTransform from = screen.fade.current;
            screen.start_fade(t, kWeatherFadeTicks, kWeatherFadePriority, &from);
        }
    }
    if (tick_count % kLifeEvery == kLifeAt) update_life();
    play_ambience();
    market_tick();
}

void WorldStages::reset() {
    hatch_counts.clear();
    speaker_greeted.clear();
    spoken_texts.clear();
    ambience_next.clear();
    life_ids.clear();
    life_dead.clear();
    greeted = false;
    last_greeting_tick = tick_count;
    flash_skipped = false;
    market_baseline = -1;
    market_merchant = 0;
    life_map = 65535;
}

std::int32_t WorldStages::day_period() const {
    const auto hours = static_cast<std::uint64_t>(std::max<std::int64_t>(processes.game_time(), 0)) /
                       static_cast<std::uint64_t>(WorldProcesses::steps_per_hour);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(hours) % kDayPeriods);
}

bool WorldStages::is_night() const {
    return night_periods.count(day_period()) != 0;
}

bool WorldStages::is_morning() const {
    return morning_periods.count(day_period()) != 0;
}

bool WorldStages::day_part_holds(DayPart part) const {
    if (part == day_only) return !is_night();
    if (part == night_only) return is_night();
    return true;
}

std::int32_t WorldStages::peace_count() const {
    if (!features.virtues) return 0;
    for (std::int32_t n = 1; n <= kMostPeace; ++n)
        if (!features.virtues->has_mark(VirtueHooks::spirituality, "peace/" + std::to_string(n)))
            return n - 1;
    return kMostPeace;
}

std::int32_t WorldStages::peace_rate() const {
    const std::int32_t count = peace_count();
    std::int32_t rate = 0;
    for (const PeaceStep& step : peace.steps)
        if (step.peace <= count) rate = step.one_in;
    return rate;
}

float WorldStages::unit_draw() const {
    const float u = static_cast<float>(rng()) * 0x1p-32f;
    return u < 1.0f ? u : std::nextafter(1.0f, 0.0f);
}

std::int32_t WorldStages::int_draw(std::int32_t lo, std::int32_t hi) const {
    if (hi <= lo) return lo;
    const std::uint64_t range = static_cast<std::uint64_t>(std::int64_t{hi} - lo) + 1;
    // Draws past the last whole multiple of the range are thrown back, so every value is as likely.
    const std::uint64_t limit = (std::uint64_t{1} << 32) - (std::uint64_t{1} << 32) % range;
    std::uint64_t x = rng();
    while (x >= limit) x = rng();
    return static_cast<std::int32_t>(std::int64_t{lo} + static_cast<std::int64_t>(x % range));
}

float WorldStages::white_level() const {
    const Rgb white = screen.fade.current.apply(Rgb{255, 255, 255});
    return static_cast<float>(white.r + white.g + white.b) / 765.0f;
}

WorldStages* stages_of(WorldFeatures& world) {
    return feature_of(world.stages);
}

const WorldStages* stages_of(const WorldFeatures& world) {
    return feature_of(world.stages);
}

}  // namespace vr
