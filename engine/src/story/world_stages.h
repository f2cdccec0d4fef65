#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "gamedata/palette_transform.h"
#include "story/lamp_glow.h"
#include "world/story_hooks.h"
#include "world/world_roles.h"

namespace vr {

class Item;

// One value per stage, for stages 0 to 3.
using StageFloats = std::array<float, 4>;
using StageInts = std::array<std::int32_t, 4>;
// A colour as red, green and blue, each 0..255.
using StageColour = std::array<std::int32_t, 3>;
// A sorted set of whole numbers: map, shape, NPC or sound numbers.
using NumberSet = std::set<std::int32_t>;

// When a rule holds: 0 any time, 1 by day, 2 by night.
using DayPart = std::int32_t;
inline constexpr DayPart day_any = 0, day_only = 1, night_only = 2;

// How strongly a map takes the stage look: its colour drift and its rays, each 0..1.
struct StageLook {
    float palette = 0.0f;
    float rays = 0.0f;
};

// The factors of the stage's colour drift.
struct StagePalette {
    float bright = 0.07f;
    float warm = 0.07f;
    float saturation = 0.22f;
    float lift = 0.12f;
};

// Light rays: episodes of `episode` seconds, each with rays or without by chance, fading in and out.
struct StageRays {
    float episode = 26.0f;
    float fade = 5.0f;
    StageFloats chance{0.0f, 0.3f, 0.5f, 0.75f};
    float slant = 0.55f;
    float spacing = 150.0f;
    float width_min = 14.0f;
    float width_max = 46.0f;
    float drift = 2.5f;
    float strength = 0.2f;
    StageColour colour{255, 232, 170};
};

// A rectangle of one map, corners included.
struct HeartlandArea {
    std::uint32_t map = 0;
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Monster eggs in the heartland that stay empty: one hatch in `one_in` of the stage (0 never).
struct StageHeartland {
    StageInts one_in{0, 4, 3, 2};
    std::vector<HeartlandArea> areas;
    NumberSet not_shapes;
};

// From `peace` peace made on, one hatch in `one_in` stays empty (0 never).
struct PeaceStep {
    std::int32_t peace = 0;
    std::int32_t one_in = 0;
    bool operator<(const PeaceStep& o) const {
        return peace != o.peace ? peace < o.peace : one_in < o.one_in;
    }
};

struct StagePeace {
    NumberSet maps;
    NumberSet shapes;
    std::vector<PeaceStep> steps;  // sorted
};

// Music `track` on the maps plays as `to` from stage `from_stage` (1..3) on.
struct MusicSwap {
    NumberSet maps;
    std::int32_t track = 0;
    std::int32_t to = 0;
    std::int32_t from_stage = 3;
};

enum GreeterKind : std::int32_t { greeter_town = 0, greeter_guard = 1, greeter_anybody = 2 };

// A greeting; "{you}" and "{You}" in the text stand for the Avatar's title.
struct GreetingLine {
    std::string key;
    std::string text;
    std::int32_t min_stage = 1;
    std::int32_t who = greeter_town;
};

struct GreetingRules {
    std::vector<GreetingLine> lines;
    NumberSet maps;
    NumberSet guard_shapes;
    NumberSet not_shapes;
    NumberSet people_shapes;
    NumberSet not_npcs;
    std::int32_t range = 200;
    std::int32_t check = 60;  // at least 1
    std::int32_t wait = 900;
    std::int32_t person_wait = 9000;
    StageFloats chance{0.0f, 0.2f, 0.3f, 0.4f};
};

// The weather maps with their weights (0..1), how far the weather tint clears and how many flashes
// are skipped by stage, and the sounds of thunder.
struct StageWeather {
    std::map<std::uint32_t, float> maps;
    StageFloats clear{0.0f, 0.35f, 0.6f, 0.85f};
    StageFloats skip_flash{0.0f, 0.3f, 0.5f, 0.7f};
    std::int32_t clear_mornings_from = 2;
    NumberSet thunder{89, 91, 94, 96};
};

// The glow of one lamp shape: a circle of `radius` screen units, its centre `dz` above the base.
struct LampShape {
    float radius = 40.0f;
    float strength = 0.5f;
    std::int32_t dz = 0;
};

struct StageLamps {
    std::map<std::uint32_t, LampShape> shapes;
    NumberSet maps;
    StageFloats by_stage{0.0f, 0.6f, 0.8f, 1.0f};
    StageColour colour{255, 190, 110};
};

// Sounds that play now and then on their maps.
struct AmbienceEntry {
    NumberSet maps;
    std::vector<std::int32_t> sfx;
    StageFloats chance{};
    std::int32_t every = 240;
    std::int32_t volume = 90;
    DayPart when = day_any;
    std::int32_t min_peace = 0;
};

// Sounds that grow quiet on the hush maps as peace is made.
struct StageHush {
    NumberSet maps;
    NumberSet sfx;
};

struct StageMarket {
    NumberSet merchants;
    StageInts rebate_pct{0, 5, 10, 15};
};

struct StageFrontier {
    NumberSet maps;
    float share = 0.5f;
    std::int32_t cap = 3000;
};

struct LifeSpot {
    std::int32_t map = 0, x = 0, y = 0, z = 0;
};

// Creatures that appear at spots, more of them at higher stages.
struct LifeEntry {
    std::string id;
    NumberSet maps;
    std::int32_t shape = 0;
    std::int32_t activity = 0;
    DayPart when = day_any;
    StageInts count{};
    std::vector<LifeSpot> spots;
    bool no_xp = true;
};

// The mark of the Virtues that holds the frontier pool, followed by the amount in decimal.
inline constexpr std::string_view stage_pool_prefix = "stages/pool/";

// The world answering the Avatar's virtue: the virtue total reaches a stage 0..3, and the stage
// grades the colours, lets light rays fall, makes lamps glow at night, clears the weather, skips
// lightning, hushes sounds, plays ambience, swaps music, empties monster eggs, spawns life, lets
// people greet the Avatar and merchants give part of a purchase back. The tuning tables hold
// built-in values until `parse` replaces them from stages.json and greetings.json; only `parse`
// writes them. There is no switch of its own: with the virtues off or absent the stage is 0 and
// nothing acts but the frontier pool, which lives in the virtue marks and so is saved with them;
// nothing else is saved. Main thread only.
class WorldStages : public StageHooks {
public:
    WorldStages* implementation() override { return this; }
    WorldStages(WorldObjects& objects, WorldMap& map, WorldMotion& motion, WorldProcesses& processes,
                WorldFeatures& features, WorldTalk& talk, WorldScreen& screen);
    WorldStages(const WorldStages&) = delete;
    WorldStages& operator=(const WorldStages&) = delete;

    // ---- Stage and driver (world_stages.cpp) ----
    // Whether the world has virtues and they are switched on.
    bool virtues_active() const;
    // Whether the set holds the number (numbers past the signed range are in no set).
    static bool in_set(const NumberSet& set, std::uint32_t value);
    // The stage from the virtue total alone; 0 without virtues or with them off.
    std::int32_t natural_stage() const;
    // The stage in effect: 0 without virtues or with them off, else the forced stage (at most 3)
    // or the natural one.
    std::int32_t stage() const;
    // One world step: counts the tick, tries a greeting every `greeting.check` ticks, refreshes the
    // weather tint every 30 ticks, looks after the life at spots once every 30, plays ambience and
    // watches the market.
    void tick() override;
    // A new game: clears the hatch and sound counters, the greeting and market memories, the
    // ambience schedule and the life of the map; the tuning, the tick count, the random source and
    // the look's state stay.
    void reset() override;
    // The game hour count modulo 6.
    std::int32_t day_period() const;
    bool is_night() const;
    bool is_morning() const;
    // Whether the day part holds in the current period.
    bool day_part_holds(DayPart part) const;
    // How many "peace/<n>" Spirituality marks there are in a row from 1 (at most 1000).
    std::int32_t peace_count() const;
    // The `one_in` of the last peace step reached; 0 when none is.
    std::int32_t peace_rate() const;
    // A float in [0, 1) and a whole number in [lo, hi] (every value equally likely), from `rng`.
    float unit_draw() const;
    std::int32_t int_draw(std::int32_t lo, std::int32_t hi) const;
    // The live palette transform's white as 0..1: a fade to black brings it to 0.
    float white_level() const;

    // ---- Eggs, the frontier pool and life (stage_life.cpp) ----
    // One hatch in how many of the egg stays empty by the heartland and peace rules; 0 never.
    std::int32_t egg_rate(const Item& egg) const;
    // Counts the attempt at the egg's place; true when this one stays empty (its monster's
    // experience then goes into the pool).
    bool empty_egg_hatch(const Item& egg) override;
    // The key of an egg's place in `hatch_counts`: map, x, y, z, 16 bits each from the top.
    static std::uint64_t egg_place_key(std::uint32_t map, const Item& egg);
    // The pool held in the virtue marks, 0 without one; a number past the 32-bit range reads as
    // its end.
    std::int32_t pool_amount() const;
    // Changes the pool, kept within 0..`frontier.cap`; works with the virtues on or off.
    void add_to_pool(std::int32_t amount);
    std::int32_t frontier_share(std::int32_t points) override;
    // Spawns the creatures of the life entries at their spots, and notes those found dead.
    void update_life();

    // ---- Greetings (stage_greetings.cpp) ----
    // A nearby person greets the Avatar with a bark; its id, 0 when nobody did. Forced skips the
    // pause, the chance and each person's own pause.
    std::uint16_t greet(bool forced);
    bool may_greet(std::uint16_t id, std::int32_t ax, std::int32_t ay, std::int32_t az) const;
    // The lines the person may say now, in file order.
    std::vector<const GreetingLine*> lines_for(std::uint16_t id) const;
    bool line_key_ok(const GreetingLine& line) const;
    // The text with "{you}" and "{You}" standing for the Avatar's title.
    std::string fill_you(std::string text) const;

    // ---- Market rebates (stage_market.cpp) ----
    // Watches the obsidian the Avatar carries while he trades with a listed merchant, and gives a
    // part of every drop back.
    void market_tick();
    std::uint32_t avatar_obsidian() const;
    // The listed merchant whose script the process runs or belongs to; 0 for none.
    std::uint16_t merchant_of(std::uint32_t pid) const;

    // ---- Files (stage_files.cpp) ----
    // Reads <folder>/stages.json and <folder>/greetings.json; "<folder>/stages.json not found" when
    // both are missing or empty, otherwise `parse` on the two texts.
    bool load(const std::string& folder, std::string& error);
    // Applies the two texts to the tables section by section (an empty text applies nothing); at the
    // first fault the message goes to `error` and the result is false, the sections before it keep
    // the file's values and the rest keeps what it held. Greetings are not applied after a fault of
    // the stages.
    bool parse(std::string_view stages_text, std::string_view greetings_text, std::string& error);

    // ---- Looks (stage_looks.cpp) ----
    // Once per rendered frame: eases the drift toward the stage's target (the first frame takes it
    // at once), advances the play time while the kernel runs (at most 0.25 s a frame), lists the
    // glowing lamps and decides this frame's rays.
    void update_drift(double dt);
    // While the drift is above 0, `out` gets every colour of `in` drifted and the result is true.
    bool transform_palette(const std::uint32_t* in, std::uint32_t* out) const;
    // One colour 0xAARRGGBB graded by the drift; alpha kept, channels held to 0..255.
    std::uint32_t drift_colour(std::uint32_t colour) const;
    // Lists the lamps that glow around the Avatar at night on a lamp map.
    void collect_lamps(std::int32_t stage, std::uint32_t map);
    // Adds the rays to one output row of n pixels 0xAARRGGBB: x0 the screen x of the first pixel's
    // centre, step the screen units per pixel, y the row's screen y, frac its share of the height.
    void draw_rays(std::uint32_t* row, std::int32_t n, double x0, double step, double y, double frac) const;
    // Adds the glow of the listed lamps to one row, as for `draw_rays`; at more than one output
    // pixel per game pixel the glow is worked out per game pixel (`LampGlow`).
    void lamp_light(std::uint32_t* row, std::int32_t n, double x0, double step, double y) const;

    // ---- Weather and sounds (stage_weather.cpp) ----
    // How far the weather tint is cleared on the current map, 0..1.
    float weather_clear() const;
    // The weather tint (transform type 3) cleared toward the identity by `weather_clear`.
    PaletteTransform weather_transform() const;
    void look_transform(PaletteTransform& out) const override;
    // Whether the lightning flash of the usecode class is skipped; a skipped flash silences the
    // thunder of the next 90 ticks. Every request ends the silence of an earlier one.
    bool skip_lightning(std::uint16_t usecode_class) const override;
    // Whether the sound must not play: thunder after a skipped flash, or a hushed sound's turn.
    bool filter_sfx(std::int32_t sound) override;
    // Once per tick: each ambience entry of the current map whose time has come may sound.
    void play_ambience();
    std::int32_t swap_music(std::int32_t track) const override;

    // ---- Tuning tables (written only by `parse`) ----
    std::vector<std::int32_t> thresholds{20, 40, 60};
    std::int32_t forced_stage = -1;  // from the debug tools; -1 none
    std::map<std::uint32_t, StageLook> looks;
    StagePalette palette;
    StageRays rays;
    StageHeartland heartland;
    StagePeace peace;
    std::vector<MusicSwap> music_swaps;
    GreetingRules greeting;
    NumberSet night_periods{0, 5};
    NumberSet morning_periods{1};
    StageWeather weather;
    StageLamps lamps;
    std::vector<AmbienceEntry> ambience;
    StageHush hush;
    StageMarket market;
    StageFrontier frontier;
    std::vector<LifeEntry> life;

    // ---- Run state ----
    std::string last_greeting_text;
    std::map<std::size_t, std::vector<std::uint16_t>> life_ids;  // by index in `life`
    WorldObjects& objects;
    WorldMap& world_map;
    WorldMotion& motion;
    WorldProcesses& processes;
    WorldFeatures& features;
    WorldTalk& talk;
    WorldScreen& screen;
    double play_time = 0.0;
    float drift_strength = 0.0f;
    float rays_strength = 0.0f;
    float lamp_strength = 0.0f;
    std::vector<LampSpot> visible_lamps;
    // The glow of the last row drawn, which the next rows of the same game row take over.
    mutable LampGlow lamp_glow;
    // The lightning rule is asked through a const hook, yet a skipped flash opens the thunder's
    // silence and every rule draws from the one source: run state, not standing.
    mutable std::uint32_t flash_skip_tick = 0;
    mutable bool flash_skipped = false;
    std::map<std::size_t, std::uint32_t> ambience_next;  // by ambience index: the tick it may play
    std::int32_t market_baseline = -1;
    std::int32_t rebate_remainder = 0;
    std::uint16_t market_merchant = 0;
    std::uint32_t market_seen_tick = 0;
    std::uint32_t life_map = 65535;
    std::map<std::size_t, std::vector<bool>> life_dead;  // by index in `life`
    std::uint32_t drift_started = 65535;
    // Hatch attempts by egg place, and under 0xFFFF000000000000 | n the requests of hushed sound n.
    std::map<std::uint64_t, std::uint32_t> hatch_counts;
    std::uint32_t tick_count = 0;
    std::uint32_t last_greeting_tick = 0;
    bool greeted = false;
    std::map<std::uint16_t, std::uint32_t> speaker_greeted;
    std::set<std::string> spoken_texts;
    static constexpr std::uint32_t rng_seed = 24301;
    mutable std::mt19937 rng{rng_seed};
};

// The world's stages with their whole interface; null when the world has none (or a stand-in).
WorldStages* stages_of(WorldFeatures& world);
const WorldStages* stages_of(const WorldFeatures& world);

}  // namespace vr
