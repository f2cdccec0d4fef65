#include "gamedata/sort_record.h"

namespace vr {

namespace {

// Outline sums are formed in 64 bits: positions of extra sprites are not bounded by the map's grid.
using Wide = std::int64_t;

}  // namespace

bool SortRecord::overlaps(const SortRecord& b) const {
    if (!(sx1 > b.sx0 && b.sx1 > sx0 && sy1 > b.sy0 && b.sy1 > sy0)) return false;
    if (!(sxright > b.sxleft && sxleft < b.sxright)) return false;
    {
        const Wide d = Wide{sxtop} - b.sxbot;
        const Wide e = Wide{sytop} - b.sybot;
        if (!(d + 2 * e < 0 && 2 * e - d < 0)) return false;
    }
    const Wide d = Wide{sxbot} - b.sxtop;
    const Wide e = 2 * (Wide{sybot} - b.sytop);
    return d < e && d + e > 0;
}

bool SortRecord::covers(const SortRecord& b) const {
    if (!(sx0 <= b.sx0 && sy0 <= b.sy0 && sx1 >= b.sx1 && sy1 >= b.sy1)) return false;
    if (!(sxright >= b.sxright && sxleft <= b.sxleft)) return false;
    {
        const Wide d = Wide{sxtop} - b.sxtop;
        const Wide e = 2 * (Wide{sytop} - b.sytop);
        if (!(d + e <= 0 && e - d <= 0)) return false;
    }
    const Wide d = Wide{sxbot} - b.sxbot;
    const Wide e = 2 * (Wide{sybot} - b.sybot);
    return d <= e && d + e >= 0;
}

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
