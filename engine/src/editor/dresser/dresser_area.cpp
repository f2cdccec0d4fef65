/*
 * Turns the text of a painted area into a DresserArea. read_dresser_area parses the text and
 * checks the format, then read_fields builds the grid through the constructor and fills in the
 * remaining fields, cell themes, points of interest and styles. The grid has to exist before the
 * themes are laid, as they are written into its cells. Failures travel two ways: rule breaches set
 * the error text and give false, while bad fields throw and are turned into an error text in
 * read_dresser_area.
 */
#include "editor/dresser/dresser_area.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "editor/dresser/json_fields.h"
#include "gamedata/json_text.h"

namespace vr {

namespace {

using namespace dresser_json;

constexpr std::int32_t kCellSize = 128;
// The kinds a cell may keep; read_fields turns any other character into floor.
constexpr std::string_view kKinds = " #+./=x~";
// A whole map is 256 cells a side; a grid far beyond that is no painted area, and would only exhaust
// memory before any phase looked at it.
constexpr std::uint64_t kMaxCells = std::uint64_t{1} << 22;

// A base-36 digit in either case; anything else is 0.
std::int32_t height_of(char c) {
    // tolower is undefined for negative values, so a char above 127 has to go through unsigned
    // char first. 'B' becomes 'b' and gives 1 + 10 = 11; 'z' gives 35, the greatest height.
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower >= '0' && lower <= '9') return lower - '0';
    if (lower >= 'a' && lower <= 'z') return lower - 'a' + 10;
    return 0;
}

// Entries are numbered from 1 in error texts: with two texts already stored, the next is read as
// "rows 3".
std::vector<std::string> texts_of(const OrderedJson& array, const char* key) {
    std::vector<std::string> texts;
    for (const OrderedJson& text : array)
        texts.push_back(json_text_of(text, std::string(key) + " " + std::to_string(texts.size() + 1)));
    return texts;
}

// Needs the grid's rows and columns already set. Only the first character of a legend key counts,
// and a later key with the same one replaces the earlier. A letter without a legend entry leaves
// the cell's theme empty, which stands for the area's own.
void read_cell_themes(const OrderedJson& doc, DresserArea& area) {
    const OrderedJson* themes = json_find(doc, "themes");
    if (!themes || !themes->is_array()) return;
    std::map<char, std::string> legend;
    if (const OrderedJson* given = json_find(doc, "theme_legend")) {
        // Null and an empty array read as no legend; another non-object is a bad field.
        if (!given->is_null() && !(given->is_array() && given->empty()))
            json_require_object(*given, "theme_legend");
        if (given->is_object())
            for (const auto& [key, name] : given->items())
                if (!key.empty()) legend[key[0]] = json_text_of(name, "theme_legend " + key);
    }
    // Theme rows and letters beyond the grid are ignored, which keeps the index below inside
    // `cells`; with 12 columns, row 2 and column 3 give 2 * 12 + 3 = 27.
    const auto rows = std::min<std::size_t>(static_cast<std::size_t>(area.rows), themes->size());
    for (std::size_t r = 0; r < rows; ++r) {
        const std::string row = json_text_of((*themes)[r], "themes " + std::to_string(r + 1));
        const auto columns = std::min<std::size_t>(static_cast<std::size_t>(area.columns), row.size());
        for (std::size_t c = 0; c < columns; ++c) {
            const auto letter = legend.find(row[c]);
            if (letter != legend.end())
                area.cells[r * static_cast<std::size_t>(area.columns) + c].theme = letter->second;
        }
    }
}

DresserPoi poi_from_json(const OrderedJson& p, std::size_t number) {
    const std::string where = "pois " + std::to_string(number);
    json_require_object(p, where);
    DresserPoi poi;
    json_within(where, [&] {
        poi.id = text_or(p, "id");
        poi.x = int_or(p, "x", 0);
        poi.y = int_or(p, "y", 0);
        poi.note = text_or(p, "note");
        if (const OrderedJson* tags = json_find(p, "tags"); tags && tags->is_array())
            poi.tags = texts_of(*tags, "tags");
        poi.prefab = text_or(p, "prefab");
        poi.radius = int_or(p, "radius", 2);
    });
    return poi;
}

// Everything after the format check; the library's errors and numbers out of range leave by exception.
bool read_fields(const OrderedJson& doc, DresserArea& area, std::string& error) {
    // The version only has to be a number; its value is not used.
    if (const OrderedJson* version = json_find(doc, "version")) json_number_of(*version, "version");
    const OrderedJson* rows = json_find(doc, "rows");
    if (!rows || !rows->is_array()) {
        error = "area: no rows";
        return false;
    }
    const std::vector<std::string> row_texts = texts_of(*rows, "rows");
    std::vector<std::string> height_texts;
    if (const OrderedJson* heights = json_find(doc, "heights"); heights && heights->is_array())
        height_texts = texts_of(*heights, "heights");
    // The cell count is the longest row times the number of rows, since the constructor pads every
    // row to that width. It is checked before the grid is allocated: 4096 by 1024 just passes,
    // 4096 by 1025 does not.
    std::size_t widest = 0;
    for (const std::string& row : row_texts) widest = std::max(widest, row.size());
    if (std::uint64_t{widest} * row_texts.size() > kMaxCells) {
        error = "area: too many cells";
        return false;
    }
    std::string theme = text_or(doc, "theme", "cave");
    std::uint32_t seed = 1;
    // Read through 64 bits because the upper half of the seed's range does not fit a signed 32-bit
    // number.
    if (const OrderedJson* s = json_find(doc, "seed"))
        seed = static_cast<std::uint32_t>(whole_in(*s, 0, uint32_high, "seed"));

    // This replaces everything the caller's area held, so all other fields must be set after it.
    area = DresserArea(std::move(theme), row_texts, height_texts, seed);
    area.name = text_or(doc, "name");
    area.cell_size = int_or(doc, "cell", kCellSize);
    if (area.cell_size != kCellSize) {
        error = "area: only cell 128 is supported";
        return false;
    }
    area.base_z = int_or(doc, "base_z", 0);
    area.level_z = int_or(doc, "level_z", 8);
    // An origin with fewer than two entries is ignored and stays at 0, 0, 0; the third entry, the
    // height, is optional.
    if (const OrderedJson* origin = json_find(doc, "origin");
        origin && origin->is_array() && origin->size() >= 2) {
        area.origin[0] = to_int32((*origin)[0], "origin 1");
        area.origin[1] = to_int32((*origin)[1], "origin 2");
        area.origin[2] = origin->size() >= 3 ? to_int32((*origin)[2], "origin 3") : 0;
    }
    read_cell_themes(doc, area);
    // A '?' becomes '.', but the cells that pad short rows stay void because a space is a known
    // kind.
    for (DresserCell& cell : area.cells)
        if (kKinds.find(cell.kind) == std::string_view::npos) cell.kind = cell_kind::floor;
    if (const OrderedJson* pois = json_find(doc, "pois"); pois && pois->is_array())
        for (const OrderedJson& poi : *pois) area.pois.push_back(poi_from_json(poi, area.pois.size() + 1));
    // Unlike the fields above, a style value that is not text is skipped without an error.
    if (const OrderedJson* styles = json_find(doc, "styles"); styles && styles->is_object())
        for (const auto& [key, value] : styles->items())
            if (value.is_string()) area.styles[key] = value.get<std::string>();
    return true;
}

}  // namespace

DresserArea::DresserArea(std::string theme_name, const std::vector<std::string>& row_texts,
                         const std::vector<std::string>& height_texts, std::uint32_t area_seed)
    : theme(std::move(theme_name)), seed(area_seed) {
    std::size_t widest = 0;
    for (const std::string& row : row_texts) widest = std::max(widest, row.size());
    columns = static_cast<std::int32_t>(widest);
    rows = static_cast<std::int32_t>(row_texts.size());
    // All cells start void with height 0, so short rows need no padding step: "###" over "#" gives
    // 3 columns and 6 cells, and cells 4 and 5 stay void.
    cells.assign(widest * row_texts.size(), DresserCell{});
    for (std::size_t r = 0; r < row_texts.size(); ++r) {
        const std::string& row = row_texts[r];
        const std::string* heights = r < height_texts.size() ? &height_texts[r] : nullptr;
        for (std::size_t c = 0; c < row.size(); ++c) {
            DresserCell& cell = cells[r * widest + c];
            cell.kind = row[c];
            if (heights && c < heights->size()) cell.height = height_of((*heights)[c]);
        }
    }
}

const DresserCell& DresserArea::cell(std::int32_t column, std::int32_t row) const {
    // Static, so the returned reference stays valid and callers can look at neighbours past the
    // edge without checking bounds.
    static const DresserCell outside{};
    if (column < 0 || row < 0 || column >= columns || row >= rows) return outside;
    return cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                 static_cast<std::size_t>(column)];
}

bool read_dresser_area(const std::string& text, DresserArea& area, std::string& error) {
    OrderedJson doc;
    if (!parse_json_text(text, "area", doc, error)) return false;
    try {
        json_require_object(doc, "the file");
        // A missing format reads as empty text and is refused here too.
        if (text_or(doc, "format") != "voren-area") {
            error = "area: format is not \"voren-area\"";
            return false;
        }
        return read_fields(doc, area, error);
    } catch (const std::exception& e) {
        error = std::string("area: bad field: ") + e.what();
        return false;
    }
}

}  // namespace vr
