#pragma once
#include <cstdint>

namespace vr {

class WorldObjects;
struct ShapeFrame;

// A world shape's frame shrunk to fit within max_w × max_h (never enlarged), for the small cells of a
// companion's slot column: each icon pixel takes the average colour of the frame area it covers, or
// stays transparent when more than 60 % of that area is. Kept for the run; null for a missing or
// empty frame.
const ShapeFrame* scaled_icon(const WorldObjects& world, std::uint32_t shape, std::uint32_t frame,
                              std::int32_t max_w, std::int32_t max_h);

}  // namespace vr
