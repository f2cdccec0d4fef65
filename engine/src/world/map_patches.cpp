/*
 * Keeps the table of map patches, which are groups of items to add and records to move, and
 * applies them to a map's item list. The table starts as the built-in set from named_spots and is
 * replaced as a whole once a patch file has been read without error. named_spots_add_items and
 * named_spots_apply work from that shared table, so a file affects only the lists they handle
 * after it is loaded.
 */
#include "world/map_patches.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <system_error>

#include "gamedata/fix_switches.h"
#include "gamedata/game_copy.h"
#include "gamedata/json_field.h"
#include "gamedata/log_line.h"

namespace vr {

namespace {

using nlohmann::json;

// A number of the file cut to `bits` bits. Booleans count as 0 and 1 and fractions are truncated; a
// value of any other type throws, naming the key.
std::uint32_t number(const json& value, const char* key, int bits) {
    if (!value.is_number() && !value.is_boolean()) throw_wrong_json_type(key, "a number", value);
    // Built in 64 bits because a shift by 32, used for map numbers, would not fit a 32-bit type.
    const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    if (value.is_number_unsigned()) return static_cast<std::uint32_t>(value.get<std::uint64_t>() & mask);
    if (value.is_number_float()) {
        // Cut in floating point: a huge fraction has no integer form to cut.
        const double span = std::ldexp(1.0, bits);
        // fmod keeps the sign, so a negative remainder is raised by one span to wrap as the
        // integers do: -1.5 cut to 8 bits becomes -1 and then 255.
        double cut = std::fmod(std::trunc(value.get<double>()), span);
        if (cut < 0) cut += span;
        return static_cast<std::uint32_t>(cut) & static_cast<std::uint32_t>(mask);
    }
    // Negative integers wrap in two's complement: -1 cut to 16 bits gives 65535.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(value.get<std::int64_t>()) & mask);
}

std::uint16_t u16_at(const json& object, const char* key) {
    return static_cast<std::uint16_t>(number(json_required(object, key), key, 16));
}
std::uint8_t u8_at(const json& object, const char* key) {
    return static_cast<std::uint8_t>(number(json_required(object, key), key, 8));
}

// The elements of an array; any other type throws, naming the key.
std::vector<json> array_at(const json& object, const char* key) {
    const json& value = json_required(object, key);
    if (!value.is_array()) throw_wrong_json_type(key, "a list", value);
    return value.get<std::vector<json>>();
}

// The keys are read into locals first because the order in which call arguments are evaluated is
// unspecified. This way an item with several faults always reports the same key.
MapRecord item_from(const json& item) {
    std::uint16_t shape = u16_at(item, "shape");
    std::uint8_t frame = u8_at(item, "frame");
    std::uint16_t x = u16_at(item, "x");
    std::uint16_t y = u16_at(item, "y");
    return map_item(x, y, u8_at(item, "z"), shape, frame);
}

// All eight keys are required: the first five identify the record and the last three are its new
// position.
MapMove move_from(const json& move) {
    MapMove m;
    m.shape = u16_at(move, "shape");
    m.frame = u8_at(move, "frame");
    m.x = u16_at(move, "x");
    m.y = u16_at(move, "y");
    m.z = u8_at(move, "z");
    m.to_x = u16_at(move, "to_x");
    m.to_y = u16_at(move, "to_y");
    m.to_z = u8_at(move, "to_z");
    return m;
}

std::vector<MapPatch> patches_from(const json& root) {
    std::vector<MapPatch> patches;
    std::size_t index = 0;
    for (const json& group : array_at(root, "groups")) {
        // An error names the group by its id, or by its place in the list when the id is unreadable.
        const json* id = group.is_object() ? json_member(group, "id") : nullptr;
        const std::string where =
            id && id->is_string() ? "group \"" + id->get<std::string>() + "\"" : "group " + std::to_string(index);
        ++index;
        try {
            MapPatch patch;
            patch.id = json_required_text(group, "id");
            patch.map = number(json_required(group, "map"), "map", 32);
            for (const json& item : array_at(group, "items")) patch.items.push_back(item_from(item));
            // `moves` may be left out, while `items` must be present even if its list is empty.
            if (group.is_object() && group.contains("moves")) {
                for (const json& move : array_at(group, "moves")) patch.moves.push_back(move_from(move));
            }
            patches.push_back(std::move(patch));
        } catch (const std::exception& e) {
            throw_json_error_within(where, e);
        }
    }
    return patches;
}

}  // namespace

// Both of the map's lists must be unchanged, because a patch finds records and places items by
// exact coordinates.
bool MapPatch::verify() const {
    if (GameCopy::fixed_map_unchanged(map) && GameCopy::nonfixed_map_unchanged(map)) return true;
    GameCopy::switch_off("map patch " + id, "map " + std::to_string(map) + " differs in this copy");
    return false;
}

// The data check comes before the switch. The switch is tied to the id alone, so a group from a
// file that carries this id obeys it too.
bool MapPatch::enabled() const {
    if (!verify()) return false;
    if (id == underworld_entrance_patch) return fix_switches().underworld_entrance;
    return true;
}

std::vector<MapPatch> named_spots() {
    MapPatch patch;
    patch.id = std::string(underworld_entrance_patch);
    patch.map = 57;
    // Each row holds shape, frame and position, then the new position. Both records move 192 units
    // in x, the first from 13599 to 13791.
    patch.moves = {
        {359, 0, 13599, 17183, 0, 13791, 17183, 0},
        {218, 5, 13663, 17215, 0, 13855, 17215, 0},
    };
    // Here the position comes first and shape and frame last, the reverse of the rows above.
    patch.items = {
        map_item(13567, 17151, 8, 526, 0),  map_item(13567, 17151, 24, 526, 6),
        map_item(13567, 17215, 0, 526, 1),  map_item(13567, 17215, 16, 526, 2),
        map_item(13631, 17119, 0, 526, 7),  map_item(13631, 17183, 0, 526, 0),
        map_item(13631, 17247, 0, 526, 1),  map_item(13631, 17151, 16, 526, 8),
        map_item(13631, 17215, 16, 526, 2), map_item(13727, 17183, 0, 524, 1),
        map_item(13695, 17079, 0, 526, 0),  map_item(13727, 17311, 0, 524, 0),
        map_item(13759, 17119, 0, 553, 24), map_item(13727, 17047, 0, 553, 26),
    };
    return {std::move(patch)};
}

// The table is built on first use and handed out by reference, which is how read_map_patches
// replaces it for every user.
std::vector<MapPatch>& map_patches() {
    static std::vector<MapPatch> patches = named_spots();
    return patches;
}

bool read_map_patches(std::string_view text, std::string& error) {
    try {
        // The last two arguments make the parser throw on a syntax error and skip comments in the
        // text.
        json root = json::parse(text, nullptr, true, true);
        // An error in any group throws before the assignment, so the former table stays in force
        // as a whole.
        map_patches() = patches_from(root);
        return true;
    } catch (const std::exception& e) {  // a syntax error, or a key missing or of the wrong type
        error = e.what();
        return false;
    }
}

bool load_map_patches(const std::filesystem::path& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path.string();
        return false;
    }
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot read " + path.string();
        return false;
    }
    return read_map_patches(text, error);
}

bool load_map_patches_from(const std::filesystem::path& data_folder) {
    const std::filesystem::path path = data_folder / map_patches_file;
    std::error_code ec;
    // A missing file counts as success and leaves the present table in place. Through `ec` a
    // failed query is treated the same way instead of throwing.
    if (!std::filesystem::exists(path, ec)) return true;
    std::string error;
    if (load_map_patches(path, error)) return true;
    log_line("map patches: %s: %s", path.string().c_str(), error.c_str());
    return false;
}

void named_spots_add_items(std::uint32_t map, std::vector<MapRecord>& list) {
    for (const MapPatch& patch : map_patches()) {
        // The map number is compared first, so enabled(), which may switch a patch off, runs only
        // for patches of this map.
        if (patch.map != map || !patch.enabled()) continue;
        list.insert(list.end(), patch.items.begin(), patch.items.end());
    }
}

// Moves run in order on the list as earlier ones left it, so a later move can pick up a record
// that was just placed.
void named_spots_apply(std::uint32_t map, std::vector<MapRecord>& list) {
    for (const MapPatch& patch : map_patches()) {
        if (patch.map != map || !patch.enabled() || patch.moves.empty() || list.empty()) continue;
        for (const MapMove& move : patch.moves) {
            for (MapRecord& r : list) {
                if (r.shape != move.shape || r.frame != move.frame || r.x != move.x || r.y != move.y ||
                    r.z != move.z)
                    continue;
                r.x = move.to_x;
                r.y = move.to_y;
                r.z = move.to_z;
                // One move takes one record, the first that matches; an identical second one stays
                // where it is.
                break;
            }
        }
    }
}

}  // namespace vr
