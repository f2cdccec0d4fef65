#pragma once
#include <cstdint>
#include <vector>

namespace vr {

// A point of the world in world units.
struct ViewPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
};

// What the world view needs of one item to place, sort and paint it. The world turns its items into
// these when it hands them to the view.
struct PlacedItem {
    static constexpr std::uint16_t flag_invisible = 0x0010;
    static constexpr std::uint16_t flag_flipped = 0x0020;
    static constexpr std::uint16_t ext_see_through = 0x0080;

    std::uint16_t objid = 0;
    std::uint16_t shape = 0;
    std::uint16_t frame = 0;
    std::uint16_t flags = 0;      // the item's status flags
    std::uint16_t ext_flags = 0;  // the item's extended flags
    std::int32_t x = 0;           // largest x and y of the item's box, lowest z
    std::int32_t y = 0;
    std::int32_t z = 0;
};

// The part of the world a render can show, as the screen points of item anchors before the camera is
// taken off (x/4 - y/4, x/8 + y/8 - z): an item whose anchor lies outside has no pixel on the surface.
struct ViewWindow {
    std::int64_t x0 = 0, y0 = 0;  // inclusive
    std::int64_t x1 = 0, y1 = 0;  // inclusive
    // Characters (object ids 1 to 255) may show from anywhere: the render's hooks move or reshape them.
    bool all_characters = false;
};

// The map a world view draws: the items in the order the view collects them, and the roof over a point.
// The world's current map implements this.
class ViewMap {
public:
    virtual ~ViewMap() = default;
    // Appends every item of the map to `out` (chunk rows from chunk y 0, each row from chunk x 0, each
    // chunk's items in list order, only non-empty chunks). `out` arrives empty with its memory kept.
    virtual void collect(std::vector<PlacedItem>& out) const = 0;
    // Appends the items that a render may show through `window`, in the order `collect` gives them:
    // every item of `collect` whose anchor may lie in the window, and perhaps some that do not. The
    // render collects with this; a map that cannot tell where its items are collects them all.
    virtual void collect_in(std::vector<PlacedItem>& out, const ViewWindow& window) const {
        static_cast<void>(window);
        collect(out);
    }
    // The z at which the roof over `point` starts; 0x10000 when there is none.
    virtual std::int32_t roof_cutoff(const ViewPoint& point) const = 0;
};

}  // namespace vr
