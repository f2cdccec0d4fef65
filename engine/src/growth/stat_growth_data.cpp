// Reading stat_growth.json and quest_stats.json. A member of the wrong JSON type reads as absent; a
// file that is refused leaves the feature without any of its records.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "gamedata/json_field.h"
#include "gamedata/json_number.h"
#include "growth/stat_growth.h"

namespace vr {

using json = nlohmann::json;

namespace {

// Turns the two JSON texts into the records and settings of StatGrowth. A text whose root is no
// object is turned down before anything changes; after that the old lists are cleared and
// refilled, and a bad record empties them again and returns false with the reason. Lookups can be
// chained without checks, because a missing key gives a shared null value that outlives the call.
// Item qualities are handed out once both item lists are read, from each record's place in the
// joined list.
const json& member(const json& object, const char* key) {
    static const json absent;
    if (!object.is_object()) return absent;
    const auto it = object.find(key);
    return it == object.end() ? absent : *it;
}

// An empty string in the data is returned as it is; the fallback stands in for a missing key or
// another type.
std::string text_or(const json& object, const char* key, const std::string& fallback) {
    const json& v = member(object, key);
    return v.is_string() ? v.get<std::string>() : fallback;
}

// One text gives a list of itself; a list gives its texts; anything else nothing.
std::vector<std::string> read_text_list(const json& value) {
    std::vector<std::string> out;
    if (value.is_string()) out.push_back(value.get<std::string>());
    // Entries that are not strings are skipped, so a list of "a", 3 and "b" gives two texts.
    if (value.is_array())
        for (const json& e : value)
            if (e.is_string()) out.push_back(e.get<std::string>());
    return out;
}

// The false turns exceptions off, so malformed text comes back as a discarded value that callers
// must test for. The true allows comments in the text.
json parse_root(const std::string& text) {
    return json::parse(text, nullptr, false, true);
}

// Reads an entry without judging it: an empty id, an unknown stat or a zero map is passed on for
// parse_stat_growth to refuse. A missing stat means intelligence for a tome and strength for an
// elixir, but a misspelt one gives -1.
GrowthItem parse_item(const json& e, bool tome) {
    GrowthItem item;
    item.kind = tome ? "tome" : "elixir";
    item.id = text_or(e, "id", "");
    item.name = text_or(e, "name", item.id);
    item.stat = parse_stat(text_or(e, "stat", tome ? "int" : "str"));
    item.gain = json_int(e, "gain", tome ? 2 : 1);
    item.map = json_int(e, "map", 0);
    item.x = json_int(e, "x", 0);
    item.y = json_int(e, "y", 0);
    item.z = json_int(e, "z", 0);
    item.frame = static_cast<std::uint16_t>(json_int(e, "frame", 0));
    // The shape follows from the list the entry stood in, and item_record_for later compares it
    // with the world item's.
    item.shape = tome ? StatGrowth::tome_shape : StatGrowth::elixir_shape;
    item.text = read_text_list(member(e, "text"));
    return item;
}

}  // namespace

bool StatGrowth::parse_stat_growth(const std::string& text, std::string& error) {
    const json root = parse_root(text);
    if (root.is_discarded() || !root.is_object()) {
        error = "not valid JSON";
        return false;
    }
    trainers.clear();
    items.clear();
    ordeals.clear();
    words.clear();
    // Empties all four lists, so that no half-read set of records stays behind. The reason arrives
    // as a finished string, so clearing the item it quotes does no harm.
    auto refuse = [&](std::string why) {
        trainers.clear();
        items.clear();
        ordeals.clear();
        words.clear();
        error = std::move(why);
        return false;
    };

    if (const json& training = member(root, "training"); training.is_object()) {
        // The current value is passed as the fallback, here and for the prices and min_int, so a
        // setting the text omits keeps the value it has.
        cap = json_int(training, "cap", cap);
        if (const json& p = member(training, "price"); p.is_object()) {
            // The lower limits hold the price terms in range: base and round to at least 1, growth
            // to at least 0. A round of 0 in the data becomes 1.
            base = std::max(json_int(p, "base", base), 1);
            from_stat = json_int(p, "from_stat", from_stat);
            growth_permille = std::max(json_int(p, "growth_permille", growth_permille), 0);
            round = std::max(json_int(p, "round", round), 1);
        }
        if (const json& list = member(training, "trainers"); list.is_array()) {
            for (const json& e : list) {
                Trainer t;
                t.npc = json_int(e, "npc", 0);
                if (const json& stats = member(e, "stats"); stats.is_array())
                    for (const json& s : stats)
                        if (s.is_string() && parse_stat(s.get<std::string>()) >= 0)
                            t.stats.push_back(parse_stat(s.get<std::string>()));
                if (const json& lines = member(e, "lines"); lines.is_object())
                    for (const auto& [key, value] : lines.items()) t.lines[key] = read_text_list(value);
                // A trainer whose stat names were all unknown also ends here, since its list
                // stayed empty.
                if (t.npc == 0 || t.stats.empty()) return refuse("a trainer needs npc and stats");
                trainers.push_back(std::move(t));
            }
        }
    }
    const json& tomes = member(root, "tomes");
    if (tomes.is_object()) min_int = json_int(tomes, "min_int", min_int);
    if (const json& w = member(root, "words"); w.is_object())
        for (const auto& [key, value] : w.items()) words[key] = read_text_list(value);
    // Tomes go in before elixirs, and this order decides the qualities: after three tomes the
    // first elixir has index 3 and quality 23043. Inserting an entry therefore shifts the marks of
    // the records behind it.
    if (const json& list = member(tomes, "items"); list.is_array())
        for (const json& e : list) items.push_back(parse_item(e, true));
    if (const json& list = member(member(root, "elixirs"), "items"); list.is_array())
        for (const json& e : list) items.push_back(parse_item(e, false));
    for (std::size_t i = 0; i < items.size(); ++i) {
        GrowthItem& item = items[i];
        if (item.id.empty() || item.stat < 0 || item.map == 0)
            return refuse("item " + item.id + ": needs id, stat and map");
        // With 256 records at most, the qualities run from 23040 to 23295.
        if (i >= max_items) return refuse("too many items");
        item.quality = static_cast<std::uint16_t>(item_quality_base + i);
    }
    if (const json& list = member(root, "ordeals"); list.is_array()) {
        for (const json& e : list) {
            Ordeal o;
            o.id = text_or(e, "id", "");
            o.name = text_or(e, "name", o.id);
            o.stat = parse_stat(text_or(e, "stat", "str"));
            o.gain = json_int(e, "gain", 2);
            o.map = json_int(e, "map", 0);
            o.line = text_or(e, "line", "");
            const json& box = member(e, "box");
            // The size must be tested before the loop below reads six elements.
            if (o.id.empty() || o.stat < 0 || o.map == 0 || !box.is_array() || box.size() != 6)
                return refuse("ordeal " + o.id + ": needs id, stat, map and box");
            // The corners are not sorted: the first three numbers have to be the lower ones, or
            // the test in ordeal_step can never match.
            for (std::size_t k = 0; k < 6; ++k) o.box[k] = json_to_i32(box[k]);
            ordeals.push_back(std::move(o));
        }
    }
    return true;
}

bool StatGrowth::parse_quest_stats(const std::string& text, std::string& error) {
    const json root = parse_root(text);
    if (root.is_discarded() || !root.is_object()) {
        error = "not valid JSON";
        return false;
    }
    quest_steps.clear();
    main_stats.clear();
    if (const json& list = member(root, "steps"); list.is_array()) {
        for (const json& e : list) {
            QuestStatStep step;
            step.step = text_or(e, "step", "");
            step.companions = json_int(e, "companions", 1);
            step.avatar = json_int(e, "avatar", 0);
            // Here an unknown stat is no reason to refuse: max lifts the -1 to 0, which is
            // strength.
            step.avatar_stat = std::max(parse_stat(text_or(e, "avatar_stat", "str")), 0);
            if (step.step.empty()) {
                quest_steps.clear();
                error = "a step needs an id";
                return false;
            }
            quest_steps.push_back(std::move(step));
        }
    }
    // A name with an unknown stat is left out, so main_stat falls back to the companion's class
    // and stats.
    if (const json& mains = member(root, "main_stat"); mains.is_object())
        for (const auto& [name, value] : mains.items())
            if (value.is_string() && parse_stat(value.get<std::string>()) >= 0)
                main_stats[name] = parse_stat(value.get<std::string>());
    return true;
}

}  // namespace vr
