#pragma once
// The dressed-area file, "format" "voren-dressed": the area's identity and placement, every dressed
// item with the role and cell that placed it, the points of interest, entrances, warnings and
// validation. The world editor writes one per dressing; the map viewer reads it to show the items.
#include <array>
#include <string>
#include <vector>

#include "editor/dresser/dress_result.h"
#include "editor/dresser/dresser_area.h"
#include "world/map_record.h"

namespace vr {

// The file's text: keys in a fixed order, laid out at width 110, ended by a line break.
std::string write_dressed(const DresserArea& area, const DressResult& result);

// Reads a dressed file's items as map records (relative to the area's corner) and its origin. Items
// whose x or y lies outside 0..65535 or z outside 0..255 are left out; shape, flags and quality keep
// their low 16 bits, frame, npcnum and mapnum their low 8. On failure gives false with an error text
// beginning "dressed: "; the list and origin are untouched until the format has been checked.
bool read_dressed(const std::string& text, std::vector<MapRecord>& items, std::array<std::int32_t, 3>& origin,
                  std::string& error);

// The result's items as map records in order, positions held to the records' ranges and frames cut to
// 8 bits; items of role "roof" are left out unless `keep_roofs`.
std::vector<MapRecord> dressed_items(const DressResult& result, bool keep_roofs);

}  // namespace vr
