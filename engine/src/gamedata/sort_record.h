#pragma once
#include <cstdint>
#include <vector>

namespace vr {

// One drawn item of a world view render: its world box, its screen outline and sprite rectangle, the
// type flags that decide paint order, and its place in the paint order. All screen values are relative
// to the camera's screen point (the surface's centre).
struct SortRecord {
    // Bit that marks a key as an index into the render's extra sprites rather than an object id.
    static constexpr std::uint32_t extra_sprite_key = 0x40000000;

    std::uint32_t key = 0;  // object id, or extra sprite index | extra_sprite_key
    std::uint16_t objid = 0;
    std::uint16_t shape = 0;  // what is drawn
    std::uint16_t frame = 0;
    bool flipped = false;
    bool fallen = false;  // the frame is drawn turned a quarter (WorldView::Appearance::fallen)

    // The box runs from (xleft, yfar, z) to (x, y, ztop).
    std::int32_t x = 0, y = 0, z = 0;
    std::int32_t xleft = 0, yfar = 0, ztop = 0;

    // Outline: (sxbot, sybot) is the screen point of (x, y, z); sxleft the screen x of (xleft, y);
    // sxright the screen x of (x, yfar); (sxtop, sytop) the screen point of (xleft, yfar, ztop).
    std::int32_t sxleft = 0, sxright = 0, sxtop = 0, sytop = 0, sxbot = 0, sybot = 0;
    // The sprite's rectangle: left and top inclusive, right and bottom exclusive.
    std::int32_t sx0 = 0, sy0 = 0, sx1 = 0, sy1 = 0;

    bool flat = false;        // footprint z is 0
    bool big_square = false;  // footprint x equals footprint y and is at least 128
    bool thin_x = false;      // set on insertion: x == xleft
    bool thin_y = false;      // set on insertion: y == yfar
    bool occludes = false;    // hides records it covers completely
    bool solid = false, draw = false, roof = false, land = false, fixed = false, noisy = false;
    bool translucent = false;  // of the drawn shape
    bool animated = false;
    bool occluded = false;  // covered by an occluding record: never painted

    std::uint8_t paint_state = 0;    // 0 not visited, 1 being painted, 2 painted
    std::int32_t paint_number = -1;  // position in paint order; -1 until painted
    // Indices of the records painted before this one, kept in `z_order_before` order.
    std::vector<std::int32_t> dependencies;

    // The sprite rectangles meet and the two outlines overlap.
    bool overlaps(const SortRecord& other) const;
    // This record's sprite rectangle and outline hold all of `other`'s (the occludes test is the caller's).
    bool covers(const SortRecord& other) const;
    // This record is listed before `other`: lower z, or the same z with this one flat and `other` not.
    bool z_order_before(const SortRecord& other) const {
        return z < other.z || (z == other.z && flat && !other.flat);
    }
    // The screen point lies inside the sprite rectangle and the outline.
    bool contains(std::int32_t px, std::int32_t py) const;
};

// Inline: the sorter asks these of every pair of records whose sprites meet. Outline sums are formed
// in 64 bits, as positions of extra sprites are not bounded by the map's grid.

// The outline part of `SortRecord::overlaps`, for records whose sprite rectangles are known to meet:
// of anything with the outline's fields (sxleft, sxright, sxtop, sytop, sxbot, sybot), so that the
// sorter can test copies it keeps close together.
template <typename A, typename B>
bool outlines_meet(const A& a, const B& b) {
    // Every test made, with no early way out: pairs of sprites that meet overlap about as often as not,
    // so branches would be guessed wrong.
    const std::int64_t d1 = std::int64_t{a.sxtop} - b.sxbot;
    const std::int64_t e1 = std::int64_t{a.sytop} - b.sybot;
    const std::int64_t d2 = std::int64_t{a.sxbot} - b.sxtop;
    const std::int64_t e2 = 2 * (std::int64_t{a.sybot} - b.sytop);
    return (a.sxright > b.sxleft) & (a.sxleft < b.sxright) & (d1 + 2 * e1 < 0) & (2 * e1 - d1 < 0) &
           (d2 < e2) & (d2 + e2 > 0);
}

inline bool SortRecord::overlaps(const SortRecord& b) const {
    return sx1 > b.sx0 && b.sx1 > sx0 && sy1 > b.sy0 && b.sy1 > sy0 && outlines_meet(*this, b);
}

inline bool SortRecord::covers(const SortRecord& b) const {
    if (!(sx0 <= b.sx0 && sy0 <= b.sy0 && sx1 >= b.sx1 && sy1 >= b.sy1)) return false;
    if (!(sxright >= b.sxright && sxleft <= b.sxleft)) return false;
    {
        const std::int64_t d = std::int64_t{sxtop} - b.sxtop;
        const std::int64_t e = 2 * (std::int64_t{sytop} - b.sytop);
        if (!(d + e <= 0 && e - d <= 0)) return false;
    }
    const std::int64_t d = std::int64_t{sxbot} - b.sxbot;
    const std::int64_t e = 2 * (std::int64_t{sybot} - b.sybot);
    return d <= e && d + e >= 0;
}

}  // namespace vr
