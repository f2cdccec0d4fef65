#pragma once
// The dresser's one coupling to the engine: making dressed items into fixed items of a map, so that
// the ordinary world view draws them.
#include <cstdint>
#include <vector>

#include "world/current_map.h"
#include "world/map_record.h"

namespace vr {

// Creates the records, moved by the offset, as fixed items of `map`, lists each in its chunk and then
// runs the enter pass of every chunk that received one. Records that land outside x and y 0..32767 or
// z 0..255, or that the map's object table does not take, are left out. Gives the new object ids in
// the order of the records kept.
std::vector<std::uint16_t> place_dressed_items(CurrentMap& map, const std::vector<MapRecord>& records,
                                               std::int32_t x_offset, std::int32_t y_offset,
                                               std::int32_t z_offset);

}  // namespace vr
