#pragma once
// A growing set of points that answers whether any of them lies near a given point.
#include <cstdint>
#include <vector>

namespace vr {

// Points filed by 16-unit cells in x and y, so that a question looks at the few points of the cells
// round it instead of at all of them. Near means a squared distance in x, y and z below 64 (within 8
// units), the only radius the pathfinder asks about.
class NearPoints {
public:
    void clear();
    void add(std::int32_t x, std::int32_t y, std::int32_t z);
    // Room for `count` points in as many cells, so that adding them asks the heap for nothing.
    void reserve(std::size_t count);
    bool near(std::int32_t x, std::int32_t y, std::int32_t z) const;
    std::size_t size() const { return points.size(); }

private:
    struct Point {
        std::int32_t x, y, z;
        std::int32_t next;  // the next point of the same cell, -1 at the end
    };
    struct Slot {
        std::int32_t cx = 0, cy = 0;
        std::int32_t head = -1;  // -1: an empty slot
    };
    std::size_t find_slot(std::int32_t cx, std::int32_t cy) const;
    void grow();

    std::vector<Point> points;
    std::vector<Slot> slots;
    std::size_t used = 0;
};

}  // namespace vr
