#pragma once
// The map dresser's entry: a painted area and the tile kit in, the game items that dress it out.
#include <cstdint>

#include "editor/dresser/dress_result.h"
#include "editor/dresser/dresser_area.h"
#include "editor/dresser/tile_kit.h"

namespace vr {

// Dresses the area with pieces of the kit. Seed 0 means the area's own seed. Always gives a result:
// what the kit lacks becomes lines of `warnings`, and the same area, kit, seed and options give the
// same result, item for item.
DressResult dress_area(const DresserArea& area, const TileKit& kit, std::uint32_t seed, DressOptions options);

}  // namespace vr
