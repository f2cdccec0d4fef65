#pragma once
// The "voren-area" file: one painted area as a JSON text meant to be read and edited by hand, with
// the cells as rows of characters and parallel rows of height digits and theme letters.
#include <cstdint>
#include <string>
#include <vector>

#include "editor/area.h"

namespace vr {

// Largest cell edge a file may give, in world units: a cell wider than the whole map grid is no
// cell an editor paints, and the bound keeps every world position of an area far inside 64 bits.
inline constexpr std::int32_t kMaxAreaCell = 32768;
// Columns and rows a file may reach, on either side of 0 (markers) or from 0 (row strings). The
// writer walks every place of the area's box, so a far marker would otherwise cost it billions of
// characters; 4096 cells of the smallest useful edge (8 units) already span the map grid.
inline constexpr std::int32_t kMaxAreaReach = 4096;

// The file text of the area, normalised (the area itself is not changed). Texts that are not valid
// UTF-8 are written with U+FFFD in place of the bad bytes; it never throws.
std::string write_area(const Area& area);

// Reads a file text (comments allowed). True with the target replaced as a whole; false with the
// error set and the target unchanged: "not a JSON object", "format is not \"voren-area\"", "bad
// version", "no \"rows\" array", "bad cell size", "origin must be [x, y, z]", "a POI has no x / y",
// or "bad field: " and what is wrong (a member of the wrong type, or a row or marker beyond
// kMaxAreaReach). It never throws.
bool read_area(Area& target, const std::string& text, std::string& error);

// Appends the member `key` holding the list, as the area file lays lists out (two blanks before the
// key, four before each element), without a trailing comma or newline.
void write_string_list(std::string& out, const std::string& key, const std::vector<std::string>& list);

// The list under `key` of a parsed object text: empty when absent or not an array; an element that
// is not a string reads as the empty string.
template <typename Json>
std::vector<std::string> read_string_list(const Json& object, const char* key) {
    std::vector<std::string> list;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array()) return list;
    for (const auto& e : *it) list.push_back(e.is_string() ? e.template get<std::string>() : std::string());
    return list;
}

}  // namespace vr
