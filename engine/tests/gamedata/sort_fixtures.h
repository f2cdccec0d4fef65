#pragma once
// Sort records built straight from world boxes, for sorter tests that need no shapes.
#include "gamedata/sort_record.h"
#include "gamedata/world_view.h"

#include <cstdint>

namespace vr::test {

// A record for the box with reference corner (x, y, z) and footprint (fx, fy, fz), seen from a camera at
// the origin; its sprite rectangle is the outline's bounding box.
inline SortRecord box_record(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t fx, std::int32_t fy,
                             std::int32_t fz) {
    SortRecord r;
    r.x = x;
    r.y = y;
    r.z = z;
    r.xleft = x - fx;
    r.yfar = y - fy;
    r.ztop = z + fz;
    r.sxbot = screen_x_of(x, y);
    r.sybot = screen_y_of(x, y, z);
    r.sxleft = screen_x_of(r.xleft, y);
    r.sxright = screen_x_of(x, r.yfar);
    r.sxtop = screen_x_of(r.xleft, r.yfar);
    r.sytop = screen_y_of(r.xleft, r.yfar, r.ztop);
    r.sx0 = r.sxleft;
    r.sx1 = r.sxright + 1;
    r.sy0 = r.sytop;
    r.sy1 = r.sybot + 1;
    r.flat = fz == 0;
    r.big_square = fx == fy && fx >= 128;
    r.thin_x = fx == 0;
    r.thin_y = fy == 0;
    return r;
}

}  // namespace vr::test
