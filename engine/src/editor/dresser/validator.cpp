/*
 * Measures a finished dressing against its area and kit, and turns the findings into counts, a few
 * sample texts and one verdict. validate() builds a scene that works out a box and marks for each
 * item and enters the item in a cell grid; the checks then ask the grid for candidates near a
 * place instead of scanning the whole list. Support and floor coverage both rest on surface_top,
 * while overlaps and wall joints read the grid themselves. The checks share one record and run in
 * a fixed order, and the verdict is worked out after the last of them.
 */
#include "editor/dresser/validator.h"

#include <algorithm>
#include <limits>
#include <unordered_set>
#include <utility>

#include "editor/dresser/dress_random.h"
#include "editor/dresser/walkability.h"

namespace vr::dresser {

namespace {

// Doubles as the starting maximum in surface_top, so only tops above it can be returned.
constexpr std::int32_t kNone = -1000;
// Findings of each kind that keep their text.
constexpr std::int32_t kKeptTexts = 4;
constexpr std::int32_t kCell = 128;
// Wall joints are probed this far above the higher floor, at five points 32 apart across the joint.
constexpr std::int32_t kProbeLift = 4;
// Probes run from offset 48 in one cell to offset 48 in the next: 48, 80 and 112 lie before the
// border at 128, 144 and 176 beyond it.
constexpr std::int32_t kProbeStart = 48;
constexpr std::int32_t kProbeStep = 32;
constexpr std::int32_t kProbes = 5;
// The quarter centres at which a floor cell must be covered.
constexpr std::int32_t kQuarters[4][2] = {{32, 32}, {96, 32}, {32, 96}, {96, 96}};
// Pieces that stand on the floor of their cell by nature and are not tested for support.
constexpr const char* kGrounded[] = {"floor", "water", "ledge", "roof", "wall",
                                     "post",  "jamb",  "door",  "trim"};
// An item flagged so stands where it was put, on purpose.
constexpr std::uint16_t kNoSupportNeeded = 0x1000;

std::string cell_text(std::int32_t c, std::int32_t r) {
    return std::to_string(c) + "," + std::to_string(r);
}

// Wall, entrance and passage cells need floor too, so a cell can be subject to both the floor and
// the wall check.
bool floor_kind(char kind) {
    return kind == cell_kind::wall || kind == cell_kind::entrance || kind == cell_kind::floor ||
           kind == cell_kind::passage || kind == cell_kind::stairs;
}

// Passages count as wall cells here, but wall_joints drops any pair that has one.
bool wall_kind(char kind) {
    return kind == cell_kind::wall || kind == cell_kind::entrance || kind == cell_kind::passage;
}

// Widened before subtracting, so a box with extreme z bounds cannot overflow.
std::int64_t height_of(const PieceBox& box) {
    return std::int64_t{box.z1} - box.z0;
}

// Counts the finding counters of the five kinds, in the order their texts appear.
struct Counters {
    // These only ration the kept texts; the totals live in the record and are raised separately by
    // the checks.
    std::int32_t overlap = 0, support = 0, floor = 0, wall = 0, walk = 0;
};

class Checks {
public:
    Checks(const ValidationScene& scene, DressValidation& record) : m_scene(scene), m_record(record) {}

    // Finds pairs of solid items whose boxes share space. Each blocking item looks through the
    // grid cells under its own box and is compared only with items of a higher index, so a pair is
    // met from one side only.
    void overlaps() {
        const auto& items = m_scene.result.items;
        std::unordered_set<std::uint64_t> tested;
        for (std::size_t a = 0; a < items.size(); ++a) {
            const DressItem& first = items[a];
            if (!blocking(first)) continue;
            const PieceBox box = piece_box(m_scene.kit, first);
            tested.clear();
            for (std::int32_t r = m_scene.grid.row_of(box.y0); r <= m_scene.grid.row_of(box.y1); ++r)
                for (std::int32_t c = m_scene.grid.column_of(box.x0); c <= m_scene.grid.column_of(box.x1);
                     ++c)
                    for (const std::uint64_t b : m_scene.grid.at(c, r)) {
                        // Two items can share several cells; the set makes sure such a pair is
                        // tested, and so counted, once. It holds partners of the current item
                        // only, hence the clear for each new one.
                        if (b <= a || !tested.insert(b).second) continue;
                        const DressItem& second = items[b];
                        // Items of the same named point of interest may interlock. An empty name
                        // doesn't group items, so two without one are still compared.
                        if (!blocking(second) || (!first.poi.empty() && first.poi == second.poi)) continue;
                        const PieceBox other = piece_box(m_scene.kit, second);
                        // Bounds in x and y are inclusive, so boxes that share a single coordinate
                        // meet. Heights are half-open: a piece from 0 to 64 and one from 64 to 96
                        // are stacked, not overlapping.
                        if (other.x1 >= box.x0 && other.x0 <= box.x1 && other.y1 >= box.y0 &&
                            other.y0 <= box.y1 && other.z0 < box.z1 && box.z0 < other.z1) {
                            ++m_record.overlaps;
                            add_problem(m_record, "overlap",
                                        first.role + " " + std::to_string(first.shape) + " at " +
                                            cell_text(first.cell.column, first.cell.row) + " and " +
                                            second.role + " " + std::to_string(second.shape),
                                        m_counters.overlap);
                        }
                    }
        }
    }

    void support() {
        for (const DressItem& item : m_scene.result.items) {
            if (std::find(std::begin(kGrounded), std::end(kGrounded), item.role) != std::end(kGrounded))
                continue;
            if ((item.flags & kNoSupportNeeded) != 0 || item.z <= 0) continue;
            const PieceBox box = piece_box(m_scene.kit, item);
            // Support at one spot under the box is enough, but it must match exactly. An item at z
            // 64 over tops 32 and 64 passes; over 32 and 60 the result is 60 and the item is
            // counted. Tops above 64 are ignored, so a taller neighbour neither helps nor hides
            // the right surface.
            if (surface_top(m_scene, box.x0, box.y0, box.x1, box.y1, item.z, SurfaceKind::any) == item.z)
                continue;
            ++m_record.unsupported;
            add_problem(m_record, "unsupported",
                        item.role + " " + std::to_string(item.shape) + " at " +
                            cell_text(item.cell.column, item.cell.row),
                        m_counters.support);
        }
    }

    void floor_coverage() {
        const DresserArea& area = m_scene.area;
        for (std::int32_t r = 0; r < area.rows; ++r)
            for (std::int32_t c = 0; c < area.columns; ++c) {
                if (!floor_kind(area.cell(c, r).kind)) continue;
                ++m_record.floor_cells;
                const std::int32_t z = m_scene.floor_height(c, r);
                bool covered = true;
                for (const auto& q : kQuarters) {
                    const std::int32_t x = kCell * c + q[0], y = kCell * r + q[1];
                    // A query for a single point, limited to the floor height: a higher floor is
                    // ignored and a lower one gives a different z, so both leave the quarter
                    // uncovered.
                    if (surface_top(m_scene, x, y, x, y, z, SurfaceKind::land) != z) {
                        covered = false;
                        // One bare quarter settles the cell, which keeps uncovered_cells a count
                        // of cells, not of quarters.
                        break;
                    }
                }
                if (covered) continue;
                ++m_record.uncovered_cells;
                add_problem(m_record, "floor",
                            "cell " + cell_text(c, r) + " not covered at z " + std::to_string(z),
                            m_counters.floor);
            }
    }

    void wall_joints() {
        const DresserArea& area = m_scene.area;
        for (std::int32_t r = 0; r < area.rows; ++r)
            for (std::int32_t c = 0; c < area.columns; ++c) {
                const char kind = area.cell(c, r).kind;
                if (!wall_kind(kind)) continue;
                // Looking only right and down visits each pair of neighbours once.
                for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}}) {
                    const std::int32_t nc = c + dx, nr = r + dy;
                    if (nc >= area.columns || nr >= area.rows) continue;
                    const char next = area.cell(nc, nr).kind;
                    if (!wall_kind(next) || kind == cell_kind::passage || next == cell_kind::passage)
                        continue;
                    ++m_record.wall_links;
                    // The higher floor decides: with floors at 0 and 64 the probes sit at 68, so a
                    // wall from 0 to 64 leaves a gap and one from 0 to 192 closes it. The sum is
                    // 64-bit because floor_height may return the largest 32-bit value.
                    const std::int64_t zt =
                        std::int64_t{std::max(m_scene.floor_height(c, r), m_scene.floor_height(nc, nr))} +
                        kProbeLift;
                    for (std::int32_t p = 0; p < kProbes; ++p) {
                        // For a joint to the right of column 2, x takes 304, 336, 368, 400 and 432
                        // across the border at 384, while y stays at offset 48 of the row.
                        const std::int32_t x = kCell * c + kProbeStart + dx * kProbeStep * p;
                        const std::int32_t y = kCell * r + kProbeStart + dy * kProbeStep * p;
                        if (walled(x, y, zt)) continue;
                        ++m_record.wall_gaps;
                        add_problem(m_record, "wall",
                                    "gap between " + cell_text(c, r) + " and " + cell_text(nc, nr),
                                    m_counters.wall);
                        // A joint counts as one gap however many of its probes fail.
                        break;
                    }
                }
            }
    }

    // Handed out by reference so that the walking check, which lives outside this class, rations
    // its texts through the same add_problem scheme.
    std::int32_t& walk_counter() { return m_counters.walk; }

private:
    // The flag alone is not enough: a flat piece takes up no height and cannot collide.
    bool blocking(const DressItem& item) const {
        return has_kit_flags(m_scene.kit, item.shape, kit_mask::blocking) &&
               height_of(piece_box(m_scene.kit, item)) > 0;
    }

    bool walled(std::int32_t x, std::int32_t y, std::int64_t zt) const {
        for (const std::uint64_t i : m_scene.grid.at(m_scene.grid.column_of(x), m_scene.grid.row_of(y))) {
            const DressItem& item = m_scene.result.items[i];
            // Floor pieces are passed over even if their shape carries the wall flag, so a floor
            // cannot close a joint.
            if (!has_kit_flags(m_scene.kit, item.shape, kit_mask::wall) || item.role == "floor") continue;
            const PieceBox box = piece_box(m_scene.kit, item);
            if (box.x0 <= x && x <= box.x1 && box.y0 <= y && y <= box.y1 && box.z0 <= zt && zt < box.z1)
                return true;
        }
        return false;
    }

    const ValidationScene& m_scene;
    DressValidation& m_record;
    Counters m_counters;
};

}  // namespace

// One shared bit is enough, not the whole mask. A shape the kit doesn't list has no flags, so it
// neither blocks, carries nor closes a wall.
bool has_kit_flags(const TileKit& kit, std::uint16_t shape, std::uint16_t mask) {
    const auto found = kit.shapes.find(shape);
    return found != kit.shapes.end() && (found->second.tflags & mask) != 0;
}

ValidationScene::ValidationScene(const DressResult& dressed, const DresserArea& dressed_area,
                                 const TileKit& tile_kit)
    : result(dressed),
      area(dressed_area),
      kit(tile_kit),
      grid(tile_kit, dressed.items, dressed_area.columns, dressed_area.rows) {
    // Pieces are appended in item order because the grid hands out item indexes, and surface_top
    // uses those directly on this list.
    pieces.reserve(result.items.size());
    for (std::size_t i = 0; i < result.items.size(); ++i) {
        grid.add(i);
        const DressItem& item = result.items[i];
        Piece piece{piece_box(kit, item), 0};
        if (item.role == "roof") piece.marks |= roof;
        if (item.role == "door") piece.marks |= door;
        if (has_kit_flags(kit, item.shape, kit_mask::any_surface)) piece.marks |= any_surface;
        if (has_kit_flags(kit, item.shape, kit_mask::land_surface)) piece.marks |= land_surface;
        if (has_kit_flags(kit, item.shape, kit_mask::blocking)) piece.marks |= blocking;
        pieces.push_back(piece);
    }
}

std::int32_t ValidationScene::floor_height(std::int32_t column, std::int32_t row) const {
    // Worked out in 64 bits and then clamped, so extreme areas give a limit value instead of
    // wrapping. With base 0 and level 64, a cell of height 2 has its floor at 128.
    const std::int64_t z =
        std::int64_t{area.base_z} + std::int64_t{area.level_z} * area.cell(column, row).height;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(z, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

std::int32_t surface_top(const ValidationScene& scene, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                         std::int32_t y1, std::int32_t zmax, SurfaceKind kind) {
    const std::uint8_t surface =
        kind == SurfaceKind::land ? ValidationScene::land_surface : ValidationScene::any_surface;
    std::int32_t best = kNone;
    // The cells are those the grid has keys for, as when the pieces were added.
    for (std::int32_t r = scene.grid.row_of(y0); r <= scene.grid.row_of(y1); ++r)
        for (std::int32_t c = scene.grid.column_of(x0); c <= scene.grid.column_of(x1); ++c)
            for (const std::uint64_t i : scene.grid.at(c, r)) {
                const ValidationScene::Piece& piece = scene.pieces[i];
                // One comparison asks for the surface mark and the absence of the roof mark. For
                // land the mask is 8 + 1 = 9: a land piece with marks 12 gives 8 and passes, a
                // roof with marks 13 gives 9 and is dropped.
                if ((piece.marks & (surface | ValidationScene::roof)) != surface) continue;
                const PieceBox& box = piece.box;
                if (box.x1 < x0 || box.x0 > x1 || box.y0 > y1 || box.y1 < y0) continue;
                // A piece met again in another cell changes nothing, since only a strictly higher
                // top replaces the best.
                if (box.z1 <= zmax && box.z1 > best) best = box.z1;
            }
    return best;
}

void add_problem(DressValidation& record, const std::string& prefix, const std::string& detail,
                 std::int32_t& counter) {
    // The counter rises on every call, so the fifth finding of a kind and later ones add no text.
    // Callers raise the record's own total themselves.
    if (counter++ < kKeptTexts) record.problems.push_back(prefix + ": " + detail);
}

DressValidation validate(const DressResult& result, const DresserArea& area, const TileKit& kit) {
    DressValidation record;
    const ValidationScene scene(result, area, kit);
    Checks checks(scene, record);
    // The order of these calls is the order of the texts in the record's problem list.
    checks.overlaps();
    checks.support();
    checks.floor_coverage();
    checks.wall_joints();
    // Has to come before the verdict, which reads the reachable count and the list of unreachable
    // points.
    check_walking(scene, record, checks.walk_counter());
    record.floor_covered = record.uncovered_cells == 0;
    record.walls_closed = record.wall_gaps == 0;
    // An empty list of unreachable points is not enough: with nothing reachable at all the result
    // is not walkable.
    record.walkable = record.reachable > 0 && record.unreachable_pois.empty();
    record.ok = record.floor_covered && record.walls_closed && record.walkable && record.overlaps == 0 &&
                record.unsupported == 0;
    return record;
}

}  // namespace vr::dresser
