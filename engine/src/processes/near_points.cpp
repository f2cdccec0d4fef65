/*
 * Answers whether a point lies near by keeping all points in one array and chaining those of a
 * cell through indexes. A hash table with linear probing leads from a cell to the head of its
 * chain, for adding and asking alike. Growing refiles the slots and leaves the chains untouched.
 */
#include "processes/near_points.h"

namespace vr {

namespace {

constexpr std::int32_t cell_shift = 4;  // 16-unit cells: twice the radius
constexpr std::int32_t radius = 8;
constexpr std::int64_t radius_sq = radius * radius;

std::size_t cell_hash(std::int32_t cx, std::int32_t cy) {
    const std::uint64_t h = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(cx)) << 32 |
                             static_cast<std::uint32_t>(cy)) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h >> 20);
}

}  // namespace

void NearPoints::clear() {
    points.clear();
    for (Slot& s : slots) s = Slot{};
    used = 0;
}

// Masking needs a table size that is a power of two, and the probing ends for a new cell only
// because some slot stays empty.
std::size_t NearPoints::find_slot(std::int32_t cx, std::int32_t cy) const {
    const std::size_t mask = slots.size() - 1;
    std::size_t i = cell_hash(cx, cy) & mask;
    while (slots[i].head >= 0 && (slots[i].cx != cx || slots[i].cy != cy)) i = (i + 1) & mask;
    return i;
}

void NearPoints::grow() {
    std::vector<Slot> old = std::move(slots);
    slots.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
    for (const Slot& s : old)
        if (s.head >= 0) slots[find_slot(s.cx, s.cy)] = s;
}

void NearPoints::reserve(std::size_t count) {
    points.reserve(count);
    while (slots.size() < 2 * (count + 1)) grow();
}

void NearPoints::add(std::int32_t x, std::int32_t y, std::int32_t z) {
    // Keeps the table at most half full: with 512 of 1024 slots used, the next add doubles it.
    // This comes before the slot reference is taken, which growing would invalidate.
    if (2 * (used + 1) > slots.size()) grow();
    Slot& slot = slots[find_slot(x >> cell_shift, y >> cell_shift)];
    if (slot.head < 0) {
        slot.cx = x >> cell_shift;
        slot.cy = y >> cell_shift;
        ++used;
    }
    points.push_back({x, y, z, slot.head});
    slot.head = static_cast<std::int32_t>(points.size() - 1);
}

bool NearPoints::near(std::int32_t x, std::int32_t y, std::int32_t z) const {
    // Without points the table may have no slots at all to look into.
    if (points.empty()) return false;
    // A near point differs by less than the radius on every axis.
    for (std::int32_t cy = (y - radius + 1) >> cell_shift; cy <= (y + radius - 1) >> cell_shift; ++cy)
        for (std::int32_t cx = (x - radius + 1) >> cell_shift; cx <= (x + radius - 1) >> cell_shift; ++cx)
            for (std::int32_t i = slots[find_slot(cx, cy)].head; i >= 0; i = points[static_cast<std::size_t>(i)].next) {
                const Point& p = points[static_cast<std::size_t>(i)];
                const std::int64_t dx = x - p.x, dy = y - p.y, dz = z - p.z;
                // The limit is strict: 8 apart on one axis gives 64, which is not near.
                if (dx * dx + dy * dy + dz * dz < radius_sq) return true;
            }
    return false;
}

}  // namespace vr
