#pragma once
// The world layout: where the game's separate maps lie in one common world space and how they meet.
// Plain records; the readers keep their invariants (see atlas_layout_file.h and world_layout_file.h).
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vr {

// One group of maps sharing one offset (added to every item of its maps) and one layer.
struct MapGroup {
    std::string name;
    std::string label;
    std::vector<std::uint32_t> maps;  // 0 to 255 each, at least one in a layout read from a file
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::int32_t dz = 0;  // by convention 256 x layer plus a small trim
    std::int32_t layer = 0;
    std::string derived;     // how the placement was found
    bool from_data = false;  // "source": "data" rather than "manual"
    // The keys of the group's file object that this record does not model, as one compact JSON
    // object text, so that a file read and written again keeps them; empty when there are none.
    std::string extra;

    bool operator==(const MapGroup&) const = default;
};

// The group part of a layout: all that the atlas layout file stores and the atlas keeps.
struct AtlasLayout {
    std::vector<MapGroup> groups;
    std::string comment;
    // The map pairs of the file's walkable seams, each in the order the file gives them.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> walk_seams;

    // The index of the first group holding the map, or -1 when none does.
    std::int32_t group_of_map(std::uint32_t map) const;

    bool operator==(const AtlasLayout&) const = default;
};

// One of the game's teleporters at a seam, now walked through.
struct SeamPortal {
    std::uint32_t map = 0;  // the map holding the teleporter egg
    std::uint32_t to_map = 0;
    std::uint32_t id = 0;  // the egg number
    std::int32_t x = 0;    // the egg's position in its own map
    std::int32_t y = 0;
    std::int32_t z = 0;

    bool operator==(const SeamPortal&) const = default;
};

// Two maps joined for walking; `a` is the smaller number.
struct LayoutSeam {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    // Where b's group lies relative to a's group: for an intact seam, b's offset minus a's offset.
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::int32_t dz = 0;
    std::int32_t votes = 0;       // identical fixed items that line up at this offset
    std::string basis = "votes";  // or "teleport edge"
    // x0, y0, x1, y1 in placed coordinates of a's group, where walkable cells of both maps meet.
    std::array<std::int32_t, 4> strip{};
    // Initialised so that a seam can be written as its first five fields alone.
    std::vector<SeamPortal> portals{};
    std::string derived{};

    bool operator==(const LayoutSeam&) const = default;
};

// A crossing between maps kept as a teleport.
struct LayoutLink {
    std::uint32_t from_map = 0;
    std::uint32_t to_map = 0;
    std::string kind = "egg";
    std::int32_t id = -1;   // the egg number; -1 for none
    bool has_from = false;  // without a start position the link applies from anywhere on from_map
    std::array<std::int32_t, 3> from{};
    std::array<std::int32_t, 3> to{};
    std::string mode = "teleport";
    std::string condition;  // a story condition as one compact JSON text; empty for none
    std::string derived;

    bool operator==(const LayoutLink&) const = default;
};

// A group that shows one of two maps depending on the usecode global G[offset:width].
struct LayoutVariant {
    std::string group;  // the group's name
    std::array<std::uint32_t, 2> global{52, 2};
    std::uint32_t when_zero = 0;
    std::uint32_t when_nonzero = 0;
    std::string derived;

    bool operator==(const LayoutVariant&) const = default;
};

// The whole layout: the groups plus what the stitched world needs.
struct WorldLayoutFile : AtlasLayout {
    std::vector<LayoutSeam> seams;  // walkable seams only
    std::vector<LayoutLink> links;
    std::vector<LayoutVariant> variants;
    std::map<std::int32_t, std::string> layers;  // description per layer number
    // The revision of the layout's contents; the derivation writes 2.
    std::int32_t layout_revision = 0;

    // The first seam joining the two maps (given in either order), or null when none does.
    const LayoutSeam* find_seam(std::uint32_t first, std::uint32_t second) const;

    bool operator==(const WorldLayoutFile&) const = default;
};

}  // namespace vr
