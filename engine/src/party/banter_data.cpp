// Reading the companions' banter: the pairs with their exchanges from banter.json and the places
// that start them from banter_points.json.
#include <cstdio>

#include <nlohmann/json.hpp>

#include "gamedata/file_read.h"
#include "gamedata/json_field.h"
#include "gamedata/json_number.h"
#include "gamedata/log_line.h"
#include "party/banter.h"

namespace vr {

namespace {

using nlohmann::json;

// Banter files are a few hundred lines; anything near this is not one.
constexpr std::uint64_t max_banter_file = 16u << 20;

// The elements of an array; the JSON library's type error for anything else.
const json::array_t& array_items(const json& value, const char* key) {
    if (!value.is_array()) throw_wrong_json_type(key, "a list", value);
    // The reference points into the given value, so the parsed document must outlive its use.
    return value.get_ref<const json::array_t&>();
}

// One string, or the string elements of an array; anything else gives none.
std::vector<std::string> string_list(const json& value) {
    // Elements that are not strings are dropped without an error: ["a", 5, "b"] gives two entries.
    std::vector<std::string> out;
    if (value.is_string()) {
        out.push_back(value.get<std::string>());
    } else if (value.is_array()) {
        for (const json& element : value)
            if (element.is_string()) out.push_back(element.get<std::string>());
    }
    return out;
}

// Faults in the content return false with a message, while a value of the wrong type throws; parse
// catches that and turns it into the same kind of failure.
bool read_pair(const json& value, BanterPair& pair, std::string& error) {
    const json* ids = json_member(value, "pair");
    const std::vector<std::string> names = ids ? string_list(*ids) : std::vector<std::string>{};
    // Counted after the drop of non-strings, so ["a", 7] fails as well. Whether the ids name real
    // companions is not checked here; try_start skips pairs with an unknown one.
    if (names.size() != 2) {
        error = "a pair needs two companion ids";
        return false;
    }
    pair.first = names[0];
    pair.second = names[1];
    pair.mood = json_text_or(value, "mood", "");
    // The list may be missing, which leaves a pair that has only its repeat exchange.
    if (const json* list = json_member(value, "exchanges")) {
        for (const json& element : array_items(*list, "exchanges")) {
            BanterExchange exchange;
            if (!Banter::parse_exchange(element, exchange, error)) return false;
            pair.exchanges.push_back(std::move(exchange));
        }
    }
    if (const json* repeat = json_member(value, "repeat")) {
        if (!Banter::parse_exchange(*repeat, pair.repeat, error)) return false;
        // parse_exchange does not set this flag, so it is set here; run_exchange relies on it to
        // keep the repeat out of the heard set.
        pair.repeat.repeatable = true;
    }
    return true;
}

bool read_point(const json& value, BanterPoint& point, std::string& error) {
    point.id = json_text_or(value, "id", "");
    point.place = json_text_or(value, "place", "");
    point.map = json_i32_or(value, "map", 0);
    point.x = json_i32_or(value, "x", 0);
    point.y = json_i32_or(value, "y", 0);
    point.z = json_i32_or(value, "z", 0);
    point.r = json_i32_or(value, "r", 192);
    // A missing map reads as 0, so 0 counts as not given. The message must keep its beginning "a
    // point": load looks for it to name the right file.
    if (point.id.empty() || point.map == 0) {
        error = "a point needs an id and a map";
        return false;
    }
    return true;
}

}  // namespace

// Appends to `out`, so the caller passes a fresh exchange. The id is read first because the later
// messages begin with it.
bool Banter::parse_exchange(const json& value, BanterExchange& out, std::string& error) {
    if (!value.is_object()) {
        error = "an exchange is not an object";
        return false;
    }
    out.id = json_text_or(value, "id", "");
    if (out.id.empty()) {
        error = "an exchange has no id";
        return false;
    }
    // A "when" that is not an object is passed over and leaves the exchange without conditions.
    if (const json* when = json_member(value, "when"); when && when->is_object()) {
        if (const json* list = json_member(*when, "step_done")) out.step_done = string_list(*list);
        if (const json* list = json_member(*when, "step_not_done")) out.step_not_done = string_list(*list);
    }
    if (const json* lines = json_member(value, "lines")) {
        for (const json& entry : array_items(*lines, "lines")) {
            const json* line = &entry;
            // The single key is the speaker and its value the text, as in {"mira": "Hello"}. The
            // object test comes first because the size and the first member only mean this for an
            // object.
            if (!line->is_object() || line->size() != 1 || !line->begin().value().is_string()) {
                error = out.id + ": each line is {\"<companion id>\": \"<text>\"}";
                return false;
            }
            out.lines.push_back({line->begin().key(), line->begin().value().get<std::string>()});
        }
    }
    // An exchange always has a line, since an empty list is how try_start recognises a pair
    // without a repeat.
    if (out.lines.empty()) {
        error = out.id + ": no lines";
        return false;
    }
    return true;
}

// Builds both lists aside and moves them in only at the end, so each failure on the way leaves the
// old pairs and points in use.
bool Banter::parse(const std::string& banter_text, const std::string& points_text, std::string& error) {
    std::vector<BanterPair> new_pairs;
    std::vector<BanterPoint> new_points;
    try {
        const json banter = json::parse(banter_text);
        const json places = json::parse(points_text);
        // A missing "pairs" or "points" key is no error but gives an empty list, and with either
        // list empty tick does nothing.
        if (const json* list = json_member(banter, "pairs")) {
            for (const json& element : array_items(*list, "pairs")) {
                BanterPair pair;
                if (!read_pair(element, pair, error)) return false;
                new_pairs.push_back(std::move(pair));
            }
        }
        if (const json* list = json_member(places, "points")) {
            for (const json& element : array_items(*list, "points")) {
                BanterPoint point;
                if (!read_point(element, point, error)) return false;
                new_points.push_back(std::move(point));
            }
        }
    } catch (const std::exception& e) {  // a syntax error, or a key of the wrong type named
        error = e.what();
        return false;
    }
    pairs = std::move(new_pairs);
    points = std::move(new_points);
    return true;
}

// Both files are read before either is parsed, so a missing second file also leaves the data as it
// was.
bool Banter::load(const std::string& folder, std::string& error) {
    std::string texts[2];
    const char* const names[2] = {"banter.json", "banter_points.json"};
    for (int i = 0; i < 2; ++i) {
        const std::string path = folder + "/" + names[i];
        std::vector<std::uint8_t> bytes;
        // A file above the size cap gives the same message as one that cannot be opened.
        if (read_file_capped(path, max_banter_file, bytes) != FileRead::ok) {
            error = "cannot open " + path;
            return false;
        }
        texts[i].assign(bytes.begin(), bytes.end());
    }
    if (!parse(texts[0], texts[1], error)) {
        // The file the fault lies in, by its path: the one that is not JSON, else the points' file for a
        // point's fault and the pairs' file for any other.
        const bool in_points =
            json::accept(texts[0]) && (!json::accept(texts[1]) || error.starts_with("a point"));
        // When neither text is JSON, banter.json is named, the one parse reads first.
        error = folder + "/" + names[in_points ? 1 : 0] + ": " + error;
        return false;
    }
    log_line("banter: %zu pairs, %zu points", pairs.size(), points.size());
    return true;
}

}  // namespace vr
