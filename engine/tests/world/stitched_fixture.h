#pragma once
// Two maps side by side for the stitched world's tests: map 3 with its floor at x 1024..4095 and
// map 4, placed 4096 further in x, with its floor at x 0..2047; a seam joins them. Both floors run
// over y 1024..2047 and are 8 units thick, so a character stands on them at z 8.
#include <cstdint>
#include <string>
#include <vector>

#include "layout/world_layout_file.h"
#include "samples/game_files_writer.h"

namespace vr::test {

namespace seam {
inline constexpr std::uint32_t west = 3;
inline constexpr std::uint32_t east = 4;
inline constexpr std::int32_t east_dx = 4096;
inline constexpr std::uint16_t floor_shape = 20;  // land, solid, 256 x 256 x 8
inline constexpr std::int32_t tile = 256;
inline constexpr std::int32_t floor_y0 = 1024;
inline constexpr std::int32_t floor_y1 = 2048;
inline constexpr std::int32_t floor_top = 8;
}  // namespace seam

// Floor tiles covering x0..x1-1 by the common rows, anchored at their largest x and y.
inline std::vector<kit::MapItemDesc> floor_tiles(std::int32_t x0, std::int32_t x1) {
    std::vector<kit::MapItemDesc> out;
    for (std::int32_t y = seam::floor_y0; y < seam::floor_y1; y += seam::tile)
        for (std::int32_t x = x0; x < x1; x += seam::tile) {
            kit::MapItemDesc d;
            d.shape = seam::floor_shape;
            d.x = static_cast<std::uint16_t>(x + seam::tile - 1);
            d.y = static_cast<std::uint16_t>(y + seam::tile - 1);
            out.push_back(d);
        }
    return out;
}

inline WorldLayoutFile side_by_side_layout() {
    WorldLayoutFile layout;
    MapGroup west;
    west.maps = {seam::west};
    MapGroup east;
    east.maps = {seam::east};
    east.dx = seam::east_dx;
    layout.groups = {west, east};
    layout.seams.push_back({seam::west, seam::east, seam::east_dx, 0, 0});
    return layout;
}

inline constexpr const char* side_by_side_json =
    R"({"groups": [{"maps": [3]}, {"maps": [4], "offset": [4096, 0]}],
  "seams": [{"maps": [3, 4], "offset": [4096, 0]}], "links": [{"from_map": 3, "to_map": 4}]})";

}  // namespace vr::test
