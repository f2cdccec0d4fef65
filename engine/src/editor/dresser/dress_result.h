#pragma once
// The outcome of one dressing: every placed item with the role and cell that placed it, the points of
// interest as handled, the entrances, the generator's warnings and the validator's findings.
#include <cstdint>
#include <string>
#include <vector>

namespace vr {

// The switches of a dressing; each is on only when it holds exactly 1.
struct DressOptions {
    std::uint8_t roofs = 1;
    std::uint8_t decorate = 1;
    std::uint8_t validate = 1;
};

// Whether an option byte is on: any value other than 1 counts as off.
inline bool option_on(std::uint8_t option) {
    return option == 1;
}

// A column and row of the area's grid.
struct CellPos {
    std::int32_t column = 0;
    std::int32_t row = 0;

    bool operator==(const CellPos&) const = default;
};

// One placed game item. x and y count from the area's north-west corner and are the item's far
// (south-east) corner, as for every game item.
struct DressItem {
    std::uint16_t shape = 0;
    std::uint16_t frame = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::uint16_t flags = 0;
    std::uint16_t quality = 0;
    std::uint8_t npcnum = 0;
    std::uint8_t mapnum = 0;
    // The phase or piece role that placed it ("floor", "water", "roof", ...).
    std::string role;
    CellPos cell;
    // The id of the point of interest whose placing made it; empty for all others.
    std::string poi;

    // An item with the game fields flags, quality, npcnum and mapnum 0 and no point of interest.
    static DressItem make(std::uint16_t shape, std::uint16_t frame, std::int32_t x, std::int32_t y,
                          std::int32_t z, std::string role, std::int32_t column, std::int32_t row);

    bool operator==(const DressItem&) const = default;
};

// One point of interest of the area as the dresser handled it.
struct PlacedPoi {
    std::string id;
    std::string note;
    std::string prefab;
    std::string label;
    double score = 0;
    bool placed = false;
    CellPos cell;
    // First x, first y, last x, last y (inclusive) of what was placed; zero when nothing was.
    std::int32_t box[4] = {0, 0, 0, 0};

    bool operator==(const PlacedPoi&) const = default;
};

// The validator's findings; all false, zero and empty until the checks run.
struct DressValidation {
    bool ok = false;
    bool floor_covered = false;
    bool walls_closed = false;
    bool walkable = false;
    std::int32_t floor_cells = 0;
    std::int32_t uncovered_cells = 0;
    std::int32_t wall_links = 0;
    std::int32_t wall_gaps = 0;
    std::int32_t overlaps = 0;
    std::int32_t unsupported = 0;
    std::int32_t positions = 0;
    std::int32_t reachable = 0;
    std::vector<std::string> unreachable_pois;
    // At most four readable findings of each kind, in the order found.
    std::vector<std::string> problems;

    bool operator==(const DressValidation&) const = default;
};

struct DressResult {
    // The seed actually used (the area's own when the caller passed 0).
    std::uint32_t seed = 0;
    // The area's size in world units.
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Every placed item, in the order of placing.
    std::vector<DressItem> items;
    std::vector<PlacedPoi> pois;
    // Every entrance and passage cell, row by row.
    std::vector<CellPos> entrances;
    std::vector<std::string> warnings;
    DressValidation validation;

    bool operator==(const DressResult&) const = default;
};

}  // namespace vr
