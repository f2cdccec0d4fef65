#pragma once
// The tile kit: the catalogue of the game's own pieces from which the map dresser takes every item it
// places, each with a weight saying how often the game's maps use it. Records refer to each other by
// name or by position only, and keep the file's order.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vr {

// One candidate item; weights are compared only within one list.
struct KitPiece {
    std::uint16_t shape = 0;
    std::uint16_t frame = 0;
    double weight = 1.0;

    bool operator==(const KitPiece&) const = default;
};

using PieceList = std::vector<KitPiece>;

// What a shape is used as in the game's maps.
enum class PieceRole : std::uint8_t {
    none,
    floor,
    water,
    lava,
    roof,
    wall_ew,
    wall_ns,
    post,
    door,
    trim,
    stairs,
    light,
    plant,
    tree,
    decoration,
    clutter,
    furniture,
    container,
    egg,
    npc,
    effect,
};

// The name of a role; any value above the last role gives "none".
std::string_view role_name(PieceRole role);
// The role whose name equals the text exactly (case counts); any other text gives none.
PieceRole role_from_name(std::string_view name);

// One theme that uses a shape or a wall style, and its share of the uses.
struct ThemeShare {
    std::string theme;
    double share = 0;

    bool operator==(const ThemeShare&) const = default;
};

// A footprint, place or size in world units.
struct KitTriple {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;

    bool operator==(const KitTriple&) const = default;
};

// What the mining learned about one shape of the game.
struct KitShape {
    std::int32_t shape = 0;
    PieceRole role = PieceRole::none;
    std::string name;
    KitTriple fp;
    std::uint16_t tflags = 0;
    std::uint32_t family = 0;
    std::int32_t uses = 0;
    std::int32_t nonfixed = 0;
    std::int32_t z = 0;
    PieceList frames;
    std::vector<ThemeShare> themes;

    bool operator==(const KitShape&) const = default;
};

// The tile at position b was seen east of the tile at position a h times and south of it v times.
struct KitPair {
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t h = 0;
    std::int32_t v = 0;

    bool operator==(const KitPair&) const = default;
};

// Neighbour masks of a cell: a bit per side, in this order.
inline constexpr std::uint32_t mask_north = 1, mask_east = 2, mask_south = 4, mask_west = 8;
inline constexpr std::size_t mask_count = 16;
using MaskLists = std::array<PieceList, mask_count>;

// A floor material.
struct KitFloor {
    std::string id;
    std::string kind = "floor";
    std::string label;
    PieceList tiles;
    // Tiles whose colour stands out; never used for fills.
    PieceList accents;
    std::vector<KitPair> pairs;
    // Tiles seen in cells whose same-material neighbours form the mask.
    MaskLists edge;
    double roof_fraction = 0;
    std::int32_t count = 0;
    std::int32_t z = 0;
    // The side of one tile in world units.
    std::int32_t footprint = 128;

    bool operator==(const KitFloor&) const = default;
};

// Wall pieces by length in 32-unit steps; entry 0 stays empty.
inline constexpr std::size_t wall_lengths = 5;
using LengthLists = std::array<PieceList, wall_lengths>;

// A wall style.
struct KitWall {
    std::string id;
    std::string label;
    std::int32_t height = 40;
    std::int32_t count = 0;
    bool land_top = false;
    LengthLists ew;
    LengthLists ns;
    // Corner, T and end pieces.
    PieceList post;
    // Posts that stand next to doors.
    PieceList jamb;
    KitPiece door_ew;
    KitPiece door_ns;
    std::uint16_t door_quality = 0;
    std::vector<ThemeShare> themes;

    bool operator==(const KitWall&) const = default;
};

// What one kind of place is made of; floor fields name floor ids, wall fields wall ids.
struct KitTheme {
    std::string name;
    std::string label;
    std::vector<std::int32_t> maps;
    std::vector<std::pair<std::int32_t, std::int32_t>> area_maps;
    std::int32_t areas = 0;
    std::string floor;
    std::string interior_floor;
    std::string water;
    std::string lava;
    std::string roof;
    std::vector<std::string> floors_alt;
    std::string wall;
    std::string ledge;
    PieceList lights, plants, trees, decor, clutter, furniture;
    // Trim pieces per side of a cell: north, east, south, west.
    std::array<PieceList, 4> trim_void;
    // Tiles laid in water cells next to land; a mask bit is set where that neighbour is water.
    MaskLists shore;
    // The share of open floor cells given a decoration.
    double scatter = 0.05;
    std::vector<std::string> fallback;

    bool operator==(const KitTheme&) const = default;
};

// One object of a prefab, relative to the group's minimum x, minimum y and floor z.
struct KitPrefabItem {
    std::uint16_t shape = 0;
    std::uint16_t frame = 0;
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::int32_t dz = 0;
    std::uint16_t flags = 0;
    std::uint16_t quality = 0;
    std::uint8_t npcnum = 0;
    std::uint8_t mapnum = 0;

    bool operator==(const KitPrefabItem&) const = default;
};

// A group of objects lifted from the game's maps that can stand for a point of interest.
struct KitPrefab {
    std::string id;
    std::string label;
    std::vector<std::string> keywords;
    std::string theme;
    std::int32_t map = 0;
    KitTriple at;
    KitTriple size;
    std::vector<KitPrefabItem> items;

    bool operator==(const KitPrefab&) const = default;
};

// One of the most common piece-to-piece offsets in the game's maps.
struct KitAdjacency {
    std::string kind;
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    std::int32_t dz = 0;
    std::int32_t count = 0;

    bool operator==(const KitAdjacency&) const = default;
};

// The whole kit. Ids may repeat and names may refer to nothing: the lookups resolve them. The mined
// statistics are carried along and written back whether or not a dressing reads them.
struct TileKit {
    std::int32_t version = 1;
    // The cell size in world units.
    std::int32_t cell = 128;
    std::string source;
    std::map<std::int32_t, KitShape> shapes;
    std::vector<KitFloor> floors;
    std::vector<KitWall> walls;
    std::map<std::string, KitTheme> themes;
    std::vector<KitPrefab> prefabs;
    std::vector<KitAdjacency> adjacency;
    std::map<std::string, std::int32_t> counts;
    // What reading the file held back to the ranges a dressing can use, one line each naming the key;
    // never written to the file.
    std::vector<std::string> warnings;

    // The first record in file order with exactly that id; null when there is none. The pointers stay
    // valid while the kit lives unchanged.
    const KitFloor* find_floor(std::string_view id) const;
    const KitWall* find_wall(std::string_view id) const;
    const KitPrefab* find_prefab(std::string_view id) const;
    // The theme of that name; else the first in name order whose name contains it or is contained in
    // it; else "cave"; else the first theme. Null only for a kit without themes.
    const KitTheme* find_theme(std::string_view name) const;

    bool operator==(const TileKit&) const = default;
};

}  // namespace vr
