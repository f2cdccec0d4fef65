#pragma once
#include <cstdint>
#include <vector>

namespace vr {

class CurrentMap;

// Appends the listed items whose point lies in x - range - xe .. x + range by y - range - ye ..
// y + range (bounds included), visiting only the chunks the box touches plus one on each side, row by
// row. Items with the engine flag 0x0010 are skipped; footprint and z play no part. With `recursive`
// each found item's contents follow it, depth first. Nothing when x + range or y + range is negative.
void area_search(const CurrentMap& map, std::int32_t x, std::int32_t y, std::int32_t range, bool recursive,
                 std::vector<std::uint16_t>& out, std::int32_t xe, std::int32_t ye);

// Appends the listed items that overlap item `id` in x and y and rest on its top (`above`) or carry it
// on theirs; nothing unless `id` is listed in the grid.
void surface_search(const CurrentMap& map, std::uint16_t id, bool above, std::vector<std::uint16_t>& out);

}  // namespace vr
