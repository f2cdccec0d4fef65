// The world layout file as the editor reads and writes it. The file is shared with the hand editor
// and the layout tools, so every member the document does not model is carried through unchanged.
#include "editor/layout_document.h"

#include <nlohmann/json.hpp>

#include "gamedata/json_field.h"
#include "gamedata/json_number.h"
#include "gamedata/json_text.h"
#include "layout/atlas_layout_file.h"
#include "layout/json_text.h"

namespace vr {

namespace {

using json = OrderedJson;

// Members that write() puts out itself or that belong to the atlas layout text. They stay out of
// other_keys, since otherwise a save would list them twice.
constexpr const char* modelled_keys[] = {"areas", "groups", "format", "comment", "version", "revision"};
constexpr std::size_t max_id_length = 32;

bool is_modelled(const std::string& key) {
    for (const char* k : modelled_keys)
        if (key == k) return true;
    return false;
}

// The id is the only member an entry must have. A wrong type for the name or layer fails the
// entry, and the message names the area.
bool read_entry(const json& e, AreaEntry& entry, std::string& error) {
    const json* id = e.is_object() ? json_find(e, "id") : nullptr;
    if (!id || !id->is_string()) return error = "an area entry has no id", false;
    entry.id = id->get<std::string>();
    // Set before the name is read, so that the id stands in for a missing name.
    entry.name = entry.id;
    const std::string where = "area " + json_text(entry.id) + ": ";
    if (!json_read_text(e, "name", entry.name)) return error = where + "\"name\" must be a string", false;
    if (!json_read_i32(e, "layer", entry.layer))
        return error = where + "\"layer\" must be a 32-bit integer", false;
    // Offsets are read leniently, unlike the layer: [5, "x", 7] sets x to 5 and z to 7 and leaves
    // y at its default. Elements after the third are ignored.
    if (const json* offset = json_find(e, "offset"); offset && offset->is_array()) {
        std::int32_t* parts[] = {&entry.offset.x, &entry.offset.y, &entry.offset.z};
        for (std::size_t i = 0; i < 3 && i < offset->size(); ++i)
            if (json_is_i32((*offset)[i])) *parts[i] = json_as_i32((*offset)[i]);
    }
    return true;
}

// The text is parsed twice, once by the atlas reader for the groups and once here for the rest. On
// failure `read` may be half filled, so the caller passes a scratch object.
bool read_members(const std::string& text, LayoutDocumentFile& read, std::string& error) {
    if (!read_atlas_layout(read.layout, text, error)) return false;
    const json root = parse_json_with_comments(text);
    if (!json_read_i32(root, "revision", read.revision))
        return error = "\"revision\" must be a 32-bit integer", false;
    if (const json* areas = json_find(root, "areas")) {
        if (!areas->is_array()) return error = "\"areas\" is not an array", false;
        for (const json& e : *areas) {
            AreaEntry entry;
            if (!read_entry(e, entry, error)) return false;
            read.area_entries.push_back(std::move(entry));
        }
    }
    // Gathered into a key-ordered object: the compact text then lists its members by key.
    nlohmann::json others = nlohmann::json::object();
    // The ordered value and the key-sorted one are different JSON types, so each value crosses
    // over as text. Objects nested inside it come out sorted by key as well.
    for (const auto& [key, value] : root.items())
        if (!is_modelled(key)) others[key] = nlohmann::json::parse(json_one_line(value), nullptr, false);
    // With no other members the string stays empty rather than becoming "{}", which is the form
    // write_other_keys() tests for first.
    if (!others.empty()) read.other_keys = json_one_line(others);
    return true;
}

// Continues an object that is still open and already has a member, because each key written here
// starts with a comma.
void write_other_keys(std::string& out, const std::string& other_keys) {
    if (other_keys.empty()) return;
    // Parsing without exceptions gives a discarded value for bad text. That is no object, so the
    // next check leaves the keys out.
    const nlohmann::json others = nlohmann::json::parse(other_keys, nullptr, false, false);
    if (!others.is_object()) return;
    for (const auto& [key, value] : others.items()) {
        out += ",\n  " + json_text(key) + ": ";
        if (!value.is_array() || value.empty()) {
            out += json_one_line(value);
            continue;
        }
        for (std::size_t i = 0; i < value.size(); ++i)
            out += (i ? ",\n    " : "[\n    ") + json_one_line(value[i]);
        out += "\n  ]";
    }
}

}  // namespace

std::string LayoutDocument::write(const LayoutDocumentFile& file) {
    std::string out = write_atlas_layout(file.layout);
    const auto trim = [&out] {
        while (!out.empty() && (out.back() == ' ' || out.back() == '\n')) out.pop_back();
    };
    // The atlas text is a finished object. Its closing brace and the white space on both sides of
    // it are removed, so that the comma below directly follows the last member. The final return
    // closes the object again.
    trim();
    if (!out.empty() && out.back() == '}') out.pop_back();
    trim();
    out += ",\n  \"format\": \"voren-world-layout\",\n  \"version\": 1,\n  \"revision\": " +
           std::to_string(file.revision) + ",\n  \"areas\": [";
    for (std::size_t i = 0; i < file.area_entries.size(); ++i) {
        const AreaEntry& e = file.area_entries[i];
        out += i ? ",\n    " : "\n    ";
        // The "file" member is built from the id at each write, and read_entry() does not look at
        // it.
        out += "{\"id\": " + json_text(e.id) + ", \"name\": " + json_text(e.name) +
               ", \"file\": " + json_text("areas/" + e.id + ".json") + ", \"offset\": [" +
               std::to_string(e.offset.x) + ", " + std::to_string(e.offset.y) + ", " +
               std::to_string(e.offset.z) + "], \"layer\": " + std::to_string(e.layer) + "}";
    }
    out += file.area_entries.empty() ? "]" : "\n  ]";
    write_other_keys(out, file.other_keys);
    return out + "\n}\n";
}

bool LayoutDocument::read(LayoutDocumentFile& target, const std::string& text, std::string& error) {
    try {
        // Everything is read into a local object and moved over at the end, so a failure halfway
        // leaves the target as it was.
        LayoutDocumentFile read;
        if (!read_members(text, read, error)) return false;
        target = std::move(read);
        return true;
    } catch (const std::exception& e) {  // only allocation can still fail; the target stays intact
        return error = std::string("cannot read the layout: ") + e.what(), false;
    }
}

std::int32_t LayoutDocument::find_area(const std::string& id) const {
    for (std::size_t i = 0; i < areas.size(); ++i)
        if (areas[i].id == id) return static_cast<std::int32_t>(i);
    return -1;
}

// Keeps ASCII letters and digits in lower case, turns a run of spaces, '-' and '_' into one '_',
// and drops other characters. "Old Mill - East!" becomes "old_mill_east", or "old_mill_east_2"
// when that id is taken.
std::string LayoutDocument::unique_area_id(const std::string& name) const {
    std::string base;
    for (const char c : name) {
        if (base.size() >= max_id_length) break;
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (letter || (c >= '0' && c <= '9'))
            base += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        else if ((c == ' ' || c == '-' || c == '_') && !base.empty() && base.back() != '_')
            base += '_';
    }
    while (!base.empty() && base.back() == '_') base.pop_back();
    // Reached for a name such as "---" or one without ASCII letters or digits.
    if (base.empty()) base = "area";
    if (find_area(base) < 0) return base;
    for (std::size_t n = 2;; ++n) {
        std::string id = base + "_" + std::to_string(n);
        if (find_area(id) < 0) return id;
    }
}

// write() takes the areas from area_entries and not from `areas`, so changes to the areas must
// pass through here to reach the file text. Each area is normalised first so that its entry holds
// the final values.
void LayoutDocument::sync_area_entries() {
    file.area_entries.clear();
    for (Area& area : areas) {
        area.normalize();
        file.area_entries.push_back({area.id, area.name, area.origin, area.layer});
    }
}

}  // namespace vr
