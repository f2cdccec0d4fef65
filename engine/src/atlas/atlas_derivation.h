#pragma once
// Deriving the atlas layout from the game data alone: maps joined by teleporters are laid side by
// side, maps that share one coordinate space become one group, and maps that continue one another
// across a seam line up on their identical border items.
#include <cstdint>
#include <functional>
#include <vector>

#include "atlas/egg_links.h"
#include "atlas/map_footprint.h"
#include "layout/world_layout.h"

namespace vr {

class GameData;

// The offset vote between two maps' fixed items: vote_map_offset's signature without the game data.
using MapVote = std::function<std::int32_t(std::uint32_t map_a, std::uint32_t map_b, std::int32_t expected_dx,
                                           std::int32_t expected_dy, std::int32_t& dx, std::int32_t& dy)>;

// What the derivation reads: every map's footprint (ascending, none empty), the teleport connections
// and the vote.
struct AtlasInputs {
    std::vector<MapFootprint> footprints;
    std::vector<EggLink> links;
    MapVote vote;
};

// The atlas layout of the inputs: one group per component, sorted by smallest map, each with its
// offset, a `derived` note saying how it was placed and `from_data` for placements taken from the
// data; the comment filled, no walk seams. Deterministic; it does not fail. Without any footprint the
// layout has the comment and no group. With VOREN_ATLAS_DEBUG set, each candidate of the data rule is
// traced on the standard error stream as "candidate map U from map P: dense D, overlap O of N".
AtlasLayout derive_atlas_layout(const AtlasInputs& inputs);

// derive_atlas_layout over all_map_footprints, collect_map_eggs and vote_map_offset of the game data.
AtlasLayout generate_atlas_layout(const GameData& game_data);

}  // namespace vr
