#pragma once
// Deriving the stitched world layout: every known map takes its place from the layout plan, maps
// whose identical border items line up become walkable seams, and the remaining teleporters and the
// critical-path links of map_links.json are kept as teleport links. Every group, seam and link says
// in its `derived` text how it was found.
#include <functional>
#include <string>
#include <vector>

#include "atlas/atlas_derivation.h"
#include "layout/world_layout.h"
#include "world/stitched_world.h"

namespace vr {

class GameData;

// A map's walk cells: StitchedWorld::place_map's signature without the game data.
using WalkCells = std::function<MapCells(std::uint32_t map)>;

// What the derivation reads: the footprints of every map with data (ascending, none empty), the
// teleport connections, the offset vote and the walk cells.
struct StitchInputs {
    std::vector<MapFootprint> footprints;
    std::vector<EggLink> links;
    MapVote vote;
    WalkCells walk_cells;
};

// The links of a map_links.json text (JSON, comments allowed) as layout links, in file order: each
// object of the root's "links" array that names a "to_map" other than its "from_map". A text that does
// not parse, or has no such array, gives none. A "from_map" that is missing makes a link from any map
// (from map 0, no from position, "from any map: " before its note).
std::vector<LayoutLink> read_usecode_links(const std::string& map_links_text);

// The stitched layout of the inputs and the map_links.json text (empty stands for "{}"): groups,
// comment, seams (with strips and crossing points), links, variants, layer texts and layout_revision
// 2; no walk seams. Deterministic; it reads no file, logs nothing and does not fail.
WorldLayoutFile derive_stitched_layout(const StitchInputs& inputs, const std::string& map_links_text);

// derive_stitched_layout over all_map_footprints, collect_map_eggs, vote_map_offset and
// StitchedWorld::place_map of the game data.
WorldLayoutFile derive_world_layout(const GameData& game_data, const std::string& map_links_text);

}  // namespace vr
