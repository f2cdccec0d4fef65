// stages.json and greetings.json: the world stages' tuning, section by section.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "gamedata/file_read.h"
#include "gamedata/json_number.h"
#include "story/world_stages.h"

namespace vr {

namespace {

using json = nlohmann::json;

// The stage files are a few kilobytes; anything near this is not one.
constexpr std::uint64_t kMostFileBytes = 4u << 20;

// One shared null with static lifetime, so a reference to it can be handed out for anything that
// is absent.
const json& null_json() {
    static const json none;
    return none;
}

// The member of an object, or null when the value is no object or lacks it.
const json& at(const json& value, const char* key) {
    // Because a missing member gives null and null is accepted here again, lookups can be chained
    // without checks: a missing "rays" section makes each of its members null, and every reader
    // then takes its fallback. A reference to a found member points into the document and must not
    // outlive it.
    if (!value.is_object()) return null_json();
    const auto it = value.find(key);
    return it == value.end() ? null_json() : *it;
}

// A value written as a whole number: a JSON integer, never a number with a decimal point.
bool written_whole(const json& v) {
    // So 3 passes, while 3.0 does not, although both have the same value.
    return v.is_number_integer();
}

// A number member as a 32-bit whole number (fraction cut, range held); true and false as 1 and 0;
// the fallback for anything else.
std::int32_t whole(const json& v, std::int32_t fallback) {
    // JSON booleans are not numbers to the library, so they need their own test before the number
    // test.
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (v.is_number()) return json_to_i32(v);
    return fallback;
}

// A number as a 32-bit float, held within the float range so that no conversion overflows.
float to_f32(const json& v) {
    if (v.is_boolean()) return v.get<bool>() ? 1.0f : 0.0f;
    if (!v.is_number()) return 0.0f;
    const double d = v.get<double>();
    if (std::isnan(d)) return 0.0f;
    // Converting a double outside the float range is undefined in C++, so the clamp has to come
    // before the cast: 1e300 becomes FLT_MAX.
    return static_cast<float>(std::clamp(d, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

float number(const json& v, float fallback) {
    // `to_f32` gives 0 for a value of another type, so the type is tested here first to let the
    // caller's fallback through.
    return v.is_number() || v.is_boolean() ? to_f32(v) : fallback;
}

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// A stage table read over its current values; false when the value is no list or an entry is no
// number (the entries before it stay stored).
bool read_stage_numbers(const json& container, const char* key, StageFloats& table) {
    // A short list overwrites just the front of the table: [0.5] changes entry 0 and leaves the
    // rest. Entries beyond the table's size are ignored without a type check. Unlike single
    // values, true and false are refused here.
    const json& v = at(container, key);
    if (v.is_null()) return true;
    if (!v.is_array()) return false;
    for (std::size_t i = 0; i < v.size() && i < table.size(); ++i) {
        if (!v[i].is_number()) return false;
        table[i] = to_f32(v[i]);
    }
    return true;
}

// A stage table of whole numbers read over zeros: missing entries become 0. Absent leaves it.
bool read_stage_ints_over_zeros(const json& container, const char* key, StageInts& table) {
    if (at(container, key).is_null()) return true;
    // The numbers go into a zeroed local table first. That supplies the zeros for a short list,
    // and it keeps `table` untouched when an entry turns out not to be a number.
    StageFloats read{};
    if (!read_stage_numbers(container, key, read)) return false;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const double d = read[i];
        // The range is compared as a double, which holds both 32-bit limits exactly; a float
        // cannot hold INT32_MAX. The cast is reached just by values inside the range and cuts the
        // fraction, so 2.9 becomes 2.
        table[i] = d <= INT32_MIN ? INT32_MIN : d >= INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(d);
    }
    return true;
}

// Replaces the set with the list's entries written as whole numbers, only when the value is a list.
void read_int_set_if_list(const json& v, NumberSet& set) {
    // Anything but a list leaves the set as it was, so built-in values survive a missing key,
    // while an empty list really empties the set.
    if (!v.is_array()) return;
    set.clear();
    for (const json& e : v)
        if (written_whole(e)) set.insert(json_to_i32(e));
}

// Empties the set, then fills it from a list as above.
void read_uint_set(const json& v, NumberSet& set) {
    // Clearing first is the difference from the function above: here a missing key means an empty
    // set, not the former one.
    set.clear();
    read_int_set_if_list(v, set);
}

// A plain set: every number of the list as a whole number.
void read_plain_set(const json& v, NumberSet& set) {
    // This adds to the set without emptying it, so callers that want a fresh set clear it
    // beforehand. It is also looser than the readers above: 2.7 goes in as 2 and true as 1.
    if (!v.is_array()) return;
    for (const json& e : v)
        if (e.is_number() || e.is_boolean()) set.insert(whole(e, 0));
}

// A missing, mistyped or unknown "when" means the entry holds at any time of day.
DayPart read_day_part(const json& entry) {
    const json& v = at(entry, "when");
    const std::string when = v.is_string() ? v.get<std::string>() : "any";
    if (when == "day") return day_only;
    if (when == "night") return night_only;
    return day_any;
}

// A colour of exactly three numbers, each cut to a whole number and held to 0..255.
void read_colour(const json& v, StageColour& colour) {
    if (!v.is_array() || v.size() != 3) return;
    // All three are checked before the first is written, so a bad list leaves the old colour whole
    // instead of mixing two. A good one such as [300, -5, 12] is stored as 255, 0, 12.
    if (!std::all_of(v.begin(), v.end(), [](const json& e) { return e.is_number(); })) return;
    for (std::size_t i = 0; i < 3; ++i) colour[i] = std::clamp(json_to_i32(v[i]), 0, 255);
}

// Lets callers loop over an optional list directly: whatever is no list runs the loop zero times.
// The empty array is static because a reference to it is returned.
const json& list_of(const json& v) {
    static const json empty = json::array();
    return v.is_array() ? v : empty;
}

// Parses without exceptions; none unless the text is a JSON object.
bool parse_object(std::string_view text, json& out) {
    // The flags turn off exceptions and comments: a syntax error gives a discarded value instead
    // of a throw, and a comment in the text counts as a syntax error.
    out = json::parse(text.begin(), text.end(), nullptr, false, false);
    return !out.is_discarded() && out.is_object();
}

// Carries a reference to the caller's error text through the section readers. `fail` stores the
// message and returns false, so a reader can report and leave in one statement. The referenced
// string must outlive it.
struct Fault {
    std::string& error;
    bool fail(const char* message) const {
        error = message;
        return false;
    }
};

bool apply_thresholds(const json& doc, std::vector<std::int32_t>& thresholds, Fault f) {
    const json& v = at(doc, "thresholds");
    if (v.is_null()) return true;
    // From here the old values are gone. Entries not written whole are skipped, not rounded, so
    // [10, 20.5, 30] yields two values and is refused by the count below; a value that is no list
    // yields none and is refused too.
    thresholds.clear();
    for (const json& e : list_of(v))
        if (written_whole(e)) thresholds.push_back(json_to_i32(e));
    if (thresholds.size() != 3 || !std::is_sorted(thresholds.begin(), thresholds.end()))
        return f.fail("stages.json: \"thresholds\" must be three rising whole numbers");
    return true;
}

bool apply_looks(const json& doc, std::map<std::uint32_t, StageLook>& looks, Fault f) {
    // The table is rebuilt from nothing, so a map that the file no longer lists loses its look.
    looks.clear();
    for (const json& e : list_of(at(doc, "looks"))) {
        if (!e.is_object() || !written_whole(at(e, "map")))
            return f.fail("stages.json: a look needs \"map\"");
        StageLook look;
        look.palette = clamp01(number(at(e, "palette"), 0.0f));
        look.rays = clamp01(number(at(e, "rays"), 0.0f));
        // When a map is listed twice, the later entry replaces the earlier one.
        looks[static_cast<std::uint32_t>(json_to_i32(at(e, "map")))] = look;
    }
    return true;
}

void apply_palette(const json& doc, StagePalette& p) {
    const json& v = at(doc, "palette");
    // Each value falls back to the one already held, so a file may set just some of them. No range
    // is applied to these four.
    p.bright = number(at(v, "bright"), p.bright);
    p.warm = number(at(v, "warm"), p.warm);
    p.saturation = number(at(v, "saturation"), p.saturation);
    p.lift = number(at(v, "lift"), p.lift);
}

bool apply_rays(const json& doc, StageRays& r, Fault f) {
    const json& v = at(doc, "rays");
    // The episode is settled before the fade because it bounds it. Twice the fade can't exceed the
    // episode, and as the episode is at least 4, that upper bound is at least 2 and can't undercut
    // the lower bound of 0.5. An episode of 1 with a fade of 10 ends as 4 and 2.
    r.episode = std::max(number(at(v, "episode"), r.episode), 4.0f);
    r.fade = std::min(std::max(number(at(v, "fade"), r.fade), 0.5f), r.episode / 2.0f);
    if (!read_stage_numbers(v, "chance", r.chance))
        return f.fail("stages.json: rays \"chance\" must be numbers");
    r.slant = number(at(v, "slant"), r.slant);
    r.spacing = std::max(number(at(v, "spacing"), r.spacing), 20.0f);
    const json& width = at(v, "width");
    // The two widths are taken as a pair or not at all. The maximum is lifted to the minimum when
    // it is smaller, so the range is never reversed: [8, 3] becomes 8 and 8.
    if (width.is_array() && width.size() == 2 && width[0].is_number() && width[1].is_number()) {
        r.width_min = std::max(to_f32(width[0]), 2.0f);
        r.width_max = std::max(to_f32(width[1]), r.width_min);
    }
    r.drift = number(at(v, "drift"), r.drift);
    r.strength = clamp01(number(at(v, "strength"), r.strength));
    read_colour(at(v, "colour"), r.colour);
    return true;
}

bool apply_heartland(const json& doc, StageHeartland& h, Fault f) {
    const json& v = at(doc, "heartland");
    if (!read_stage_ints_over_zeros(v, "one_in", h.one_in))
        return f.fail("stages.json: heartland \"one_in\" must be numbers");
    // Negative entries become 0, so the table holds no number below zero.
    for (std::int32_t& n : h.one_in) n = std::max(n, 0);
    h.areas.clear();
    for (const json& e : list_of(at(v, "areas"))) {
        const json& rect = at(e, "rect");
        // An entry that is no object already gives null for both members. The rectangle needs
        // exactly four numbers, as the four conversions below index it without further checks.
        if (!e.is_object() || at(e, "map").is_null() || !rect.is_array() || rect.size() != 4 ||
            !std::all_of(rect.begin(), rect.end(), [](const json& n) { return n.is_number(); }))
            return f.fail("stages.json: a heartland area needs \"map\" and \"rect\"");
        h.areas.push_back({static_cast<std::uint32_t>(whole(at(e, "map"), 0)), json_to_i32(rect[0]),
                           json_to_i32(rect[1]), json_to_i32(rect[2]), json_to_i32(rect[3])});
    }
    // `read_plain_set` adds to what is there, so the old shapes must be removed first.
    h.not_shapes.clear();
    read_plain_set(at(v, "not_shapes"), h.not_shapes);
    return true;
}

void apply_peace(const json& doc, StagePeace& p) {
    const json& v = at(doc, "peace");
    p.maps.clear();
    p.shapes.clear();
    p.steps.clear();
    read_plain_set(at(v, "maps"), p.maps);
    read_plain_set(at(v, "shapes"), p.shapes);
    for (const json& e : list_of(at(v, "steps"))) {
        const std::int32_t one_in = whole(at(e, "one_in"), 0);
        // A missing, zero or negative "one_in" is stored as 0, giving a single value for all of
        // these cases.
        p.steps.push_back({whole(at(e, "peace"), 0), one_in < 1 ? 0 : one_in});
    }
    // Sorting makes the stored order independent of the order in the file.
    std::sort(p.steps.begin(), p.steps.end());
}

bool apply_music(const json& doc, std::vector<MusicSwap>& swaps, Fault f) {
    swaps.clear();
    for (const json& e : list_of(at(doc, "music"))) {
        MusicSwap swap;
        read_plain_set(at(e, "maps"), swap.maps);
        swap.track = whole(at(e, "track"), 0);
        swap.to = whole(at(e, "to"), 0);
        // A swap without "from_stage" gets 3, the highest value allowed; written values are held
        // to 1..3.
        swap.from_stage = std::clamp(whole(at(e, "from_stage"), 3), 1, 3);
        // Missing numbers were read as 0, so this one test catches absent tracks as well as those
        // below 1.
        if (swap.maps.empty() || swap.track < 1 || swap.to < 1)
            return f.fail("stages.json: a music swap needs maps, track and to");
        swaps.push_back(std::move(swap));
    }
    return true;
}

bool apply_weather(const json& doc, StageWeather& w, Fault f) {
    const json& v = at(doc, "weather");
    w.maps.clear();
    // A listed map without a "weight" gets the full weight of 1, and a map listed twice keeps the
    // later weight.
    for (const json& e : list_of(at(v, "maps")))
        w.maps[static_cast<std::uint32_t>(whole(at(e, "map"), 0))] = clamp01(number(at(e, "weight"), 1.0f));
    // Both tables are read over their current values. The second is not read when the first one
    // fails.
    if (!read_stage_numbers(v, "clear", w.clear) || !read_stage_numbers(v, "skip_flash", w.skip_flash))
        return f.fail("stages.json: weather \"clear\" and \"skip_flash\" must be numbers");
    w.clear_mornings_from = whole(at(v, "clear_mornings_from"), w.clear_mornings_from);
    // Without a "thunder" list the former set stays, whereas the maps above are emptied in any
    // case.
    read_int_set_if_list(at(v, "thunder"), w.thunder);
    return true;
}

bool apply_lamps(const json& doc, StageLamps& l, Fault f) {
    const json& v = at(doc, "lamps");
    read_uint_set(at(v, "maps"), l.maps);
    if (!read_stage_numbers(v, "by_stage", l.by_stage))
        return f.fail("stages.json: lamps \"by_stage\" must be numbers");
    read_colour(at(v, "colour"), l.colour);
    // The shape table is built anew, while the "by_stage" table and the colour above keep their
    // current values when absent.
    l.shapes.clear();
    for (const json& e : list_of(at(v, "shapes"))) {
        LampShape lamp;
        lamp.radius = std::max(number(at(e, "radius"), 40.0f), 4.0f);
        lamp.strength = clamp01(number(at(e, "strength"), 0.5f));
        lamp.dz = whole(at(e, "dz"), 0);
        // One entry can describe several shapes, each getting its own copy of the lamp: shapes [5,
        // 6] with radius 2 give both a radius of 4 and the default strength of 0.5. A shape named
        // again later takes the later lamp.
        for (const json& s : list_of(at(e, "shapes")))
            if (written_whole(s)) l.shapes[static_cast<std::uint32_t>(json_to_i32(s))] = lamp;
    }
    return true;
}

bool apply_ambience(const json& doc, std::vector<AmbienceEntry>& list, Fault f) {
    list.clear();
    for (const json& e : list_of(at(doc, "ambience"))) {
        AmbienceEntry a;
        read_uint_set(at(e, "maps"), a.maps);
        for (const json& s : list_of(at(e, "sfx")))
            if (s.is_number() || s.is_boolean()) a.sfx.push_back(whole(s, 0));
        if (!read_stage_numbers(e, "chance", a.chance))
            return f.fail("stages.json: ambience \"chance\" must be numbers");
        // The lower bounds hold for the fallbacks too, so `every` is at least 10 and `volume` at
        // least 1 whatever the file says.
        a.every = std::max(whole(at(e, "every"), a.every), 10);
        a.volume = std::clamp(whole(at(e, "volume"), a.volume), 1, 255);
        a.when = read_day_part(e);
        const std::int32_t min_peace = whole(at(e, "min_peace"), 0);
        a.min_peace = min_peace < 1 ? 0 : min_peace;
        // The entry is built apart and moved into the list after its last check, so the list holds
        // complete entries even when a later one fails.
        if (a.maps.empty() || a.sfx.empty()) return f.fail("stages.json: an ambience needs maps and sfx");
        list.push_back(std::move(a));
    }
    return true;
}

void apply_hush(const json& doc, StageHush& h) {
    const json& v = at(doc, "hush");
    read_uint_set(at(v, "maps"), h.maps);
    // The clear is needed because `read_int_set_if_list` leaves the set alone when there is no
    // list.
    h.sfx.clear();
    read_int_set_if_list(at(v, "sfx"), h.sfx);
}

bool apply_market(const json& doc, StageMarket& m, Fault f) {
    const json& v = at(doc, "market");
    read_uint_set(at(v, "merchants"), m.merchants);
    if (!read_stage_ints_over_zeros(v, "rebate_pct", m.rebate_pct))
        return f.fail("stages.json: market \"rebate_pct\" must be numbers");
    // The 0..50 range is applied just when the file supplied a table, so values already held are
    // not altered by a file without one. An 80 becomes 50 and a -5 becomes 0.
    if (!at(v, "rebate_pct").is_null())
        for (std::int32_t& pct : m.rebate_pct) pct = std::clamp(pct, 0, 50);
    return true;
}

void apply_frontier(const json& doc, StageFrontier& fr) {
    const json& v = at(doc, "frontier");
    read_uint_set(at(v, "maps"), fr.maps);
    // The share may go up to 2, unlike the weights and strengths in this document, which stop at
    // 1.
    fr.share = std::clamp(number(at(v, "share"), fr.share), 0.0f, 2.0f);
    const std::int32_t cap = whole(at(v, "cap"), fr.cap);
    fr.cap = cap < 1 ? 0 : cap;
}

bool apply_life(const json& doc, std::vector<LifeEntry>& list, Fault f) {
    list.clear();
    for (const json& e : list_of(at(doc, "life"))) {
        LifeEntry entry;
        const json& id = at(e, "id");
        entry.id = id.is_string() ? id.get<std::string>() : "";
        entry.shape = whole(at(e, "shape"), 0);
        entry.activity = whole(at(e, "activity"), 0);
        entry.when = read_day_part(e);
        // Absent counts as 1, so the flag is on unless the file gives false or a number that cuts
        // to 0.
        entry.no_xp = whole(at(e, "no_xp"), 1) != 0;
        if (!read_stage_ints_over_zeros(e, "count", entry.count))
            return f.fail("stages.json: life \"count\" must be numbers");
        for (std::int32_t& n : entry.count) n = std::max(n, 0);
        for (const json& s : list_of(at(e, "spots"))) {
            if (!s.is_array() || s.size() != 4 ||
                !std::all_of(s.begin(), s.end(), [](const json& n) { return n.is_number(); }))
                return f.fail("stages.json: a life spot is [map, x, y, z]");
            const LifeSpot spot{json_to_i32(s[0]), json_to_i32(s[1]), json_to_i32(s[2]), json_to_i32(s[3])};
            entry.spots.push_back(spot);
            // The map set is derived from the spots as they are added, so the two can't disagree;
            // several spots on one map add it once.
            entry.maps.insert(spot.map);
        }
        // A missing shape was read as 0 and a missing or mistyped id as empty text, so both are
        // caught here together with an empty spot list.
        if (entry.id.empty() || entry.shape == 0 || entry.spots.empty())
            return f.fail("stages.json: a life entry needs id, shape and spots");
        list.push_back(std::move(entry));
    }
    return true;
}

bool apply_greetings(const json& doc, GreetingRules& g, Fault f) {
    // The sets are emptied up front because their reader just adds. The single numbers below keep
    // their current values when the file leaves them out.
    g.maps.clear();
    g.guard_shapes.clear();
    g.not_shapes.clear();
    read_plain_set(at(doc, "maps"), g.maps);
    read_plain_set(at(doc, "guard_shapes"), g.guard_shapes);
    read_plain_set(at(doc, "not_shapes"), g.not_shapes);
    g.people_shapes.clear();
    g.not_npcs.clear();
    read_plain_set(at(doc, "not_npcs"), g.not_npcs);
    read_plain_set(at(doc, "people_shapes"), g.people_shapes);
    g.range = whole(at(doc, "range"), g.range);
    // Held to at least 1, while the range and the two waits are stored as written.
    g.check = std::max(whole(at(doc, "check"), g.check), 1);
    g.wait = whole(at(doc, "wait"), g.wait);
    g.person_wait = whole(at(doc, "person_wait"), g.person_wait);
    if (!read_stage_numbers(doc, "chance", g.chance))
        return f.fail("greetings.json: \"chance\" must be numbers");
    g.lines.clear();
    for (const json& e : list_of(at(doc, "lines"))) {
        GreetingLine line;
        const json& key = at(e, "key");
        const json& text = at(e, "text");
        const json& who = at(e, "who");
        line.key = key.is_string() ? key.get<std::string>() : "";
        line.text = text.is_string() ? text.get<std::string>() : "";
        line.min_stage = std::clamp(whole(at(e, "min_stage"), 1), 1, 3);
        const std::string kind = who.is_string() ? who.get<std::string>() : "town";
        // Every other word, and a missing or mistyped "who", means a greeter of the town.
        line.who = kind == "guard" ? greeter_guard : kind == "any" ? greeter_anybody : greeter_town;
        // The text is required, but a line with an empty key is accepted.
        if (line.text.empty()) return f.fail("greetings.json: a line needs \"text\"");
        g.lines.push_back(std::move(line));
    }
    return true;
}

// Reads a data file whole; a file that cannot be read is an empty text.
bool read_text(const std::string& path, std::string& text, std::string& error) {
    std::vector<std::uint8_t> bytes;
    const FileRead read = read_file_capped(path, kMostFileBytes, bytes);
    // Too large a file is the one reading problem reported here. Others pass as empty text, which
    // lets `load` treat either file as optional.
    if (read == FileRead::too_large) {
        error = file_read_error(read, path);
        return false;
    }
    text.assign(bytes.begin(), bytes.end());
    return true;
}

}  // namespace

bool WorldStages::load(const std::string& folder, std::string& error) {
    std::string stages_text, greetings_text;
    if (!read_text(folder + "/stages.json", stages_text, error) ||
        !read_text(folder + "/greetings.json", greetings_text, error))
        return false;
    // One of the two files is enough; just when both come back empty is the folder refused, and
    // then the message names stages.json.
    if (stages_text.empty() && greetings_text.empty()) {
        error = folder + "/stages.json not found";
        return false;
    }
    return parse(stages_text, greetings_text, error);
}

// Sections are applied in a fixed order straight into the object's own fields, and the first
// failure ends the run. What was applied before it stays, and later sections keep their former
// values. An empty text skips its file, so those settings remain. The greetings are reached when
// the stages text was accepted or empty.
bool WorldStages::parse(std::string_view stages_text, std::string_view greetings_text, std::string& error) {
    const Fault f{error};
    if (!stages_text.empty()) {
        json doc;
        if (!parse_object(stages_text, doc)) return Fault{error}.fail("stages.json: not valid JSON");
        if (!apply_thresholds(doc, thresholds, f) || !apply_looks(doc, looks, f)) return false;
        apply_palette(doc, palette);
        if (!apply_rays(doc, rays, f) || !apply_heartland(doc, heartland, f)) return false;
        apply_peace(doc, peace);
        if (!apply_music(doc, music_swaps, f)) return false;
        // These two sets keep their current periods when the file has no list for them.
        read_int_set_if_list(at(doc, "night_periods"), night_periods);
        read_int_set_if_list(at(doc, "morning_periods"), morning_periods);
        if (!apply_weather(doc, weather, f) || !apply_lamps(doc, lamps, f) ||
            !apply_ambience(doc, ambience, f))
            return false;
        apply_hush(doc, hush);
        if (!apply_market(doc, market, f)) return false;
        apply_frontier(doc, frontier);
        if (!apply_life(doc, life, f)) return false;
    }
    if (!greetings_text.empty()) {
        json doc;
        if (!parse_object(greetings_text, doc)) return Fault{error}.fail("greetings.json: not valid JSON");
        if (!apply_greetings(doc, greeting, f)) return false;
    }
    return true;
}

}  // namespace vr
