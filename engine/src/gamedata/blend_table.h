#pragma once
#include "gamedata/palette.h"
#include "gamedata/surface8.h"

#include <memory>

namespace vr {

// Builds the blend table of a palette: for each pair of indices the index whose colour is nearest
// (weights 3, 4, 2 for red, green, blue) to the average of the two colours. Indices 8 to 14 are never
// chosen and the lowest index wins a tie. The table is symmetric. About 8 million distance tests:
// build it once, on first use, and keep it.
std::unique_ptr<BlendTable> build_blend_table(const PaletteColours& palette8);

}  // namespace vr
