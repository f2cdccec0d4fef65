#pragma once
// Which map shows a chunk where the atlas lays two maps' chunks on the same spot: the others hide their
// copy, so that one map's items are not painted over another's.
#include <cstdint>
#include <vector>

#include "atlas/map_footprint.h"
#include "atlas/map_tiles.h"
#include "layout/world_layout.h"

namespace vr {

// One map's chunks that are not drawn (bit cx of row cy).
struct HiddenChunks {
    std::uint32_t map = 0;
    ChunkMask mask{};

    bool operator==(const HiddenChunks&) const = default;
};

// Chunks compete when they land on the same atlas chunk of the same layer. Without walk seams the map
// with most items in the chunk shows it (the map visited first on a tie; groups in order, maps in group
// order); with walk seams only seam partners compete, and on a tie the lower map number shows it. Returns
// one entry per map that hides at least one chunk, ascending by map; maps without a footprint are ignored.
std::vector<HiddenChunks> hidden_chunks(const AtlasLayout& layout, const std::vector<MapFootprint>& footprints);

// A group offset in whole chunks: divided by 512, rounded to the nearest, halves away from zero.
std::int64_t chunk_offset(std::int64_t offset);

}  // namespace vr
