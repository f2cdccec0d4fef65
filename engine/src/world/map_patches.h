#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "world/map_record.h"

namespace vr {

// One movable item to take from a spot of a map's initial items to another.
struct MapMove {
    // The item to find.
    std::uint16_t shape = 0;
    std::uint8_t frame = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint8_t z = 0;
    // Where it goes.
    std::uint16_t to_x = 0;
    std::uint16_t to_y = 0;
    std::uint8_t to_z = 0;

    bool operator==(const MapMove&) const = default;
};

// A named change to one map's data: fixed items to add and movable items to move. A patch was made for
// one copy of the game data and is applied only to that copy.
struct MapPatch {
    std::string id;
    std::uint32_t map = 0;
    // Only x, y, z, shape and frame are given; the other fields are 0.
    std::vector<MapRecord> items;
    std::vector<MapMove> moves;

    // True when the map's FIXED.DAT and NONFIXED.DAT entries are those the patch was made for; otherwise
    // the patch is switched off, logged once: "switched off: map patch <id> (map <n> differs in this copy)".
    bool verify() const;
    // Whether the patch is applied: never when `verify` fails; the "underworld_entrance" patch follows
    // its fix switch (read on every call); every other patch is on.
    bool enabled() const;
    // The same question asked after a save is loaded.
    bool enabled_on_load() const { return enabled(); }
};

// The engine's own patch, used until the data file replaces the list.
inline constexpr std::string_view underworld_entrance_patch = "underworld_entrance";

// The built-in default list: the "underworld_entrance" patch of map 57.
std::vector<MapPatch> named_spots();

// The one list of the run, built with the default on first use. Replaced whole only at start-up, on
// the main thread; tests may put the default back with `map_patches() = named_spots()`.
std::vector<MapPatch>& map_patches();

// Parses the JSON text of the patches file (comments allowed) and, on success, replaces the list whole.
// On failure the list stays as it was and `error` is the JSON library's own message.
bool read_map_patches(std::string_view text, std::string& error);

// Reads the file and passes its text to read_map_patches. A file that cannot be opened gives
// "cannot open <path>".
bool load_map_patches(const std::filesystem::path& path, std::string& error);

// The patches file below the engine's data folder.
inline constexpr std::string_view map_patches_file = "patches/map_content.json";

// Start-up: loads `map_patches_file` from the data folder when it is there (a missing file says
// nothing and keeps the default); a file that fails is logged as "map patches: <path>: <error>" and
// the list keeps what it held. True unless the file was there and failed.
bool load_map_patches_from(const std::filesystem::path& data_folder);

// Appends the items of the map's enabled patches to a decoded FIXED.DAT list, patch by patch in order.
void named_spots_add_items(std::uint32_t map, std::vector<MapRecord>& list);

// Applies the moves of the map's enabled patches to a decoded NONFIXED.DAT list: each move takes the
// first record with its shape, frame and spot to its new spot; a move that finds none does nothing.
void named_spots_apply(std::uint32_t map, std::vector<MapRecord>& list);

}  // namespace vr
