/*
 * Turns an Area into its file text and back. Writing takes a normalised view of the area, lets
 * area_rows lay the stored cells out as three parallel lists of strings, and strings the members
 * together by hand in a fixed order. Reading goes the other way: read_area checks the frame of the
 * document, then passes one fresh Area through the scalar, cell and marker readers. Each reader
 * returns false with the error text set, and a half-filled Area is simply dropped. A member left
 * out by the writer relies on the reader supplying the same default.
 */
#include "editor/area_file.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "gamedata/json_field.h"
#include "gamedata/json_text.h"
#include "layout/json_text.h"

namespace vr {

namespace {

using json = OrderedJson;

// Letters are handed out from the left as new themes are met, so the first theme gets 'a' and the
// 27th 'A'. '.' and ' ' must stay out of the list: the rows use them for "no theme" and "no cell".
constexpr const char* kLegendLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
// Must equal the length of kLegendLetters (26 + 26 + 10), since it bounds the index into it.
constexpr std::size_t kLegendSize = 62;

// One marker as a single line of JSON. An empty prefab and a radius of 2 are left out; read_pois
// starts from the same 2, so the two places have to change together.
std::string marker_text(const AreaPoi& p) {
    nlohmann::json m = nlohmann::json::object();  // keys come out in byte order
    m["id"] = p.id;
    m["x"] = p.x;
    m["y"] = p.y;
    m["note"] = p.note;
    m["tags"] = p.tags;
    if (!p.prefab.empty()) m["prefab"] = p.prefab;
    if (p.radius != 2) m["radius"] = p.radius;
    return json_one_line(m);
}

// The three parallel strings of every row, and what the area needs written besides them.
struct AreaRows {
    // All three have one string per row, and within a row the strings are equally long, so the
    // same index in each speaks of the same cell.
    std::vector<std::string> rows, heights, themes;
    std::map<std::string, char> letters;  // theme -> legend letter
    bool has_heights = false;
    bool has_themes = false;
};

// Builds the strings in one pass over the ordered cells. Rows run from 0 to the last one that
// holds a cell or a marker, so a marker below the painted cells adds empty strings.
AreaRows area_rows(const Area& a) {
    AreaRows out;
    // The lowest value stands for "nothing found": without cells and markers it stays negative and
    // no rows come out.
    std::int32_t max_row = std::numeric_limits<std::int32_t>::min();
    if (!a.cells.empty()) max_row = a.cells.rbegin()->first.first;  // cells are ordered by row first
    for (const AreaPoi& p : a.pois) max_row = std::max(max_row, p.y);
    if (max_row < 0) return out;
    // Only the places up to each row's last cell are written, so the walk follows the stored cells
    // rather than the area's box.
    auto it = a.cells.lower_bound({0, std::numeric_limits<std::int32_t>::min()});
    // The counter is 64 bits wide so that it can pass max_row even when that is the largest 32-bit
    // value.
    for (std::int64_t row = 0; row <= max_row; ++row) {
        std::string r, h, t;
        for (; it != a.cells.end() && it->first.first == row; ++it) {
            const std::int32_t column = it->first.second;
            // A negative column has no place in a string, and would wrap the unsigned gap below to
            // a huge length.
            if (column < 0) continue;
            const AreaCell& c = it->second;
            // Columns ascend within a row and r is as long as the places written so far, so the
            // gap is never negative. With cells at columns 1 and 3, the first gap is 1 - 0 = 1 and
            // the second 3 - 2 = 1, which gives " . ." for two '.' cells.
            const std::size_t gap = static_cast<std::size_t>(column) - r.size();
            r.append(gap, ' ');
            h.append(gap, '0');
            t.append(gap, '.');
            r += c.kind;
            h += height_digit(c.height);
            if (c.height > 0) out.has_heights = true;
            char letter = '.';
            // A cell whose theme is the area's own is written like one without a theme, so only
            // real departures use up letters.
            if (!c.theme.empty() && c.theme != a.theme) {
                out.has_themes = true;
                const auto found = out.letters.find(c.theme);
                if (found != out.letters.end()) {
                    // A theme keeps the letter it got first, across all rows. Once all 62 are
                    // given out, a further theme finds none and its cells keep '.'.
                    letter = found->second;
                } else if (out.letters.size() < kLegendSize) {
                    letter = kLegendLetters[out.letters.size()];
                    out.letters.emplace(c.theme, letter);
                }
            }
            t += letter;
        }
        // Row strings never end in a blank, since only stored cells append to them.
        out.rows.push_back(std::move(r));
        out.heights.push_back(std::move(h));
        out.themes.push_back(std::move(t));
    }
    return out;
}

// A number member read as a whole number; a fraction is cut. A value of another type fails naming
// `where` and what it found, one beyond 64 bits as out of range.
bool whole_number(const json& v, const std::string& where, std::int64_t& out, std::string& error) {
    // The JSON library counts unsigned values as integers too. One above the signed range is cut
    // to the largest signed value here, where a plain cast would turn it negative; the callers'
    // range checks then still see it as large.
    if (v.is_number_integer()) {
        out = v.is_number_unsigned() ? static_cast<std::int64_t>(std::min<std::uint64_t>(
                                           v.get<std::uint64_t>(), std::numeric_limits<std::int64_t>::max()))
                                     : v.get<std::int64_t>();
        return true;
    }
    if (v.is_number_float()) {
        const double d = std::trunc(v.get<double>());
        // The bound lies below 2^63 (about 9.22e18), which keeps the cast defined, and the negated
        // comparison also turns away NaN. A value such as -3.7 has become -3 by now.
        if (!(std::fabs(d) < 9.0e18)) return error = "bad field: number out of range", false;
        out = static_cast<std::int64_t>(d);
        return true;
    }
    error = "bad field: " + where + ": expected a number, found " + json_kind(v);
    return false;
}

// An optional whole-number member; `where` names it in the error.
bool number_member(const json& o, const char* key, const std::string& where, std::int64_t& out,
                   std::string& error) {
    // An absent member succeeds and leaves `out` alone, so whatever the caller put there
    // beforehand is the default.
    const json* v = json_find(o, key);
    return !v || whole_number(*v, where, out, error);
}

// An optional 32-bit member. It is read in 64 bits and checked before narrowing, so a value that
// is too large fails rather than wraps.
bool i32_member(const json& o, const char* key, std::int32_t& out, std::string& error) {
    // Starting from the current value makes an absent member keep the field as it was.
    std::int64_t n = out;
    if (!number_member(o, key, key, n, error)) return false;
    if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
        return error = std::string("bad field: \"") + key + "\" out of range", false;
    out = static_cast<std::int32_t>(n);
    return true;
}

// An optional text member; `where` names it in the error ("pois 2: note").
bool text_member(const json& o, const char* key, const std::string& where, std::string& out,
                 std::string& error) {
    const json* v = json_find(o, key);
    if (!v) return true;
    if (!v->is_string())
        return error = "bad field: " + where + ": expected text, found " + json_kind(*v), false;
    out = v->get<std::string>();
    return true;
}

// Both ends count: -4096 and 4096 are still within reach.
bool within_reach(std::int64_t v) {
    return v >= -kMaxAreaReach && v <= kMaxAreaReach;
}

// The origin may be absent, which keeps the Area's default, or hold two or three whole numbers.
bool read_origin(const json& o, Area& a, std::string& error) {
    const json* v = json_find(o, "origin");
    if (!v) return true;
    if (!v->is_array() || v->size() < 2 || v->size() > 3) return error = "origin must be [x, y, z]", false;
    // In the order of the array's elements. The size check above keeps the index within these
    // three.
    std::int32_t* parts[] = {&a.origin.x, &a.origin.y, &a.origin.z};
    // With only [x, y] given, z is 0 and not the Area's default.
    a.origin.z = 0;
    for (std::size_t i = 0; i < v->size(); ++i) {
        const json& e = (*v)[i];
        if (!e.is_number()) return error = "origin must be [x, y, z]", false;
        std::int64_t n = 0;
        if (!whole_number(e, "origin " + std::to_string(i + 1), n, error)) return false;
        if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
            return error = "bad field: \"origin\" out of range", false;
        *parts[i] = static_cast<std::int32_t>(n);
    }
    return true;
}

bool read_scalars(const json& o, Area& a, std::string& error) {
    if (!text_member(o, "id", "id", a.id, error) || !text_member(o, "name", "name", a.name, error) ||
        !text_member(o, "theme", "theme", a.theme, error))
        return false;
    // The seed is read in 64 bits and then reduced modulo 2^32 without a range error: 4294967296
    // becomes 0 and -1 becomes 4294967295.
    std::int64_t seed = a.seed;
    if (!number_member(o, "seed", "seed", seed, error)) return false;
    a.seed = static_cast<std::uint32_t>(seed);
    if (!i32_member(o, "cell", a.cell, error) || !i32_member(o, "base_z", a.base_z, error) ||
        !i32_member(o, "level_z", a.level_z, error) || !i32_member(o, "layer", a.layer, error) ||
        !i32_member(o, "revision", a.revision, error))
        return false;
    if (a.cell < 1 || a.cell > kMaxAreaCell) return error = "bad cell size", false;
    return read_origin(o, a, error);
}

// Maps each letter to its theme. A missing or malformed legend gives an empty map, and entries
// with an empty key or a value that isn't text are passed over; neither is an error.
std::map<char, std::string> read_legend(const json& o) {
    std::map<char, std::string> legend;
    const json* v = json_find(o, "theme_legend");
    if (!v || !v->is_object()) return legend;
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& [key, value] : v->items())
        if (!key.empty() && value.is_string()) entries.emplace_back(key, value.get<std::string>());
    // Only the first byte of a key counts, so several keys can claim one letter. Sorting makes the
    // last in byte order win, whatever their order in the file: of "a" and "ab", "ab" decides the
    // theme of 'a'.
    std::sort(entries.begin(), entries.end());
    for (const auto& [key, theme] : entries) legend[key[0]] = theme;
    return legend;
}

// Rows decide which cells exist; heights and themes only add to them and may be absent, shorter or
// longer.
bool read_cells(const json& o, Area& a, std::string& error) {
    // An element that isn't text comes back as an empty string rather than being dropped, which
    // keeps the indices of the three lists in step.
    const std::vector<std::string> rows = read_string_list(o, "rows");
    const std::vector<std::string> heights = read_string_list(o, "heights");
    const std::vector<std::string> themes = read_string_list(o, "themes");
    // These two limits also make the later casts of the indices to 32 bits lossless.
    if (rows.size() > static_cast<std::size_t>(kMaxAreaReach))
        return error = "bad field: more than " + std::to_string(kMaxAreaReach) + " rows", false;
    const std::map<char, std::string> legend = read_legend(o);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].size() > static_cast<std::size_t>(kMaxAreaReach))
            return error = "bad field: row " + std::to_string(i) + " is longer than " +
                           std::to_string(kMaxAreaReach) + " cells",
                   false;
        for (std::size_t j = 0; j < rows[i].size(); ++j) {
            const char ch = rows[i][j];
            // A blank is a place without a cell, so nothing is stored for it.
            if (ch == ' ') continue;
            AreaCell cell;
            // An unknown character still makes a cell, as '.', so a typing slip in the file
            // doesn't leave a hole.
            cell.kind = is_cell_kind(ch) ? ch : '.';
            if (i < heights.size() && j < heights[i].size())
                cell.height = static_cast<std::uint8_t>(height_value(heights[i][j]));
            // A letter without a legend entry, as '.' normally is, leaves the cell's theme at its
            // default.
            if (i < themes.size() && j < themes[i].size())
                if (const auto it = legend.find(themes[i][j]); it != legend.end()) cell.theme = it->second;
            // The key is (row, column), the order area_rows depends on, while markers name the
            // column first as x.
            a.cells[{static_cast<std::int32_t>(i), static_cast<std::int32_t>(j)}] = std::move(cell);
        }
    }
    return true;
}

bool read_pois(const json& o, Area& a, std::string& error) {
    const json* list = json_find(o, "pois");
    // Markers are optional: a missing list, or a member that isn't an array, means none.
    if (!list || !list->is_array()) return true;
    for (const json& e : *list) {
        // Must come before the e["x"] and e["y"] below, because indexing a const JSON object needs
        // the key to be there.
        if (!e.is_object() || !e.contains("x") || !e.contains("y"))
            return error = "a POI has no x / y", false;
        AreaPoi p;
        // Counted from 1 for people: a.pois holds the markers read so far, so an error in the
        // third reads "pois 3: ...".
        const std::string where = "pois " + std::to_string(a.pois.size() + 1) + ": ";
        std::int64_t x = 0, y = 0, radius = 2;
        if (!whole_number(e["x"], where + "x", x, error) || !whole_number(e["y"], where + "y", y, error))
            return false;
        // Checked in 64 bits, before the casts below could wrap a far value into range.
        if (!within_reach(x) || !within_reach(y))
            return error = "bad field: a marker lies beyond " + std::to_string(kMaxAreaReach) + " cells",
                   false;
        p.x = static_cast<std::int32_t>(x);
        p.y = static_cast<std::int32_t>(y);
        if (!text_member(e, "id", where + "id", p.id, error) ||
            !text_member(e, "note", where + "note", p.note, error) ||
            !text_member(e, "prefab", where + "prefab", p.prefab, error) ||
            !number_member(e, "radius", where + "radius", radius, error))
            return false;
        // An oversized radius is cut to the 32-bit range, where an oversized position fails the
        // file.
        p.radius = static_cast<std::int32_t>(std::clamp<std::int64_t>(
            radius, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
        if (const json* tags = json_find(e, "tags"); tags && tags->is_array())
            for (const json& t : *tags)
                if (t.is_string()) p.tags.push_back(t.get<std::string>());
        // Covers an absent id as well as an empty one: the third marker becomes "poi3".
        if (p.id.empty()) p.id = "poi" + std::to_string(a.pois.size() + 1);
        a.pois.push_back(std::move(p));
    }
    return true;
}

}  // namespace

// Elements go in exactly as given, so they must be JSON already: write_area quotes its rows first,
// and marker_text yields whole objects.
void write_string_list(std::string& out, const std::string& key, const std::vector<std::string>& list) {
    out += "  " + json_text(key) + ": [";
    if (list.empty()) {
        out += "]";
        return;
    }
    // The separator stands before each element, and the comma only from the second on, so none
    // trails the last.
    for (std::size_t i = 0; i < list.size(); ++i) out += (i ? ",\n    " : "\n    ") + list[i];
    out += "\n  ]";
}

std::string write_area(const Area& area) {
    // The unsaved-changes test writes every area each time the document changes, so an area that is
    // normal already is written as it is rather than copied.
    std::optional<Area> moved;
    std::int32_t min_column = 0, min_row = 0;
    // Only the returned flag matters here; the two shift values are not used.
    if (area.normal_shift(min_column, min_row)) {
        moved = area;
        moved->normalize();
    }
    const Area& a = moved ? *moved : area;
    AreaRows rows = area_rows(a);
    // Takes its list by value so that the row strings can be moved in and quoted in place.
    const auto quoted = [](std::vector<std::string> list) {
        for (std::string& s : list) s = json_text(s);
        return list;
    };
    std::string out = "{\n  \"format\": \"voren-area\",\n  \"version\": 1,\n";
    out += "  \"id\": " + json_text(a.id) + ",\n";
    out += "  \"name\": " + json_text(a.name) + ",\n";
    out += "  \"theme\": " + json_text(a.theme) + ",\n";
    out += "  \"seed\": " + std::to_string(a.seed) + ",\n";
    out += "  \"cell\": " + std::to_string(a.cell) + ",\n";
    out += "  \"base_z\": " + std::to_string(a.base_z) + ",\n";
    out += "  \"level_z\": " + std::to_string(a.level_z) + ",\n";
    out += "  \"origin\": [" + std::to_string(a.origin.x) + ", " + std::to_string(a.origin.y) + ", " +
           std::to_string(a.origin.z) + "],\n";
    out += "  \"layer\": " + std::to_string(a.layer) + ",\n";
    out += "  \"revision\": " + std::to_string(a.revision) + ",\n";
    // Moves out only this one list; the flags and letters in `rows` are still needed below.
    write_string_list(out, "rows", quoted(std::move(rows.rows)));
    out += ",\n";
    // The heights are written only if some cell is above level 0.
    if (rows.has_heights) {
        write_string_list(out, "heights", quoted(std::move(rows.heights)));
        out += ",\n";
    }
    if (rows.has_themes) {
        write_string_list(out, "themes", quoted(std::move(rows.themes)));
        // Turns the map round, from letter to theme, the direction read_legend expects.
        nlohmann::json legend = nlohmann::json::object();
        for (const auto& [theme, letter] : rows.letters) legend[std::string(1, letter)] = theme;
        // write_string_list leaves its last line open, hence the comma in front.
        out += ",\n  \"theme_legend\": " + json_one_line(legend) + ",\n";
    }
    std::vector<std::string> markers;
    for (const AreaPoi& p : a.pois) markers.push_back(marker_text(p));
    // Written even when empty. As the last member it gets no comma, so anything added after it
    // must bring its own.
    write_string_list(out, "pois", markers);
    return out + "\n}\n";
}

bool read_area(Area& target, const std::string& text, std::string& error) {
    try {
        const json root = parse_json_with_comments(text);
        if (!root.is_object()) return error = "not a JSON object", false;
        const json* format = json_find(root, "format");
        if (!format || !format->is_string() || format->get<std::string>() != "voren-area")
            return error = "format is not \"voren-area\"", false;
        const json* version = json_find(root, "version");
        // A version written as 1.0 is a float and is refused; any whole number from 1 up passes.
        const bool whole = version && version->is_number_integer();
        if (!whole || (version->is_number_unsigned() ? version->get<std::uint64_t>() < 1
                                                     : version->get<std::int64_t>() < 1))
            return error = "bad version", false;
        const json* rows = json_find(root, "rows");
        if (!rows || !rows->is_array()) return error = "no \"rows\" array", false;
        // Starts fresh, so absent members take the Area's own defaults and not values from the
        // target.
        Area a;
        std::string why;
        // The readers run in this order and stop at the first failure, so a file with several
        // mistakes reports just one.
        if (!read_scalars(root, a, why) || !read_cells(root, a, why) || !read_pois(root, a, why))
            return error = why, false;
        target = std::move(a);
        return true;
    } catch (const std::exception& e) {  // only allocation can still fail; the target stays intact
        return error = std::string("bad field: ") + e.what(), false;
    }
}

}  // namespace vr
