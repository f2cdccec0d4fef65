#pragma once
// Where a figure with a 64 x 64 footprint can stand in a dressed area, how far it gets from the
// entrances, and which placed points of interest lie out of its reach.
#include <cstdint>
#include <vector>

#include "editor/dresser/validator.h"

namespace vr::dresser {

// Positions every 32 units, four per cell on each axis. Position (sx, sy) stands for a figure covering
// x 32sx - 32 .. 32sx + 31 and y likewise.
struct WalkGrid {
    static constexpr std::int32_t no_surface = -1000;

    std::int32_t columns = 0;
    std::int32_t rows = 0;
    // The height a figure stands at, or no_surface where it cannot stand.
    std::vector<std::int32_t> surface;
    std::vector<std::uint8_t> visited;
    // Position indices in the order they were reached; nothing is ever taken out.
    std::vector<std::size_t> queue;

    bool inside(std::int64_t sx, std::int64_t sy) const {
        return sx >= 0 && sy >= 0 && sx < columns && sy < rows;
    }
    std::size_t index(std::int64_t sx, std::int64_t sy) const {
        return static_cast<std::size_t>(sy * columns + sx);
    }
    bool walkable(std::size_t at) const { return surface[at] >= no_surface + 1; }
};

// Queues the walkable, unvisited positions of the 9 x 9 block around the cell's positions.
void seed_cell(WalkGrid& grid, std::int32_t column, std::int32_t row);

// The walk grid, the flood from the entrances and the reach of the placed points of interest: fills
// positions, reachable and unreachable_pois and offers "walk" findings through `counter`.
void check_walking(const ValidationScene& scene, DressValidation& record, std::int32_t& counter);

}  // namespace vr::dresser
