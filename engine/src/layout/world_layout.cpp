/*
 * Linear searches over a layout's groups and seams; the first match wins.
 */
#include "layout/world_layout.h"

#include <algorithm>

namespace vr {

std::int32_t AtlasLayout::group_of_map(std::uint32_t map) const {
    for (std::size_t g = 0; g < groups.size(); ++g)
        if (std::find(groups[g].maps.begin(), groups[g].maps.end(), map) != groups[g].maps.end())
            return static_cast<std::int32_t>(g);
    return -1;
}

const LayoutSeam* WorldLayoutFile::find_seam(std::uint32_t first, std::uint32_t second) const {
    // Seams read from a file hold the smaller map number in `a`, so sorting the arguments lets (9,
    // 4) find seam 4-9.
    const std::uint32_t a = std::min(first, second);
    const std::uint32_t b = std::max(first, second);
    for (const LayoutSeam& seam : seams)
        if (seam.a == a && seam.b == b) return &seam;
    return nullptr;
}

}  // namespace vr
