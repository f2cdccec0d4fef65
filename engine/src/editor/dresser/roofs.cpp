// Phase 8 of the generator: a flat roof over every enclosed room and the walls around it, one tile and
// one height per connected region, at the top of the room's walls.
#include <algorithm>
#include <utility>
#include <vector>

#include "editor/dresser/dress_random.h"
#include "editor/dresser/generator.h"

namespace vr::dresser {

namespace {

constexpr std::int32_t kCell = 128;
// Game heights end at 255: a roof that would lie higher is left out.
constexpr std::int64_t kHighestZ = 255;
// Only the first tiles of a roof material are laid; the rest are its rarer variants.
constexpr std::size_t kRoofTiles = 4;

// The flood order: east, west, south, north.
constexpr std::int32_t kFloodDx[4] = {1, -1, 0, 0};
constexpr std::int32_t kFloodDy[4] = {0, 0, 1, -1};

class RoofPass {
public:
    explicit RoofPass(DressContext& context)
        : m_context(context),
          m_area(context.area),
          m_roofed(m_area.cells.size(), 0),
          m_labels(m_area.cells.size(), -1) {}

    void run() {
        for (std::int32_t r = 0; r < m_area.rows; ++r)
            for (std::int32_t c = 0; c < m_area.columns; ++c) m_roofed[m_context.index(c, r)] = roofed(c, r);
        std::int32_t region = 0;
        for (std::int32_t r = 0; r < m_area.rows; ++r)
            for (std::int32_t c = 0; c < m_area.columns; ++c)
                if (m_roofed[m_context.index(c, r)] && m_labels[m_context.index(c, r)] < 0)
                    roof(c, r, region++);
    }

private:
    bool inside(std::int32_t c, std::int32_t r) const {
        return c >= 0 && r >= 0 && c < m_area.columns && r < m_area.rows;
    }

    std::uint8_t roofed(std::int32_t c, std::int32_t r) const {
        if (m_context.interior[m_context.index(c, r)] != 0) return 1;
        if (!wall_like(m_area.cell(c, r).kind)) return 0;
        for (std::int32_t y = r - 1; y <= r + 1; ++y)
            for (std::int32_t x = c - 1; x <= c + 1; ++x)
                if (inside(x, y) && m_context.interior[m_context.index(x, y)] == 1) return 1;
        return 0;
    }

    void roof(std::int32_t c0, std::int32_t r0, std::int32_t region) {
        std::vector<CellPos> cells, stack{{c0, r0}};
        m_labels[m_context.index(c0, r0)] = region;
        while (!stack.empty()) {
            const CellPos at = stack.back();
            stack.pop_back();
            cells.push_back(at);
            for (std::size_t d = 0; d < 4; ++d) {
                const std::int32_t x = at.column + kFloodDx[d], y = at.row + kFloodDy[d];
                if (!inside(x, y) || !m_roofed[m_context.index(x, y)] || m_labels[m_context.index(x, y)] >= 0)
                    continue;
                m_labels[m_context.index(x, y)] = region;
                stack.push_back({x, y});
            }
        }

        const TileKit& kit = m_context.kit;
        const KitTheme* theme = m_context.cell_themes[m_context.index(c0, r0)];
        const KitFloor* material = theme ? kit.find_floor(theme->roof) : nullptr;
        const KitWall* wall = theme ? kit.find_wall(theme->wall) : nullptr;
        if (!wall && !kit.walls.empty()) wall = &kit.walls.front();
        if (!material || material->tiles.empty() || !wall || material->footprint != kCell) return;

        const PieceList& tiles = material->tiles;
        const std::size_t count = std::min(tiles.size(), kRoofTiles);
        SplitMix64 rng(stream_seed(m_context.seed, salt::roofs, static_cast<std::uint64_t>(c0),
                                   static_cast<std::uint64_t>(r0)));
        const KitPiece tile = *weighted_pick(tiles.data(), tiles.data() + count, rng, nullptr);
        // In 64 bits: the floor and the wall's height both come from files.
        std::int64_t z = 0;
        for (const CellPos& at : cells)
            z = std::max(z,
                         std::int64_t{m_context.floor_height(m_area.cell(at.column, at.row))} + wall->height);
        if (z > kHighestZ) return;

        std::sort(cells.begin(), cells.end(), [](const CellPos& a, const CellPos& b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        });
        for (const CellPos& at : cells)
            m_context.append(DressItem::make(tile.shape, tile.frame, kCell * at.column + kCell - 1,
                                             kCell * at.row + kCell - 1, static_cast<std::int32_t>(z), "roof",
                                             at.column, at.row));
    }

    DressContext& m_context;
    const DresserArea& m_area;
    std::vector<std::uint8_t> m_roofed;
    std::vector<std::int32_t> m_labels;
};

}  // namespace

void place_roofs(DressContext& context) {
    RoofPass(context).run();
}

}  // namespace vr::dresser
