// virtues.json: the tuning of the virtues and their story content (deeds, endings, epilogue).
#include <cstdio>
#include <vector>

#include <nlohmann/json.hpp>

#include "gamedata/file_read.h"
#include "gamedata/json_field.h"
#include "gamedata/json_number.h"
#include "growth/virtues.h"

namespace vr {

namespace {

using nlohmann::json;

// virtues.json holds a few dozen deeds and endings; a file far beyond that is not ours.
constexpr std::uint64_t max_file_bytes = 16u << 20;
// The error text in parse spells out this limit, so both must change together.
constexpr std::int32_t max_maximum = 1000;

// Starts the messages of parse and its readers; load names the full path instead.
const std::string prefix = "virtues.json: ";

// The member, or null when it is absent.
const json& member_of(const json& object, const char* key) {
    // Static, so the returned reference stays valid after the call. Callers can test the null's
    // type or loop over it, which runs zero times.
    static const json absent;
    const auto it = object.find(key);
    return it == object.end() ? absent : *it;
}

// A text field: absent or null keeps the text empty; any other type than a string is an error.
bool read_text(const json& object, const char* key, std::string& out, std::string& error) {
    // An absent or null member returns before `out` is touched, so it keeps what the caller put
    // there.
    const json& m = member_of(object, key);
    if (m.is_null()) return true;
    if (!m.is_string()) {
        error = prefix + "\"" + key + "\" must be text";
        return false;
    }
    out = m.get<std::string>();
    return true;
}

// A whole-number field (integer or fraction, cut toward zero and held within 32 bits): absent or null
// keeps the field; any other type is an error.
bool read_int(const json& object, const char* key, std::int32_t& out, std::string& error) {
    const json& m = member_of(object, key);
    if (m.is_null()) return true;
    if (!m.is_number()) {
        error = prefix + "\"" + key + "\" must be a number";
        return false;
    }
    out = json_to_i32(m);
    return true;
}

// A member that must be an object when present; absent or null gives an empty object.
bool read_object(const json& object, const char* key, const json*& out, std::string& error) {
    // Static because the caller keeps a pointer to it. Reading numbers from the empty object finds
    // nothing and so keeps the fields as they are.
    static const json empty = json::object();
    const json& m = member_of(object, key);
    if (m.is_null()) {
        out = &empty;
        return true;
    }
    if (!m.is_object()) {
        error = prefix + "\"" + key + "\" must be an object";
        return false;
    }
    out = &m;
    return true;
}

// Fills the deed in place and may leave it half filled on an error; parse then drops it. "say" and
// "mark" are optional: tick has its own wording for an empty say, and an empty mark means no story
// mark is required.
bool read_deed(const json& element, Deed& deed, std::string& error) {
    const std::string needs = prefix + "a deed needs \"id\", \"when\" and \"pay\"";
    if (!element.is_object()) {
        error = needs;
        return false;
    }
    if (!read_text(element, "id", deed.id, error) || !read_text(element, "say", deed.say, error) ||
        !read_text(element, "mark", deed.mark, error))
        return false;
    // An empty id counts as missing, since the payment key is made from it. A missing "pay"
    // arrives as null and fails the object test. An empty pay object passes and gives a deed that
    // tick never finds open.
    if (deed.id.empty() || !element.contains("when") || !member_of(element, "pay").is_object()) {
        error = needs;
        return false;
    }
    // A bad field in the condition becomes a message that names the deed; exceptions of other
    // types pass through.
    try {
        deed.when = CritCond::from_json(element.at("when"));
    } catch (const JsonFieldError& e) {
        error = prefix + "deed " + deed.id + ": bad \"when\": " + e.what();
        return false;
    }
    // The members come in the object's order, byte-wise ascending by name.
    for (const auto& [name, points] : element.at("pay").items()) {
        const std::int32_t virtue = Virtues::virtue_index(name);
        // Stricter than read_int: the library parses 2.0 as a fraction, so it is refused here even
        // though its value is whole.
        if (virtue < 0 || !points.is_number_integer()) {
            error = prefix + "deed " + deed.id + ": bad pay " + name;
            return false;
        }
        deed.pay.push_back({virtue, json_to_i32(points)});
    }
    return true;
}

// Numbers that are absent keep the values VirtueEnding starts with. A member of the wrong type
// ends the reading with an error, except inside "text".
bool read_ending(const json& element, VirtueEnding& ending, std::string& error) {
    if (!element.is_object()) {
        error = prefix + "an ending must be an object";
        return false;
    }
    if (!read_text(element, "id", ending.id, error) || !read_text(element, "title", ending.title, error) ||
        !read_int(element, "min_total", ending.min_total, error) ||
        !read_int(element, "min_infamy", ending.min_infamy, error) ||
        !read_int(element, "max_infamy", ending.max_infamy, error))
        return false;
    const json& bad = member_of(element, "mostly_bad");
    if (!bad.is_null() && !bad.is_boolean()) {
        error = prefix + "\"mostly_bad\" must be true or false";
        return false;
    }
    // Absent and null both come out as false.
    ending.mostly_bad = bad.is_boolean() && bad.get<bool>();
    // Items that are not strings are skipped without an error. A missing "text" gives no lines,
    // and a plain string instead of a list gives one, because the library loops over a single
    // value as if it were one element.
    for (const json& line : member_of(element, "text"))
        if (line.is_string()) ending.text.push_back(line.get<std::string>());
    return true;
}

// Both members may be absent; Virtues::epilogue leaves out entries with an empty text.
bool read_entry(const json& element, EpilogueEntry& entry, std::string& error) {
    if (!element.is_object()) {
        error = prefix + "an epilogue entry must be an object";
        return false;
    }
    return read_text(element, "key", entry.key, error) && read_text(element, "text", entry.text, error);
}

}  // namespace

// Gets the bytes and leaves their meaning to parse. A missing file has its own message, apart from
// the other read failures.
bool Virtues::load(const std::string& folder, std::string& error) {
    const std::string path = folder + "/virtues.json";
    std::vector<std::uint8_t> bytes;
    const FileRead read = read_file_capped(path, max_file_bytes, bytes);
    if (read == FileRead::missing) {
        error = path + " not found";
        return false;
    }
    if (read != FileRead::ok) {
        error = file_read_error(read, path);
        return false;
    }
    // The view points into `bytes`, which lives until parse has returned.
    return parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

// Replaces the three lists (deeds, endings, epilogue) and overwrites the numbers that the text
// gives; numbers it leaves out keep their present values.
bool Virtues::parse(std::string_view text, std::string& error) {
    // The two false flags turn off exceptions and comments: bad text yields a discarded value,
    // tested next, and a comment in the file counts as bad text.
    const json doc = json::parse(text.begin(), text.end(), nullptr, false, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = prefix + "not valid JSON";
        return false;
    }

    const json& max = member_of(doc, "max");
    if (!max.is_null()) {
        const bool whole = max.is_number_integer();
        // A value that is not whole, 12.0 included, never reaches the conversion.
        const std::int32_t m = whole ? json_to_i32(max) : 0;
        if (!whole || m < 1 || m > max_maximum) {
            error = prefix + "\"max\" must be a whole number 1..1000";
            return false;
        }
        maximum = m;
    }
    // Done after the new maximum is set and even when "max" is absent, so no held value exceeds
    // it: 80 under a maximum of 50 becomes 50.
    for (std::int32_t& v : values) v = std::min(v, maximum);

    // Emptied first so that a second load replaces the deeds instead of adding to them.
    deeds.clear();
    for (const json& element : member_of(doc, "deeds")) {
        Deed deed;
        if (!read_deed(element, deed, error)) return false;
        deeds.push_back(std::move(deed));
    }

    const json& valor = member_of(doc, "valor");
    if (valor.is_object()) {
        // The chain below depends on its order: both pointers are set by read_object before
        // read_int follows them, and the first failure stops the rest.
        const json* beyond = nullptr;
        const json* invasion = nullptr;
        if (!read_object(valor, "beyond_level", beyond, error) || !read_object(valor, "invasion", invasion, error) ||
            !read_int(*beyond, "levels", beyond_levels, error) || !read_int(*beyond, "points", beyond_points, error) ||
            !read_int(*beyond, "times", beyond_times, error) || !read_int(*invasion, "kills", invasion_kills, error) ||
            !read_int(*invasion, "points", invasion_points, error))
            return false;
    }

    endings.clear();
    for (const json& element : member_of(doc, "endings")) {
        VirtueEnding ending;
        if (!read_ending(element, ending, error)) return false;
        endings.push_back(std::move(ending));
    }

    // If "vice" is absent or not an object, its points and limits stay as they were.
    const json& vice = member_of(doc, "vice");
    if (vice.is_object() &&
        (!read_int(vice, "murder", murder_points, error) || !read_int(vice, "murder_times", murder_times, error) ||
         !read_int(vice, "theft", theft_points, error) || !read_int(vice, "theft_times", theft_times, error) ||
         !read_int(vice, "broken_promise", broken_promise_points, error)))
        return false;

    epilogue_entries.clear();
    for (const json& element : member_of(doc, "epilogue")) {
        EpilogueEntry entry;
        if (!read_entry(element, entry, error)) return false;
        epilogue_entries.push_back(std::move(entry));
    }
    return true;
}

}  // namespace vr
