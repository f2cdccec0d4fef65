#include "gamedata/sort_record.h"

namespace vr {

namespace {

// Outline sums are formed in 64 bits: positions of extra sprites are not bounded by the map's grid.
using Wide = std::int64_t;

}  // namespace

bool SortRecord::contains(std::int32_t px, std::int32_t py) const {
    if (!(sx0 <= px && px < sx1 && sy0 <= py && py < sy1)) return false;
    if (!(sxleft <= px && px <= sxright)) return false;
    {
        const Wide d = Wide{sxtop} - px;
        const Wide e = 2 * (Wide{sytop} - py);
        if (!(d + e <= 0 && e - d <= 0)) return false;
    }
    const Wide d = Wide{sxbot} - px;
    const Wide e = 2 * (Wide{sybot} - py);
    return d <= e && d + e >= 0;
}

}  // namespace vr
