// Phase 3 of the generator: one ground piece for every open cell. Tiles follow the pairings seen in
// the game's own maps; the borders of water and lava take the material's edge lists or the theme's
// shore lists, chosen by which neighbours are of the same kind.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "editor/dresser/dress_random.h"
#include "editor/dresser/generator.h"

namespace vr::dresser {

namespace {

constexpr std::int32_t kCell = 128;
// The chance a pairing the material never shows keeps, scaled by how often the neighbour's tile has
// any partner; repeating the neighbour's own tile is damped to 4 %.
constexpr double kBaseChance = 0.05;
constexpr double kRepeatDamping = 0.04;
constexpr double kLeastWeight = 0.000001;

// Mask order: north, east, south, west.
constexpr std::int32_t kMaskDx[4] = {0, 1, 0, -1};
constexpr std::int32_t kMaskDy[4] = {-1, 0, 1, 0};
constexpr std::uint32_t kAllSides = 15;

// The adjacency statistics of one floor material.
struct FloorStats {
    const KitFloor* material = nullptr;
    std::map<std::pair<std::int32_t, std::int32_t>, std::pair<std::int32_t, std::int32_t>> pairs;
    std::vector<double> east;
    std::vector<double> south;
};

// The statistics of each floor id the phase meets, built on first use; none for an id that names no
// material with tiles.
class FloorStatsCache {
public:
    explicit FloorStatsCache(const TileKit& kit) : m_kit(kit) {}

    const FloorStats* get(const std::string& id) {
        if (id.empty()) return nullptr;
        auto found = m_cache.find(id);
        if (found == m_cache.end()) found = m_cache.emplace(id, build(id)).first;
        return found->second ? &*found->second : nullptr;
    }

private:
    std::optional<FloorStats> build(const std::string& id) const {
        const KitFloor* material = m_kit.find_floor(id);
        if (!material || material->tiles.empty()) return std::nullopt;
        FloorStats stats;
        stats.material = material;
        const auto n = static_cast<std::int32_t>(material->tiles.size());
        stats.east.assign(material->tiles.size(), 0.0);
        stats.south.assign(material->tiles.size(), 0.0);
        for (const KitPair& p : material->pairs) {
            // A hand-edited pair naming a tile the material does not have says nothing.
            if (p.a < 0 || p.a >= n || p.b < 0 || p.b >= n) continue;
            stats.pairs[{p.a, p.b}] = {p.h, p.v};
            stats.east[static_cast<std::size_t>(p.a)] += p.h;
            stats.south[static_cast<std::size_t>(p.a)] += p.v;
        }
        return stats;
    }

    const TileKit& m_kit;
    std::map<std::string, std::optional<FloorStats>> m_cache;
};

// The position in `tiles` of the first piece with the item's shape and frame; -1 for none.
std::int32_t tile_position(const PieceList& tiles, const DressItem& item) {
    for (std::size_t i = 0; i < tiles.size(); ++i)
        if (tiles[i].shape == item.shape && tiles[i].frame == item.frame) return static_cast<std::int32_t>(i);
    return -1;
}

// A neighbour's ground piece when it lies at the same height and is a tile of this material.
const DressItem* tile_neighbour(const DressContext& context, const std::vector<std::int64_t>& floor_items,
                                std::int32_t c, std::int32_t r, std::int32_t z, const KitFloor& material) {
    if (c < 0 || r < 0) return nullptr;
    const std::int64_t at = floor_items[context.index(c, r)];
    if (at < 0) return nullptr;
    const DressItem& item = context.result.items[static_cast<std::size_t>(at)];
    if (item.z != z || tile_position(material.tiles, item) < 0) return nullptr;
    return &item;
}

// The sides (mask order) whose neighbour passes `same`; outside the grid reads as void.
template <typename Same>
std::uint32_t side_mask(const DresserArea& area, std::int32_t c, std::int32_t r, Same same) {
    std::uint32_t mask = 0;
    for (std::size_t d = 0; d < 4; ++d)
        if (same(area.cell(c + kMaskDx[d], r + kMaskDy[d]).kind)) mask |= 1u << d;
    return mask;
}

bool voidish(char kind) {
    return kind == cell_kind::void_cell || kind == cell_kind::chasm;
}

KitPiece piece_of(const DressItem& item) {
    return {item.shape, item.frame, 1.0};
}

// The fill choice: each tile weighs the square root of its weight, raised by how often the game's maps
// place it east of the west neighbour's tile and south of the north neighbour's.
const KitPiece& fill_pick(const FloorStats& stats, std::int32_t wi, std::int32_t ni, SplitMix64& rng) {
    const PieceList& tiles = stats.material->tiles;
    const auto n = static_cast<std::int32_t>(tiles.size());
    std::vector<double> weights(tiles.size());
    double total = 0;
    for (std::int32_t j = 0; j < n; ++j) {
        double w = std::sqrt(std::max(tiles[static_cast<std::size_t>(j)].weight, kLeastWeight));
        if (wi >= 0) {
            const auto pair = stats.pairs.find({wi, j});
            const double h = pair == stats.pairs.end() ? 0 : pair->second.first;
            w *= kBaseChance * (stats.east[static_cast<std::size_t>(wi)] / n + 1) + h;
        }
        if (ni >= 0) {
            const auto pair = stats.pairs.find({ni, j});
            const double v = pair == stats.pairs.end() ? 0 : pair->second.second;
            w *= kBaseChance * (stats.south[static_cast<std::size_t>(ni)] / n + 1) + v;
        }
        if (n >= 2 && (j == wi || j == ni)) w *= kRepeatDamping;
        weights[static_cast<std::size_t>(j)] = w;
        total += w;
    }
    double u = rng.next_unit() * total;
    for (std::size_t j = 0; j < tiles.size(); ++j) {
        u -= weights[j];
        if (u < 0) return tiles[j];
    }
    return tiles.back();
}

}  // namespace

void lay_floors(DressContext& context) {
    const DresserArea& area = context.area;
    FloorStatsCache cache(context.kit);
    std::vector<std::int64_t> floor_items(area.cells.size(), -1);
    for (std::int32_t r = 0; r < area.rows; ++r) {
        for (std::int32_t c = 0; c < area.columns; ++c) {
            const DresserCell& cell = area.cell(c, r);
            const char kind = cell.kind;
            const KitTheme* theme = context.cell_themes[context.index(c, r)];
            if (voidish(kind) || !theme) continue;
            const bool water = kind == cell_kind::water;
            const std::string& floor_id =
                water ? theme->water
                : context.interior[context.index(c, r)] != 0 && !theme->interior_floor.empty()
                    ? theme->interior_floor
                    : theme->floor;
            const FloorStats* stats = cache.get(floor_id);
            if (!stats && water) stats = cache.get(theme->lava);
            if (!stats) {
                context.result.warnings.push_back("no floor set for cell " + std::to_string(c) + "," +
                                                  std::to_string(r));
                continue;
            }
            const KitFloor& material = *stats->material;
            const std::int32_t z = context.floor_height(cell);
            const DressItem* west = tile_neighbour(context, floor_items, c - 1, r, z, material);
            const DressItem* north = tile_neighbour(context, floor_items, c, r - 1, z, material);

            const PieceList* edge = nullptr;
            if (material.kind == "lava" || material.kind == "water") {
                const std::uint32_t m =
                    side_mask(area, c, r, [kind](char k) { return k == kind || voidish(k); });
                if (m != kAllSides && !material.edge[m].empty()) edge = &material.edge[m];
            }
            SplitMix64 rng(stream_seed(context.seed, salt::floors, static_cast<std::uint64_t>(c),
                                       static_cast<std::uint64_t>(r)));
            const std::int32_t cx = kCell * c, cy = kCell * r;
            if (water) {
                const std::uint32_t w =
                    side_mask(area, c, r, [](char k) { return k == cell_kind::water || voidish(k); });
                const PieceList& shore = theme->shore[w];
                if (w != kAllSides && !shore.empty()) {
                    const KitPiece piece =
                        *weighted_pick(shore.data(), shore.data() + shore.size(), rng, nullptr);
                    floor_items[context.index(c, r)] =
                        static_cast<std::int64_t>(context.append(DressItem::make(
                            piece.shape, piece.frame, cx + kCell - 1, cy + kCell - 1, z, "water", c, r)));
                    continue;
                }
            }
            KitPiece piece;
            if (edge) {
                const DressItem* before = west ? west : north;
                const KitPiece previous = before ? piece_of(*before) : KitPiece{};
                piece = *weighted_pick(edge->data(), edge->data() + edge->size(), rng,
                                       before ? &previous : nullptr);
            } else {
                const std::int32_t wi = west ? tile_position(material.tiles, *west) : -1;
                const std::int32_t ni = north ? tile_position(material.tiles, *north) : -1;
                piece = fill_pick(*stats, wi, ni, rng);
            }
            const std::int64_t reach = std::int64_t{material.footprint} - 1;
            const auto place = [&](std::int32_t corner) {
                return static_cast<std::int32_t>(
                    std::clamp<std::int64_t>(corner + reach, std::numeric_limits<std::int32_t>::min(),
                                             std::numeric_limits<std::int32_t>::max()));
            };
            floor_items[context.index(c, r)] = static_cast<std::int64_t>(context.append(DressItem::make(
                piece.shape, piece.frame, place(cx), place(cy), z, water ? "water" : "floor", c, r)));
        }
    }
}

}  // namespace vr::dresser
