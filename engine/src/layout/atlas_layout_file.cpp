// Reading and writing the group part of a layout. The file is edited by hand, so the reader keeps
// keys it does not model and reports the first problem it meets in one line.
#include "layout/atlas_layout_file.h"

#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "gamedata/file_read.h"
#include "gamedata/file_write.h"
#include "gamedata/json_field.h"
#include "gamedata/json_number.h"
#include "gamedata/json_text.h"
#include "layout/json_text.h"

namespace vr {

namespace {

using json = OrderedJson;

// A hand-edited layout of 256 maps is a few hundred kilobytes; anything this large is not one.
constexpr std::uint64_t max_layout_bytes = std::uint64_t{64} << 20;
constexpr std::uint32_t last_map = 255;

// Must name each key that read_group() and write_group() handle themselves. One left out would
// also be kept among the extras and then be written twice.
const char* const modelled_keys[] = {"name", "label", "maps", "offset", "layer", "source", "derived"};

bool is_modelled(const std::string& key) {
    for (const char* k : modelled_keys)
        if (key == k) return true;
    return false;
}

std::string group_says(const std::string& name, const std::string& what) {
    return "group \"" + name + "\"" + what;
}

// One group object; false with the message of its first problem, checked in the table's order.
bool read_group(const json& g, std::set<std::uint32_t>& taken, MapGroup& group, std::string& error) {
    // The comma form stores the message and then returns false, as in the other checks here.
    if (!g.is_object()) return error = "a group is not an object", false;
    if (!json_read_text(g, "name", group.name)) return error = "a group's \"name\" must be a string", false;
    // The name is the default label, set before the loop so that a "label" in the file can replace
    // it.
    group.label = group.name;
    std::string source;
    for (auto [key, out] : {std::pair{"label", &group.label}, {"derived", &group.derived}, {"source", &source}})
        if (!json_read_text(g, key, *out))
            return error = group_says(group.name, std::string(": \"") + key + "\" must be a string"), false;
    // Only the exact text "data" counts; a group with another source or none is written back as
    // "manual".
    group.from_data = source == "data";

    const json* maps = json_find(g, "maps");
    if (!maps || !maps->is_array() || maps->empty()) return error = group_says(group.name, " has no maps"), false;
    for (const json& m : *maps) {
        // The unsigned test turns away negative numbers, fractions and text. The range is checked
        // at 64 bits before narrowing, so 4294967296 is refused rather than wrapping to map 0.
        if (!m.is_number_unsigned() || m.get<std::uint64_t>() > last_map)
            return error = group_says(group.name, ": bad map number"), false;
        const std::uint32_t map = json_as_u32(m);
        // `taken` spans all groups of the file, so a map listed twice within one group is refused
        // with the same message.
        if (!taken.insert(map).second) return error = "map " + std::to_string(map) + " is in two groups", false;
        group.maps.push_back(map);
    }

    if (const json* offset = json_find(g, "offset")) {
        // `ok` stops the loop at the first bad element and keeps it from running on something that
        // is not an array of two or three, so the reads below are within bounds.
        bool ok = offset->is_array() && (offset->size() == 2 || offset->size() == 3);
        for (std::size_t i = 0; ok && i < offset->size(); ++i) ok = json_is_i32((*offset)[i]);
        if (!ok) return error = group_says(group.name, ": offset must be [dx, dy] or [dx, dy, dz]"), false;
        group.dx = json_as_i32((*offset)[0]);
        group.dy = json_as_i32((*offset)[1]);
        if (offset->size() == 3) group.dz = json_as_i32((*offset)[2]);
    }
    if (!json_read_i32(g, "layer", group.layer))
        return error = group_says(group.name, ": layer must be an integer"), false;

    // Gathered into a key-ordered object, so that the extras are written back in key order.
    nlohmann::json extra = nlohmann::json::object();
    // The two JSON types differ in how they order keys, so each value crosses over as text. The
    // last argument makes a failed parse give a discarded value instead of an exception.
    for (const auto& [key, value] : g.items())
        if (!is_modelled(key)) extra[key] = nlohmann::json::parse(json_one_line(value), nullptr, false);
    if (!extra.empty()) group.extra = json_one_line(extra);
    return true;
}

// The map pairs of the walkable seams; seams without a pair of maps are not this reader's concern.
bool read_walk_seams(const json& root, AtlasLayout& layout, std::string& error) {
    // Seams are optional: a layout without the array is valid and just has no walkable pairs.
    const json* seams = json_find(root, "seams");
    if (!seams || !seams->is_array()) return true;
    for (const json& s : *seams) {
        const json* maps = s.is_object() ? json_find(s, "maps") : nullptr;
        if (!maps || !maps->is_array() || maps->size() != 2) continue;
        // A seam that gives no mode counts as walkable, and so does one with a mode other than
        // "teleport".
        std::string mode = "walk";
        if (!json_read_text(s, "mode", mode)) return error = "a seam's \"mode\" must be a string", false;
        if (!json_is_u32((*maps)[0]) || !json_is_u32((*maps)[1]))
            return error = "a seam needs \"maps\": [a, b]", false;
        if (mode != "teleport")
            layout.walk_seams.emplace_back(json_as_u32((*maps)[0]), json_as_u32((*maps)[1]));
    }
    return true;
}

// Fills the layout as it goes and may leave it half filled on failure, so it must be given a
// scratch object, as read_atlas_layout() does.
bool read_groups(const std::string& text, AtlasLayout& layout, std::string& error) {
    bool too_deep = false;
    const json root = parse_json_with_comments(text, &too_deep);
    // Tested before the general check so that deep nesting gets its own message rather than "not a
    // JSON object".
    if (too_deep)
        return error = "values nest deeper than " + std::to_string(json_nesting_limit) + " levels", false;
    if (root.is_discarded() || !root.is_object()) return error = "not a JSON object", false;
    const json* groups = json_find(root, "groups");
    if (!groups || !groups->is_array()) return error = "no \"groups\" array", false;
    if (!json_read_text(root, "comment", layout.comment))
        return error = "\"comment\" must be a string", false;
    std::set<std::uint32_t> taken;
    for (const json& g : *groups) {
        MapGroup group;
        if (!read_group(g, taken, group, error)) return false;
        layout.groups.push_back(std::move(group));
    }
    return read_walk_seams(root, layout, error);
}

void write_group(std::string& out, const MapGroup& g) {
    out += "    {\"name\": " + json_text(g.name);
    out += ", \"label\": " + json_text(g.label);
    out += ", \"maps\": [";
    for (std::size_t i = 0; i < g.maps.size(); ++i) out += (i ? "," : "") + std::to_string(g.maps[i]);
    out += "], \"offset\": [" + std::to_string(g.dx) + ", " + std::to_string(g.dy);
    // A dz of 0 is left out: dx 3, dy -4 and dz 0 give [3, -4]. A layer of 0 is left out in the
    // same way.
    if (g.dz != 0) out += ", " + std::to_string(g.dz);
    out += "]";
    if (g.layer != 0) out += ", \"layer\": " + std::to_string(g.layer);
    if (!g.extra.empty()) {
        // The extras are held as the text of one JSON object, so they are parsed again and added
        // key by key; text that does not parse to an object adds nothing.
        const nlohmann::json extra = nlohmann::json::parse(g.extra, nullptr, false);
        if (extra.is_object())
            for (const auto& [key, value] : extra.items())
                out += ", " + json_text(key) + ": " + json_one_line(value);
    }
    out += ",\n     \"source\": ";
    out += g.from_data ? "\"data\"" : "\"manual\"";
    out += ", \"derived\": " + json_text(g.derived) + "}";
}

}  // namespace

bool read_atlas_layout(AtlasLayout& layout, const std::string& text, std::string& error) {
    // Everything is read into a local object first, so a failure at any point leaves the caller's
    // layout as it was.
    AtlasLayout read;
    try {
        if (!read_groups(text, read, error)) return false;
    } catch (const std::exception& e) {  // only allocation can still fail; the target stays intact
        return error = std::string("cannot read the layout: ") + e.what(), false;
    }
    layout.groups = std::move(read.groups);
    layout.comment = std::move(read.comment);
    layout.walk_seams = std::move(read.walk_seams);
    return true;
}

// Writes the comment and the groups; walk_seams is not part of the text.
std::string write_atlas_layout(const AtlasLayout& layout) {
    std::string out = "{\n  \"comment\": " + json_text(layout.comment) + ",\n  \"groups\": [\n";
    for (std::size_t i = 0; i < layout.groups.size(); ++i) {
        write_group(out, layout.groups[i]);
        // JSON allows no comma after the last element, so the last group gets only a line break.
        out += i + 1 < layout.groups.size() ? ",\n" : "\n";
    }
    out += "  ]\n}\n";
    return out;
}

// The size cap has its own message; the other read failures are all reported as a file that cannot
// be opened.
bool read_layout_text(const std::string& path, std::string& text, std::string& error) {
    std::vector<std::uint8_t> bytes;
    const FileRead read = read_file_capped(path, max_layout_bytes, bytes);
    if (read == FileRead::too_large) return error = file_read_error(read, path), false;
    if (read != FileRead::ok) return error = "cannot open " + path, false;
    text.assign(bytes.begin(), bytes.end());
    return true;
}

bool load_atlas_layout(AtlasLayout& layout, const std::string& path, std::string& error) {
    std::string text;
    // Parsing starts only when the file was read, so `error` holds the message of the step that
    // failed.
    return read_layout_text(path, text, error) && read_atlas_layout(layout, text, error);
}

bool save_atlas_layout(const AtlasLayout& layout, const std::string& path, std::string* error) {
    // The write below gets a view of these bytes, not a copy, so the text must stay alive in a
    // local until it returns.
    const std::string text = write_atlas_layout(layout);
    return write_file_replacing(
        path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, error);
}

}  // namespace vr
