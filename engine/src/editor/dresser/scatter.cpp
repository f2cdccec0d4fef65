// Phase 7 of the generator: now and then a light on floor beside a wall, and a plant, tree or piece of
// decoration on floor in the open. It keeps clear of entrances and of the cells points of interest took,
// and indoors keeps to pieces that fit under the room's walls.
#include <algorithm>
#include <set>
#include <utility>

#include "editor/dresser/dress_random.h"
#include "editor/dresser/generator.h"

namespace vr::dresser {

namespace {

// Side of one map cell in world units; cell (2, 0) covers x from 256 to 383.
constexpr std::int32_t kCell = 128;
// Step between the places a piece can take within its cell.
constexpr std::int32_t kLattice = 32;
constexpr double kLightChance = 0.05;
// A theme's scatter share is raised by this and capped, so that every theme shows a little and none
// crowds its floor.
constexpr double kScatterBonus = 0.02;
constexpr double kScatterCap = 0.1;
// Upper bounds of the bands that one draw from 0 to 1 falls into: below 0.45 plants, from there to
// 0.52 trees, then decor to 0.85, and clutter above that.
constexpr double kPlantShare = 0.45;
constexpr double kTreeShare = 0.52;
constexpr double kDecorShare = 0.85;
// Indoors a piece must stay this far under the top of the room's walls.
constexpr std::int32_t kHeadroom = 8;
constexpr std::int32_t kDefaultRoomHeight = 40;

// Both flags start at the answer for a cell with nothing around it, and looking at a neighbour can
// only flip them, so the scan order does not matter.
struct Neighbourhood {
    bool near_wall = false;
    bool all_open = true;
};

class ScatterPass {
public:
    explicit ScatterPass(DressContext& context) : m_context(context), m_area(context.area) {}

    // The cells around entrances must be gathered before the scan, because the scan tests each
    // floor cell against them.
    void run() {
        // An entrance on the border yields positions off the grid. They do no harm in a set of
        // coordinates, whereas an array indexed by cell would need a bounds test here.
        for (const CellPos& e : m_context.result.entrances)
            for (std::int32_t dy = -1; dy <= 1; ++dy)
                for (std::int32_t dx = -1; dx <= 1; ++dx) m_clear.insert({e.column + dx, e.row + dy});
        for (std::int32_t r = 0; r < m_area.rows; ++r)
            for (std::int32_t c = 0; c < m_area.columns; ++c)
                if (m_area.cell(c, r).kind == cell_kind::floor &&
                    m_context.poi_marks[m_context.index(c, r)] == 0 && !m_clear.count({c, r}))
                    decorate(c, r);
    }

private:
    bool inside(std::int32_t c, std::int32_t r) const {
        return c >= 0 && r >= 0 && c < m_area.columns && r < m_area.rows;
    }

    Neighbourhood look_around(std::int32_t c, std::int32_t r) const {
        Neighbourhood n;
        const std::int32_t z = m_context.floor_height(m_area.cell(c, r));
        for (std::int32_t y = r - 1; y <= r + 1; ++y)
            for (std::int32_t x = c - 1; x <= c + 1; ++x) {
                if (x == c && y == r) continue;
                // Off the grid counts as not open, so a border cell never passes as open ground.
                // Leaving early also keeps the cell lookups below within the grid.
                if (!inside(x, y)) {
                    n.all_open = false;
                    continue;
                }
                const DresserCell& cell = m_area.cell(x, y);
                if (wall_like(cell.kind)) n.near_wall = true;
                if (cell.kind != cell_kind::floor || m_context.floor_height(cell) != z ||
                    m_context.poi_marks[m_context.index(x, y)] != 0)
                    n.all_open = false;
            }
        return n;
    }

    // The list a scatter piece comes from; null when the theme offers none.
    static const PieceList* scatter_list(const KitTheme& theme, bool indoors, double u2) {
        // An empty list hands the draw on to the next test. Outdoors a draw of 0.5 gives a tree,
        // or decor if the theme has no trees; a draw of 0.9 gives clutter, or decor if there is no
        // clutter.
        if (!indoors) {
            if (u2 < kPlantShare && !theme.plants.empty()) return &theme.plants;
            if (u2 < kTreeShare && !theme.trees.empty()) return &theme.trees;
        }
        if (u2 < kDecorShare && !theme.decor.empty()) return &theme.decor;
        if (!theme.clutter.empty()) return &theme.clutter;
        if (!theme.decor.empty()) return &theme.decor;
        return nullptr;
    }

    // Falls back from the theme's wall to the kit's first wall, the same choice the roof phase
    // makes, so headroom is measured against the wall the roof rests on.
    std::int32_t room_height(const KitTheme& theme) const {
        if (const KitWall* wall = m_context.kit.find_wall(theme.wall)) return wall->height;
        return m_context.kit.walls.empty() ? kDefaultRoomHeight : m_context.kit.walls.front().height;
    }

    // Places at most one piece. The random stream is seeded from the cell's own position, so what
    // happens in one cell does not shift the draws of another.
    void decorate(std::int32_t c, std::int32_t r) {
        const Neighbourhood around = look_around(c, r);
        const KitTheme* theme = m_context.cell_themes[m_context.index(c, r)];
        if (!theme) return;
        SplitMix64 rng(stream_seed(m_context.seed, salt::scatter, static_cast<std::uint64_t>(c),
                                   static_cast<std::uint64_t>(r)));
        const bool indoors = m_context.interior[m_context.index(c, r)] != 0;
        const double u1 = rng.next_unit();
        const PieceList* list = nullptr;
        const char* role = "decor";
        // One draw serves both tests. With a theme scatter of 0.05, open ground is decorated when
        // it is below 0.07; a scatter of 0.2 is capped at 0.1.
        if (around.near_wall && u1 < kLightChance && !theme->lights.empty()) {
            list = &theme->lights;
            role = "light";
        } else if (around.all_open && u1 < std::min(theme->scatter + kScatterBonus, kScatterCap)) {
            list = scatter_list(*theme, indoors, rng.next_unit());
        }
        if (!list) return;

        PieceList fitting;
        if (indoors) {
            // A wall of height 40 gives a limit of 32: a piece 32 high stays, one 33 high is
            // dropped. The height comes from a file, hence 64 bits for the subtraction.
            const std::int64_t limit = std::int64_t{room_height(*theme)} - kHeadroom;
            for (const KitPiece& piece : *list) {
                const auto shape = m_context.kit.shapes.find(piece.shape);
                if (shape != m_context.kit.shapes.end() && shape->second.fp.z <= limit)
                    fitting.push_back(piece);
            }
            if (fitting.empty()) return;
            list = &fitting;
        }
        const KitPiece piece = *weighted_pick(list->data(), list->data() + list->size(), rng, nullptr);
        const auto shape = m_context.kit.shapes.find(piece.shape);
        if (shape == m_context.kit.shapes.end()) return;
        const std::int64_t fx = shape->second.fp.x, fy = shape->second.fp.y;
        // A piece wider than a cell reaches into its neighbours, so it needs all eight to be open
        // floor at the same height.
        if (!((fx <= kCell && fy <= kCell) || around.all_open)) return;
        // Spare lattice steps: a width of 64 leaves 2, so three places; a width of 200 would give
        // a negative number and is held to 0.
        const std::int64_t sx = std::max<std::int64_t>((kCell - fx) / kLattice, 0);
        const std::int64_t sy = std::max<std::int64_t>((kCell - fy) / kLattice, 0);
        // The coordinate is the piece's far edge. In column 2 a width of 64 gives 319, 351 or 383,
        // the last being the cell's final unit. A width under 32 is treated as 32.
        const std::int64_t x =
            std::int64_t{kCell} * c + std::max<std::int64_t>(fx, kLattice) - 1 +
            kLattice * static_cast<std::int64_t>(rng.next_u32() % static_cast<std::uint64_t>(sx + 1));
        const std::int64_t y =
            std::int64_t{kCell} * r + std::max<std::int64_t>(fy, kLattice) - 1 +
            kLattice * static_cast<std::int64_t>(rng.next_u32() % static_cast<std::uint64_t>(sy + 1));
        try_place(m_context, DressItem::make(piece.shape, piece.frame, held32(x), held32(y),
                                             m_context.floor_height(m_area.cell(c, r)), role, c, r));
    }

    DressContext& m_context;
    const DresserArea& m_area;
    std::set<std::pair<std::int32_t, std::int32_t>> m_clear;
};

}  // namespace

void scatter_decor(DressContext& context) {
    ScatterPass(context).run();
}

}  // namespace vr::dresser
