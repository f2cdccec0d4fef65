/*
 * Keeps the content of a painted area and converts between its cells, their one-character codes
 * and world positions. Void is stored as a missing map entry, a rule that set_cell upholds and
 * that lookups, bounds and comparison rely on. The bounds over cells and markers feed
 * normal_shift, which decides for both normalized_origin and normalize whether the content can be
 * moved to start at column 0, row 0. World arithmetic runs in 64 bits and is checked or clamped
 * before it is narrowed to 32.
 */
#include "editor/area.h"

#include <algorithm>
#include <limits>
#include <set>

namespace vr {

namespace {

// The last level that fits one character: ten digits and 26 letters cover 0 to 35.
constexpr std::int32_t max_level = 35;
// Held as 64-bit values so that fits and clamp_i32 compare before narrowing, and because
// std::clamp needs all its arguments of one type.
constexpr std::int64_t min_i32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t max_i32 = std::numeric_limits<std::int32_t>::max();

struct KindName {
    char kind;
    const char* name;
};
// Both is_cell_kind and cell_kind_name read this table, so a kind added here is accepted and named
// together. Its colour is chosen separately in kind_colour.
constexpr KindName kind_names[] = {{' ', "void"},    {'#', "wall"},   {'+', "entrance"}, {'.', "floor"},
                                   {'/', "passage"}, {'=', "stairs"}, {'x', "chasm"},    {'~', "water"}};

bool fits(std::int64_t v) {
    return v >= min_i32 && v <= max_i32;
}

// C++ division rounds towards zero, which would put points on both sides of the origin into cell
// 0. Here -1 / 128 gives 0 with a remainder and differing signs, so the result is -1; -256 / 128
// leaves no remainder and stays -2.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::int32_t clamp_i32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp(v, min_i32, max_i32));
}

}  // namespace

bool is_cell_kind(char kind) {
    return std::any_of(std::begin(kind_names), std::end(kind_names),
                       [kind](const KindName& k) { return k.kind == kind; });
}

const char* cell_kind_name(char kind) {
    for (const KindName& k : kind_names)
        if (k.kind == kind) return k.name;
    return "?";
}

char height_digit(std::int32_t level) {
    level = std::clamp(level, 0, max_level);
    // Level 12 gives 'a' + 2, which is 'c'; level 40 was clamped to 35 and gives 'z'.
    return static_cast<char>(level < 10 ? '0' + level : 'a' + (level - 10));
}

std::int32_t height_value(char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'a' && digit <= 'z') return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'Z') return digit - 'A' + 10;
    return 0;
}

const AreaCell* Area::cell_at(std::int32_t column, std::int32_t row) const {
    // The key is (row, column), the reverse of the parameters. The returned pointer leads into the
    // map, so erasing that cell or normalizing the area invalidates it.
    const auto it = cells.find({row, column});
    return it == cells.end() ? nullptr : &it->second;
}

void Area::set_cell(std::int32_t column, std::int32_t row, const AreaCell& value) {
    if (value.kind == ' ')
        cells.erase({row, column});
    else
        cells[{row, column}] = value;
}

bool Area::bounds(std::int32_t& min_column, std::int32_t& min_row, std::int32_t& max_column,
                  std::int32_t& max_row) const {
    // The limits start inverted so that the first cell or marker sets all four of them.
    min_column = min_row = std::numeric_limits<std::int32_t>::max();
    max_column = max_row = std::numeric_limits<std::int32_t>::min();
    const auto take = [&](std::int32_t column, std::int32_t row) {
        min_column = std::min(min_column, column);
        min_row = std::min(min_row, row);
        max_column = std::max(max_column, column);
        max_row = std::max(max_row, row);
    };
    for (const auto& [key, c] : cells) take(key.second, key.first);
    for (const AreaPoi& p : pois) take(p.x, p.y);
    return !cells.empty() || !pois.empty();
}

bool Area::normal_shift(std::int32_t& min_column, std::int32_t& min_row) const {
    std::int32_t max_column = 0, max_row = 0;
    if (!bounds(min_column, min_row, max_column, max_row)) return false;
    if (min_column == 0 && min_row == 0) return false;
    // The origin moves by the shift times the cell edge: origin 1000, edge 128 and smallest column
    // -3 give 1000 - 384 = 616, where column -3 already lay.
    const std::int64_t new_x = std::int64_t{origin.x} + std::int64_t{cell} * min_column;
    const std::int64_t new_y = std::int64_t{origin.y} + std::int64_t{cell} * min_row;
    // After the shift the largest column is max - min, so that difference has to fit as well as
    // the new origin. Columns from -2000000000 to 2000000000 would need 4000000000 and are
    // refused.
    return fits(std::int64_t{max_column} - min_column) && fits(std::int64_t{max_row} - min_row) && fits(new_x) &&
           fits(new_y);
}

AreaOffset Area::normalized_origin() const {
    std::int32_t min_column = 0, min_row = 0;
    if (!normal_shift(min_column, min_row)) return origin;
    return {static_cast<std::int32_t>(std::int64_t{origin.x} + std::int64_t{cell} * min_column),
            static_cast<std::int32_t>(std::int64_t{origin.y} + std::int64_t{cell} * min_row), origin.z};
}

void Area::normalize() {
    std::int32_t min_column = 0, min_row = 0;
    if (!normal_shift(min_column, min_row)) return;
    // Must be worked out before anything moves: once the content starts at 0, normal_shift reports
    // no shift and the old origin would come back.
    const AreaOffset moved_origin = normalized_origin();
    std::map<CellKey, AreaCell> moved;
    // Subtracting the same amounts from each key keeps their order, so every entry belongs at the
    // end and the hint spares a search. The subtraction cannot overflow, as normal_shift has
    // checked the spans.
    for (auto& [key, c] : cells)
        moved.emplace_hint(moved.end(), CellKey{key.first - min_row, key.second - min_column}, std::move(c));
    cells = std::move(moved);
    for (AreaPoi& p : pois) {
        p.x -= min_column;
        p.y -= min_row;
    }
    origin = moved_origin;
}

AreaPoint Area::cell_position(std::int32_t column, std::int32_t row) const {
    const AreaCell* c = cell_at(column, row);
    const std::int64_t height = c ? c->height : 0;
    return {std::int64_t{column} * cell + origin.x, std::int64_t{row} * cell + origin.y,
            std::int64_t{base_z} + origin.z + height * level_z};
}

void Area::world_to_cell(std::int64_t x, std::int64_t y, std::int32_t& column, std::int32_t& row) const {
    // A cell edge of 0 or less counts as 1, which keeps the division defined.
    const std::int64_t edge = std::max(cell, 1);
    column = clamp_i32(floor_div(x - origin.x, edge));
    row = clamp_i32(floor_div(y - origin.y, edge));
}

std::int32_t Area::poi_at(std::int32_t column, std::int32_t row) const {
    for (std::size_t i = 0; i < pois.size(); ++i)
        if (pois[i].x == column && pois[i].y == row) return static_cast<std::int32_t>(i);
    return -1;
}

std::string Area::new_poi_id() const {
    std::set<std::string> taken;
    for (const AreaPoi& p : pois) taken.insert(p.id);
    // Gaps are filled first: with p1 and p3 taken, the result is p2. The search ends because the
    // markers are finite in number.
    for (std::size_t n = 1;; ++n) {
        // Appended rather than "p" + ...: GCC 12 warns falsely of an overlapping copy there.
        std::string id = std::string("p").append(std::to_string(n));
        if (!taken.count(id)) return id;
    }
}

bool Area::same_content(const Area& o) const {
    // Markers are compared in list order, so the same markers in another order count as a
    // difference. A new field of Area has to be added here to be noticed.
    return id == o.id && name == o.name && theme == o.theme && seed == o.seed && cell == o.cell &&
           base_z == o.base_z && level_z == o.level_z && origin == o.origin && layer == o.layer &&
           cells == o.cells && pois == o.pois;
}

}  // namespace vr
