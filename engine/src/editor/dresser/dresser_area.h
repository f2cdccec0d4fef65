#pragma once
// The dresser's reading of a painted area ("voren-area" text): a grid of cells with kinds, heights and
// themes, the points of interest and the area's style overrides. Every phase of the dresser reads it;
// none changes it.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vr {

// Cell kinds after reading.
namespace cell_kind {
inline constexpr char void_cell = ' ';
inline constexpr char wall = '#';
inline constexpr char entrance = '+';
inline constexpr char floor = '.';
inline constexpr char passage = '/';
inline constexpr char stairs = '=';
inline constexpr char chasm = 'x';
inline constexpr char water = '~';
}  // namespace cell_kind

// One cell: its kind, its height in steps (0 to 35) and its theme (empty: the area's).
struct DresserCell {
    char kind = cell_kind::void_cell;
    std::int32_t height = 0;
    std::string theme;

    bool operator==(const DresserCell&) const = default;
};

// A point of interest at a cell; `prefab` asks for a kit prefab by id (empty: chosen by note and tags).
struct DresserPoi {
    std::string id;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::string note;
    std::vector<std::string> tags;
    std::string prefab;
    std::int32_t radius = 2;

    bool operator==(const DresserPoi&) const = default;
};

struct DresserArea {
    DresserArea() = default;
    // The grid from one text per row (a character per cell) and one height text per row (a base-36
    // digit per cell; anything else, or nothing, is 0). `columns` is the longest row; shorter rows end
    // in void cells.
    DresserArea(std::string theme, const std::vector<std::string>& rows,
                const std::vector<std::string>& heights, std::uint32_t seed);

    // The cell at a column and row; outside the grid one shared void cell (kind ' ', height 0).
    const DresserCell& cell(std::int32_t column, std::int32_t row) const;

    std::string name;
    std::string theme = "cave";
    std::uint32_t seed = 1;
    // Cell size in world units; only 128 is accepted.
    std::int32_t cell_size = 128;
    std::int32_t base_z = 0;
    // World units per height step.
    std::int32_t level_z = 8;
    // Where the area's north-west corner lies in the world.
    std::int32_t origin[3] = {0, 0, 0};
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    // Row by row: cell (c, r) at r * columns + c.
    std::vector<DresserCell> cells;
    std::vector<DresserPoi> pois;
    // Per-area replacements of the theme's floor and wall ids, by key.
    std::map<std::string, std::string> styles;
};

// Reads a "voren-area" text into `area`. On failure gives false with an error text beginning "area: "
// (the area may hold part of the text and is not to be used). Logs nothing.
bool read_dresser_area(const std::string& text, DresserArea& area, std::string& error);

}  // namespace vr
