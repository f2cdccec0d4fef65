#pragma once
// The world layout: where the game's separate maps lie in one common world space and how they meet.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vr {

// One group of maps sharing one offset (added to every map coordinate) and one layer.
struct MapGroup {
    std::string name;
    std::string label;
    std::vector<std::uint32_t> maps;
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::int32_t dz = 0;
    std::int32_t layer = 0;
};

// Two maps joined for walking; `a` is the smaller number, the offset is b's group minus a's group.
struct LayoutSeam {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::int32_t dz = 0;
};

// A crossing between maps kept as a teleport.
struct LayoutLink {
    std::uint32_t from_map = 0;
    std::uint32_t to_map = 0;
    std::string kind = "egg";
    std::int32_t id = -1;
    bool has_from = false;
    std::int32_t from[3] = {0, 0, 0};
    std::int32_t to[3] = {0, 0, 0};
    std::string mode = "teleport";
};

// A group that shows one of two maps depending on a usecode global.
struct LayoutVariant {
    std::string group;
    std::uint32_t global_offset = 52;
    std::uint32_t global_width = 2;
    std::uint32_t when_zero = 0;
    std::uint32_t when_nonzero = 0;
};

// The whole layout as read from world_layout.json; lists keep the file's order.
struct WorldLayoutFile {
    std::string comment;
    std::vector<MapGroup> groups;
    std::vector<LayoutSeam> seams;  // walkable seams only
    std::vector<LayoutLink> links;
    std::vector<LayoutVariant> variants;
    std::map<std::int32_t, std::string> layers;
    std::int32_t layout_revision = 0;

    // The seam joining the two maps (given in either order), or null when none does.
    const LayoutSeam* find_seam(std::uint32_t first, std::uint32_t second) const;
};

// Parses a layout text (JSON, comments allowed). False with `error` set on text that does not parse,
// a root that is not an object, no "groups" array, a group without a non-empty "maps" array of
// unsigned numbers, or a seam whose "maps" is not two unsigned numbers. Never throws.
bool parse_world_layout(const std::string& text, WorldLayoutFile& out, std::string& error);

// Reads and parses the file at `path`. False with `error` = "cannot open " + path when it cannot be
// read, or the path, ": " and the parse error. Never throws; `out` is only replaced on success.
bool load_world_layout(const std::string& path, WorldLayoutFile& out, std::string& error);

}  // namespace vr
