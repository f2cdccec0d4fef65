#pragma once
// A painted area: a new place drawn cell by cell in the editor, later dressed with game items. It
// lies at an origin in world space, on one layer, as a grid of square cells with heights, themes and
// markers. A value type, copied whole into undo steps.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "editor/area_paint.h"

namespace vr {

// One painted cell. `kind` is one of the cell kind characters other than ' '.
struct AreaCell {
    char kind = '.';
    std::uint8_t height = 0;  // level 0 to 35
    std::string theme;        // empty: the area's own theme

    bool operator==(const AreaCell&) const = default;
};

// A point of interest for the dresser, standing on one cell (void ones too).
struct AreaPoi {
    std::string id;      // "p1", "p2" ... for markers made in the editor
    std::int32_t x = 0;  // column
    std::int32_t y = 0;  // row
    std::string note;
    std::vector<std::string> tags;
    std::string prefab;  // empty for none
    std::int32_t radius = 2;

    bool operator==(const AreaPoi&) const = default;
};

// A place in world units, as an area's origin and its layout entry's offset hold it.
struct AreaOffset {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;

    bool operator==(const AreaOffset&) const = default;
};

// A world position; 64 bits wide, since the numbers of a hand-edited area may lie anywhere in 32 bits.
struct AreaPoint {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t z = 0;

    bool operator==(const AreaPoint&) const = default;
};

// Whether the character is a cell kind: ' ' (void), '#', '+', '.', '/', '=', 'x' or '~'.
bool is_cell_kind(char kind);
// The kind's name ("void", "wall", "entrance", "floor", "passage", "stairs", "chasm", "water"), "?"
// for any other character. The text is static.
const char* cell_kind_name(char kind);
// '0'-'9' for levels 0 to 9, 'a'-'z' for 10 to 35; levels outside are clamped first.
char height_digit(std::int32_t level);
// The level of a digit: '0'-'9' give 0-9, letters of either case 10-35, anything else 0.
std::int32_t height_value(char digit);

struct Area {
    // Cells by (row, column): ordered by row, then column.
    using CellKey = std::pair<std::int32_t, std::int32_t>;

    std::string id;  // unique within the document; names the area's file
    std::string name;
    std::string theme = "cave";
    std::uint32_t seed = 1;
    std::int32_t cell = 128;  // cell edge in world units, at least 1
    std::int32_t base_z = 0;  // world z of level 0, added to the origin's z
    std::int32_t level_z = 8;
    AreaOffset origin;  // world position of column 0, row 0
    std::int32_t layer = 0;
    std::map<CellKey, AreaCell> cells;  // a missing entry is void
    std::vector<AreaPoi> pois;          // in the order they were added
    std::int32_t revision = 0;          // the stored revision this copy is based on

    // The cell at that place, or null for void.
    const AreaCell* cell_at(std::int32_t column, std::int32_t row) const;
    // Stores the cell; kind ' ' erases the place instead.
    void set_cell(std::int32_t column, std::int32_t row, const AreaCell& value);
    // The smallest and largest column and row over cells and markers. False, with the minima at the
    // largest and the maxima at the smallest 32-bit value, when the area has neither.
    bool bounds(std::int32_t& min_column, std::int32_t& min_row, std::int32_t& max_column,
                std::int32_t& max_row) const;
    // Moves the content so that the smallest column and row become 0 and moves the origin the other
    // way, so that every cell and marker keeps its world position. An area whose content spans more
    // than 32 bits of columns or rows, or whose origin would leave 32 bits, is left as it is: it
    // could not keep its positions.
    void normalize();
    // Whether normalize would move anything, and by how many columns and rows.
    bool normal_shift(std::int32_t& min_column, std::int32_t& min_row) const;
    // The origin normalize would give, without moving anything.
    AreaOffset normalized_origin() const;
    // The world position of a cell: column x cell + origin x, row x cell + origin y, and base_z +
    // origin z + its height x level_z (height 0 when void).
    AreaPoint cell_position(std::int32_t column, std::int32_t row) const;
    // The cell holding a world point, rounding towards minus infinity; held within 32 bits.
    void world_to_cell(std::int64_t x, std::int64_t y, std::int32_t& column, std::int32_t& row) const;
    // The index of the first marker on that cell, or -1.
    std::int32_t poi_at(std::int32_t column, std::int32_t row) const;
    // "p" and the smallest N >= 1 that no marker has as "pN".
    std::string new_poi_id() const;
    // Equal in everything but the revision.
    bool same_content(const Area& other) const;

    // Puts the paint on the listed cells in order and returns how many changed. Erasing removes a
    // stored cell and the first marker on it; a paint without a kind never creates a cell; a theme
    // equal to the area's own is stored as none.
    std::int32_t apply_cells(const CellList& list, const CellPaint& paint);
    // Paints the region of equal kind and height (void counts as ' ', 0) around the cell, searched
    // within the area's bounds widened by the margin and stretched to the cell; returns how many
    // cells changed. A search box of more than kMaxPaintCells cells fills nothing and returns 0.
    std::int32_t flood_fill(std::int32_t column, std::int32_t row, const CellPaint& paint, std::int32_t margin);
};

}  // namespace vr
