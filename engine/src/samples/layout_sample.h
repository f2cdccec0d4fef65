#pragma once
// The layout sample: maps of the sample game joined by teleporters, for deriving the atlas layout.
#include <cstdint>

#include "samples/sample_game.h"

namespace vr::kit {

// Map numbers and offsets of the layout sample.
namespace layout_sample {
inline constexpr std::uint32_t root_map = 40;    // the atlas's root
inline constexpr std::uint32_t shared_map = 41;  // joined to map 40 within 300 units: one coordinate space
inline constexpr std::uint32_t seam_west = 7;    // joined to map 40 by a far teleport
inline constexpr std::uint32_t seam_east = 8;    // continues map 7: identical rocks line up across the seam
inline constexpr std::uint32_t lonely_map = 12;  // no teleporter leads there
// The offset of map 8's items onto map 7's identical rocks, and the shift of the teleport between them.
inline constexpr std::int32_t seam_dx = 4000;
inline constexpr std::int32_t seam_dy = 500;
inline constexpr std::int32_t teleport_dx = 4090;
inline constexpr std::int32_t teleport_dy = 430;
// The plan's offset of the Cemetery (map 6) from the East Road (map 5).
inline constexpr std::int32_t road_to_cemetery_dx = 2049;
inline constexpr std::int32_t road_to_cemetery_dy = -18992;
}  // namespace layout_sample

struct LayoutSampleDesc {
    // The rocks maps 7 and 8 both hold at the seam offset; 40 make a seam, fewer a plain teleport.
    std::uint32_t seam_items = 40;
    // Adds maps numbered as the stitched world's plan knows them: the East Road (5) and the Cemetery
    // (6) lying on one another's ground at their declared seam, Carthax Lake in its two states (16
    // and 26) and the catacombs (49 and 50) under Tenebrae, each reached by teleporters.
    bool plan_maps = false;
};

// Adds the layout sample's maps to a game (the sample game's map 3 keeps its items and is joined to
// map 40): teleporter eggs (family 8) and destination eggs with matching numbers, a pair of maps
// within 300 units, a pair lined up on identical items, and a map without links.
void add_layout_sample(SampleGameDesc& game, const LayoutSampleDesc& desc = {});

}  // namespace vr::kit
