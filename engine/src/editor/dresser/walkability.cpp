#include "editor/dresser/walkability.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "editor/dresser/dress_random.h"

namespace vr::dresser {

namespace {

constexpr std::int32_t kPositionsPerCell = 4;
constexpr std::int64_t kSpacing = 32;
// The figure's footprint reaches this far from a position's point on each side.
constexpr std::int64_t kHalfFoot = 32;
// A figure stands on a top at most this far above the painted floor, and steps between positions
// whose heights differ at most this much.
constexpr std::int64_t kStepUp = 8;
// Below this a surface_top answer means "none".
constexpr std::int32_t kNoStand = -100;
// The room a figure needs above its feet.
constexpr std::int64_t kHeadroom = 40;
// A point of interest is in reach within this distance of a reached position's centre.
constexpr std::int64_t kReach = 96;
// Entrances seed the positions this far around their cell's own.
constexpr std::int64_t kSeedMargin = 2;
constexpr std::int64_t kSeedSpan = 6;

std::int32_t held(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Whether a blocking piece other than a door or roof reaches into the figure's room above h.
bool blocked(const ValidationScene& scene, std::int64_t x, std::int64_t y, std::int64_t h) {
    for (std::int32_t r = scene.grid.row_of(held(y - kHalfFoot)); r <= scene.grid.row_of(held(y)); ++r)
        for (std::int32_t c = scene.grid.column_of(held(x - kHalfFoot)); c <= scene.grid.column_of(held(x));
             ++c)
            for (const std::uint64_t i : scene.grid.at(c, r)) {
                const ValidationScene::Piece& piece = scene.pieces[i];
                if ((piece.marks & (ValidationScene::door | ValidationScene::roof | ValidationScene::blocking)) !=
                    ValidationScene::blocking)
                    continue;
                const PieceBox& box = piece.box;
                if (box.z1 <= box.z0) continue;
                if (box.x1 >= x - kHalfFoot && box.x0 <= x + kHalfFoot - 1 && box.y1 >= y - kHalfFoot &&
                    box.y0 <= y + kHalfFoot - 1 && h < box.z1 && box.z0 < h + kHeadroom)
                    return true;
            }
    return false;
}

void build(const ValidationScene& scene, WalkGrid& grid, DressValidation& record) {
    const DresserArea& area = scene.area;
    grid.columns = held(std::int64_t{kPositionsPerCell} * area.columns);
    grid.rows = held(std::int64_t{kPositionsPerCell} * area.rows);
    const std::size_t count = static_cast<std::size_t>(grid.columns) * static_cast<std::size_t>(grid.rows);
    grid.surface.assign(count, WalkGrid::no_surface);
    grid.visited.assign(count, 0);
    for (std::int32_t sy = 1; sy < grid.rows; ++sy)
        for (std::int32_t sx = 1; sx < grid.columns; ++sx) {
            const std::int64_t x = kSpacing * sx, y = kSpacing * sy;
            const std::int64_t fh = scene.floor_height(sx / kPositionsPerCell, sy / kPositionsPerCell);
            const std::int32_t h =
                surface_top(scene, held(x - kHalfFoot), held(y - kHalfFoot), held(x + kHalfFoot - 1),
                            held(y + kHalfFoot - 1), held(fh + kStepUp), SurfaceKind::any);
            if (h < kNoStand) continue;
            if (surface_top(scene, held(x - 1), held(y - 1), held(x), held(y), h, SurfaceKind::land) <
                h - kStepUp)
                continue;
            if (blocked(scene, x, y, h)) continue;
            grid.surface[grid.index(sx, sy)] = h;
            ++record.positions;
        }
}

void flood(WalkGrid& grid) {
    for (std::size_t n = 0; n < grid.queue.size(); ++n) {
        const std::size_t at = grid.queue[n];
        const std::int64_t sx = static_cast<std::int64_t>(at % static_cast<std::size_t>(grid.columns));
        const std::int64_t sy = static_cast<std::int64_t>(at / static_cast<std::size_t>(grid.columns));
        const std::int64_t s = grid.surface[at];
        for (std::int64_t ny = sy - 1; ny <= sy + 1; ++ny)
            for (std::int64_t nx = sx - 1; nx <= sx + 1; ++nx) {
                if ((nx == sx && ny == sy) || !grid.inside(nx, ny)) continue;
                const std::size_t next = grid.index(nx, ny);
                if (grid.visited[next] || !grid.walkable(next)) continue;
                const std::int64_t step = std::int64_t{grid.surface[next]} - s;
                if (step > kStepUp || step < -kStepUp) continue;
                // A corner is cut only where both positions beside it can be stood on.
                if (nx != sx && ny != sy &&
                    !(grid.walkable(grid.index(nx, sy)) && grid.walkable(grid.index(sx, ny))))
                    continue;
                grid.visited[next] = 1;
                grid.queue.push_back(next);
            }
    }
}

// Seeds from the first floor cell (on the border only, when asked) whose block queues a position.
void seed_from_floor(const DresserArea& area, WalkGrid& grid, bool border_only) {
    for (std::int32_t r = 0; r < area.rows && grid.queue.empty(); ++r)
        for (std::int32_t c = 0; c < area.columns && grid.queue.empty(); ++c) {
            const bool border = r == 0 || c == 0 || c == area.columns - 1 || r == area.rows - 1;
            if (area.cell(c, r).kind == cell_kind::floor && (border || !border_only)) seed_cell(grid, c, r);
        }
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0);
}

// The positions whose points lie within kReach of lo..hi on one axis: a position n stands at
// kSpacing * n - 1. Gives an empty span (first > last) when none of 0..count - 1 does.
std::pair<std::int64_t, std::int64_t> positions_near(std::int64_t lo, std::int64_t hi, std::int32_t count) {
    const std::int64_t first = std::max<std::int64_t>(0, -floor_div(-(lo - kReach + 1), kSpacing));
    const std::int64_t last = std::min<std::int64_t>(std::int64_t{count} - 1, floor_div(hi + kReach + 1, kSpacing));
    return {first, last};
}

// Looks only at the reached positions around the point of interest, not the whole reached list, so
// the check costs the same however large the area is.
bool in_reach(const WalkGrid& grid, const PlacedPoi& poi) {
    const auto [x0, x1] = positions_near(poi.box[0], poi.box[2], grid.columns);
    const auto [y0, y1] = positions_near(poi.box[1], poi.box[3], grid.rows);
    for (std::int64_t sy = y0; sy <= y1; ++sy)
        for (std::int64_t sx = x0; sx <= x1; ++sx) {
            if (!grid.visited[grid.index(sx, sy)]) continue;
            const std::int64_t px = kSpacing * sx - 1;
            const std::int64_t py = kSpacing * sy - 1;
            // In 64 bits: a box from a file can lie anywhere.
            const std::int64_t dx = std::max<std::int64_t>({poi.box[0] - px, px - poi.box[2], 0});
            const std::int64_t dy = std::max<std::int64_t>({poi.box[1] - py, py - poi.box[3], 0});
            if (dx * dx + dy * dy <= kReach * kReach) return true;
        }
    return false;
}

}  // namespace

void seed_cell(WalkGrid& grid, std::int32_t column, std::int32_t row) {
    const std::int64_t c0 = std::int64_t{kPositionsPerCell} * column,
                       r0 = std::int64_t{kPositionsPerCell} * row;
    for (std::int64_t sy = r0 - kSeedMargin; sy <= r0 + kSeedSpan; ++sy)
        for (std::int64_t sx = c0 - kSeedMargin; sx <= c0 + kSeedSpan; ++sx) {
            if (!grid.inside(sx, sy)) continue;
            const std::size_t at = grid.index(sx, sy);
            if (!grid.walkable(at) || grid.visited[at]) continue;
            grid.visited[at] = 1;
            grid.queue.push_back(at);
        }
}

void check_walking(const ValidationScene& scene, DressValidation& record, std::int32_t& counter) {
    WalkGrid grid;
    build(scene, grid, record);
    for (const CellPos& entrance : scene.result.entrances) seed_cell(grid, entrance.column, entrance.row);
    if (grid.queue.empty()) seed_from_floor(scene.area, grid, true);
    if (grid.queue.empty()) seed_from_floor(scene.area, grid, false);
    flood(grid);
    record.reachable = static_cast<std::int32_t>(grid.queue.size());
    for (const PlacedPoi& poi : scene.result.pois) {
        if (!poi.placed || in_reach(grid, poi)) continue;
        record.unreachable_pois.push_back(poi.id);
        add_problem(record, "walk", "POI " + poi.id + " cannot be reached from the entrances", counter);
    }
}

}  // namespace vr::dresser
