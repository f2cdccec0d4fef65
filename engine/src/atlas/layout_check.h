#pragma once
// Whether a stitched world layout is usable: groups that do not lie on top of each other, heights
// that agree with the layers, seams that agree with their groups and links between placed maps.
#include <cstdint>
#include <string>
#include <vector>

#include "atlas/map_footprint.h"
#include "layout/world_layout.h"

namespace vr {

// The problems of the layout against the footprints of the maps, one line each, in this order: maps
// with a footprint in no group; per group in layout order, the groups of its layer it overlaps (seam-
// joined groups never count), its height against 256 x layer (a trim of 64 allowed) and its height
// clashes with earlier groups of other layers; then each seam; then each link. Each line holds at
// most 511 bytes. An empty list means the layout passed. It changes nothing, logs nothing and does
// not fail: unknown maps, missing footprints and empty groups are reported or skipped.
std::vector<std::string> check_world_layout(const WorldLayoutFile& layout,
                                            const std::vector<MapFootprint>& footprints);

// One problem of the check with what it is about, so that callers need not read names back out of
// the text (a group's name may hold blanks or words of the message).
struct LayoutProblem {
    enum class Kind { unplaced_map, overlap, height, shared_z, seam, link };
    std::string text;
    Kind kind = Kind::unplaced_map;
    // The two groups of an overlap or a shared-z problem, the one group of a height problem; -1 else.
    std::int32_t group_a = -1;
    std::int32_t group_b = -1;
};

// The same problems as check_world_layout, in the same order, each with its kind and groups.
std::vector<LayoutProblem> check_world_layout_problems(const WorldLayoutFile& layout,
                                                       const std::vector<MapFootprint>& footprints);

}  // namespace vr
