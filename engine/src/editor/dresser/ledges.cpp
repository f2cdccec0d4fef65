// Phase 5 of the generator: where an open cell's floor lies 9 or more above a neighbour's, a stack of
// full-length wall pieces closes the side of the step. The stack's heights add up to the drop exactly,
// with as few pieces as the kit's wall heights allow; a drop that cannot be filled exactly is filled as
// far as it can be and reported.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "editor/dresser/dress_random.h"
#include "editor/dresser/generator.h"

namespace vr::dresser {

namespace {

constexpr std::int32_t kCell = 128;
// A drop smaller than this is a step a figure takes.
constexpr std::int64_t kLeastDrop = 9;
// What the cover table holds for an amount no sum of heights makes. A drop beyond it could never be
// covered by any kit a person would make, and would only make the table huge: such an edge is skipped.
constexpr std::int32_t kUnreachable = 1048576;
// A shorter amount is tried in steps of this many units when the drop itself cannot be made.
constexpr std::int64_t kShortfallStep = 8;
// Styles lower than this are not offered as extra heights.
constexpr std::int32_t kLowestExtra = 8;
constexpr std::size_t kFullLength = 4;

// Mask order: north, east, south, west.
constexpr std::int32_t kDx[4] = {0, 1, 0, -1};
constexpr std::int32_t kDy[4] = {-1, 0, 1, 0};
constexpr std::int32_t kNorth = 0, kWest = 3;

const PieceList& full_length(const KitWall& wall, bool east_west) {
    return east_west ? wall.ew[kFullLength] : wall.ns[kFullLength];
}

// The fewest pieces that make each amount and the candidate on top, for one list of candidates. The
// table depends only on the candidates' heights, so it is kept and grown for every edge that shares them.
struct CoverTable {
    std::vector<std::int32_t> fewest{0};
    std::vector<std::int32_t> top{-1};

    void grow(const std::vector<const KitWall*>& candidates, std::size_t amount) {
        for (std::size_t k = fewest.size(); k <= amount; ++k) {
            std::int32_t best = kUnreachable, chosen = -1;
            for (std::size_t j = 0; j < candidates.size(); ++j) {
                const auto h = static_cast<std::size_t>(candidates[j]->height);
                if (h > k) continue;
                if (fewest[k - h] + 1 < best) {
                    best = fewest[k - h] + 1;
                    chosen = static_cast<std::int32_t>(j);
                }
            }
            fewest.push_back(best);
            top.push_back(chosen);
        }
    }
};

class LedgePass {
public:
    explicit LedgePass(DressContext& context) : m_context(context), m_area(context.area) {}

    void run() {
        for (std::int32_t r = 0; r < m_area.rows; ++r)
            for (std::int32_t c = 0; c < m_area.columns; ++c)
                if (open_kind(m_area.cell(c, r).kind))
                    for (std::int32_t d = 0; d < 4; ++d) edge(c, r, d);
    }

private:
    // Heights in 64 bits: level_z and the base come from the area file.
    std::int64_t floor_of(const DresserCell& cell) const {
        return std::int64_t{m_area.base_z} + std::int64_t{m_area.level_z} * cell.height;
    }

    bool inside(std::int32_t c, std::int32_t r) const {
        return c >= 0 && r >= 0 && c < m_area.columns && r < m_area.rows;
    }

    std::vector<const KitWall*> candidates(const KitWall* primary, bool east_west) const {
        std::vector<const KitWall*> list;
        if (!primary) return list;
        const TileKit& kit = m_context.kit;
        // A style of no height could never fill an amount.
        if (primary->height > 0 &&
            (!full_length(*primary, east_west).empty() ||
             borrowed_list(kit, primary->height,
                           [&](const KitWall& w) -> const PieceList& { return full_length(w, east_west); })))
            list.push_back(primary);
        for (const KitWall& wall : kit.walls) {
            if (&wall == primary || wall.ew[kFullLength].empty() || wall.ns[kFullLength].empty() ||
                wall.height < kLowestExtra)
                continue;
            bool known = false;
            for (const KitWall* other : list) known = known || other->height == wall.height;
            if (!known) list.push_back(&wall);
        }
        return list;
    }

    const KitWall* primary_style(std::int32_t c, std::int32_t r) const {
        const TileKit& kit = m_context.kit;
        if (const KitTheme* theme = m_context.cell_themes[m_context.index(c, r)]) {
            if (const KitWall* ledge = kit.find_wall(theme->ledge)) return ledge;
            if (const KitWall* wall = kit.find_wall(theme->wall)) return wall;
        }
        return kit.walls.empty() ? nullptr : &kit.walls.front();
    }

    void edge(std::int32_t c, std::int32_t r, std::int32_t d) {
        const DresserCell& cell = m_area.cell(c, r);
        const std::int32_t nc = c + kDx[d], nr = r + kDy[d];
        if (!inside(nc, nr)) return;
        const DresserCell& next = m_area.cell(nc, nr);
        if (!open_kind(next.kind) || cell.kind == cell_kind::stairs || next.kind == cell_kind::stairs) return;
        const std::int64_t z = floor_of(cell);
        const std::int64_t drop = z - floor_of(next);
        if (drop < kLeastDrop || drop > kUnreachable) return;

        const bool east_west = d == kNorth || d == 2;
        const std::vector<const KitWall*> styles = candidates(primary_style(c, r), east_west);
        if (styles.empty()) return;
        CoverTable& table = m_tables[styles];
        table.grow(styles, static_cast<std::size_t>(drop));
        std::int64_t amount = drop;
        while (amount > 0 && table.top[static_cast<std::size_t>(amount)] < 0) amount -= kShortfallStep;
        if (amount <= 0) return;

        SplitMix64 rng(
            stream_seed(m_context.seed, salt::ledges,
                        static_cast<std::uint64_t>(r) * static_cast<std::uint64_t>(m_area.columns) +
                            static_cast<std::uint64_t>(c),
                        static_cast<std::uint64_t>(d)));
        const std::int32_t x = kCell * c + (d == kWest ? 31 : kCell - 1);
        const std::int32_t y = kCell * r + (d == kNorth ? 31 : kCell - 1);
        std::int64_t level = z;
        for (std::int64_t remaining = amount; remaining > 0;) {
            const KitWall& style =
                *styles[static_cast<std::size_t>(table.top[static_cast<std::size_t>(remaining)])];
            const PieceList* list = &full_length(style, east_west);
            if (list->empty())
                list = borrowed_list(m_context.kit, style.height, [&](const KitWall& w) -> const PieceList& {
                    return full_length(w, east_west);
                });
            if (!list) break;
            const KitPiece piece = *weighted_pick(list->data(), list->data() + list->size(), rng, nullptr);
            try_place(m_context, DressItem::make(piece.shape, piece.frame, x, y, held32(level - style.height),
                                                 "ledge", c, r));
            level -= style.height;
            remaining -= style.height;
        }
        if (amount < drop)
            m_context.result.warnings.push_back("drop at " + std::to_string(c) + "," + std::to_string(r) +
                                                " only partly filled");
    }

    DressContext& m_context;
    const DresserArea& m_area;
    std::map<std::vector<const KitWall*>, CoverTable> m_tables;
};

}  // namespace

void place_ledges(DressContext& context) {
    LedgePass(context).run();
}

}  // namespace vr::dresser
