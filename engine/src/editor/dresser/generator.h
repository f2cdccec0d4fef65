#pragma once
// The generator: a fixed sequence of phases over the area's cell grid that fills one dressing's
// result. Each phase reads the cells, the kit and what earlier phases left, and appends items and
// warnings; nothing is ever removed, and no phase stops the run.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "editor/dresser/dress_result.h"
#include "editor/dresser/dresser_area.h"
#include "editor/dresser/piece_grid.h"
#include "editor/dresser/tile_kit.h"

namespace vr {

// The working record of one dressing, built by dress_area and passed to every phase.
struct DressContext {
    DressContext(const DresserArea& area, const TileKit& kit, std::uint32_t seed, DressOptions options);
    DressContext(const DressContext&) = delete;
    DressContext& operator=(const DressContext&) = delete;

    const DresserArea& area;
    const TileKit& kit;
    std::uint32_t seed;
    DressOptions options;
    DressResult result;
    // Indexes the result's items by the cells their boxes touch.
    PieceGrid pieces;
    // Per cell (row-major): the theme that dresses it, or null.
    std::vector<const KitTheme*> cell_themes;
    // Per cell: 0 outside, 1 a room cell enclosed by walls and entrances, 2 a wall-like cell between
    // room cells only.
    std::vector<std::uint8_t> interior;
    // Per cell: not 0 where a point of interest reserved the cell.
    std::vector<std::int32_t> poi_marks;
    // Kit themes with the area's styles applied; cell_themes may point into it.
    std::map<std::string, KitTheme> styled_themes;

    // The index of cell (c, r) in the per-cell vectors; the cell must lie in the grid.
    std::size_t index(std::int32_t column, std::int32_t row) const;
    // base_z + level_z x height of the cell, held to 32 bits.
    std::int32_t floor_height(const DresserCell& cell) const;
    // Appends an item to the result and registers it in `pieces`; gives its position.
    std::size_t append(DressItem item);
};

namespace dresser {

// The salts of the phases' random streams (stream_seed): each phase draws from streams of its own, so
// that a change in one phase never shifts another's draws.
namespace salt {
inline constexpr std::uint64_t floors = 1;
inline constexpr std::uint64_t wall_fit = 2;
inline constexpr std::uint64_t walls = 3;
inline constexpr std::uint64_t wall_fit_runs = 4;
inline constexpr std::uint64_t roofs = 5;
inline constexpr std::uint64_t ledges = 6;
inline constexpr std::uint64_t pois = 7;
inline constexpr std::uint64_t scatter = 8;
}  // namespace salt

// Fills the context's result: the header, then the phases in their fixed order.
void generate(DressContext& context);

// Phase 1: the theme of every cell, styled copies where the area has styles, warnings for names the
// kit lacks.
void assign_cell_themes(DressContext& context);
// Applies the area's styles (in key order) to a copy of a kit theme, warning for what the kit lacks.
void apply_styles(DressContext& context, KitTheme& theme);
// Phase 2: which cells lie inside closed rooms, by a flood from outside that walls and entrances stop.
void mark_interior(DressContext& context);
// Phase 3: one floor, water or shore piece for every open cell.
void lay_floors(DressContext& context);
// Phase 4: posts, wall pieces, doors, jambs and passages on the wall-like cells; the result's
// entrances.
void place_walls(DressContext& context);
// Whether the cell and the one at (dx, dy) from it both lie in the grid and are both wall-like.
bool wall_link(const DresserArea& area, std::int32_t column, std::int32_t row, std::int32_t dx,
               std::int32_t dy);
// Phase 5: stacks of wall pieces closing the side of every drop of 9 or more between open cells.
void place_ledges(DressContext& context);
// Phase 6: a prefab or a marker for every point of interest; `poi_marks` and the result's `pois`.
void place_pois(DressContext& context);
// The lower-case words of ASCII letters and digits of a text, in order.
std::vector<std::string> name_words(const std::string& text);
// The word with an English plural ending taken off ("libraries" -> "library", "books" -> "book").
std::string singular(const std::string& word);
// Phase 7: lights beside walls and now and then a plant, tree or decoration on open floor.
void scatter_decor(DressContext& context);
// Phase 8: one flat roof per connected region of rooms and the walls around them.
void place_roofs(DressContext& context);
// Places the item unless it is solid and overlaps a solid piece already placed; true when placed.
bool try_place(DressContext& context, DressItem item);

// A sum worked out in 64 bits, held at the ends of the 32-bit range.
inline std::int32_t held32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}
// Walls, entrances and passages.
inline bool wall_like(char kind) {
    return kind == cell_kind::wall || kind == cell_kind::entrance || kind == cell_kind::passage;
}
// Every kind but void and chasm.
inline bool open_kind(char kind) {
    return kind != cell_kind::void_cell && kind != cell_kind::chasm;
}
// The wall style of the cell's theme; the kit's first style when the theme has none or names none;
// null when the kit has no wall styles.
const KitWall* cell_wall_style(const DressContext& context, std::int32_t column, std::int32_t row);
// The first wall style of the kit (file order) of that height whose list picked by `list` is not empty.
template <typename List>
const PieceList* borrowed_list(const TileKit& kit, std::int32_t height, List list) {
    for (const KitWall& wall : kit.walls)
        if (wall.height == height && !list(wall).empty()) return &list(wall);
    return nullptr;
}

}  // namespace dresser

}  // namespace vr
