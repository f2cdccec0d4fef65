// Phases 1 and 2 of the generator: which theme dresses each cell, and which cells lie inside rooms.
#include <algorithm>
#include <utility>

#include "editor/dresser/generator.h"

namespace vr::dresser {

namespace {

// Kinds that are neither floor nor wall: mark_interior never marks them as interior, and beside a
// wall they count as outside.
bool voidish(char kind) {
    return kind == cell_kind::void_cell || kind == cell_kind::chasm;
}

// The flood order: east, west, south, north.
constexpr std::int32_t kFloodDx[4] = {1, -1, 0, 0};
constexpr std::int32_t kFloodDy[4] = {0, 0, 1, -1};

// Compares whole texts, so a bad theme name used by many cells gives one line instead of one for
// each cell.
void warn_once(DressResult& result, std::string text) {
    if (std::find(result.warnings.begin(), result.warnings.end(), text) == result.warnings.end())
        result.warnings.push_back(std::move(text));
}

}  // namespace

// Overwrites the given theme, so the caller must pass a copy and not the kit's own entry.
void apply_styles(DressContext& context, KitTheme& theme) {
    std::vector<std::string>& warnings = context.result.warnings;
    for (const auto& [key, value] : context.area.styles) {
        // The values of "ledge" and "wall" are looked up among the kit's walls, those of all other
        // keys among its floors. A misspelt key with a value that is no floor is therefore
        // reported as an unknown value, before the key itself is judged.
        const bool wall_style = key == "ledge" || key == "wall";
        const bool known =
            wall_style ? context.kit.find_wall(value) != nullptr : context.kit.find_floor(value) != nullptr;
        if (!known) {
            warnings.push_back("styles: unknown " + key + " '" + value + "'");
            continue;
        }
        if (key == "floor")
            theme.floor = value;
        else if (key == "interior_floor")
            theme.interior_floor = value;
        else if (key == "water")
            theme.water = value;
        else if (key == "roof")
            theme.roof = value;
        else if (key == "wall")
            theme.wall = value;
        else if (key == "ledge")
            theme.ledge = value;
        else
            warnings.push_back("styles: unknown key '" + key + "'");
    }
}

// Fills cell_themes with pointers, either to the kit's themes or to the styled copies in the
// context. Both must outlive the use of cell_themes, and adding to styled_themes must not move the
// copies already there.
void assign_cell_themes(DressContext& context) {
    const DresserArea& area = context.area;
    context.cell_themes.assign(area.cells.size(), nullptr);
    for (std::int32_t r = 0; r < area.rows; ++r) {
        for (std::int32_t c = 0; c < area.columns; ++c) {
            const DresserCell& cell = area.cell(c, r);
            const std::string& name = cell.theme.empty() ? area.theme : cell.theme;
            const KitTheme* theme = context.kit.find_theme(name);
            if (theme && !area.styles.empty()) {
                // Looked up by the name of the theme found, not the name asked for, so different
                // names that lead to one theme share a copy and the styles are applied once for
                // it.
                auto styled = context.styled_themes.find(theme->name);
                if (styled == context.styled_themes.end()) {
                    KitTheme copy = *theme;
                    apply_styles(context, copy);
                    styled = context.styled_themes.emplace(theme->name, std::move(copy)).first;
                }
                theme = &styled->second;
            }
            // Stays null when find_theme returned nothing, so readers of cell_themes must expect
            // null.
            context.cell_themes[context.index(c, r)] = theme;
            // find_theme can answer with a theme of another name, so the exact name is checked
            // separately and the warning tells which theme stands in.
            if (context.kit.themes.find(name) == context.kit.themes.end())
                warn_once(context.result, "unknown theme '" + name + "', using " +
                                              (theme ? theme->name : std::string("none")));
        }
    }
}

// Sets `interior` for each cell: 1 for an open cell the flood from outside cannot reach, 2 for a
// wall with only rooms or other walls around it, 0 for everything else.
void mark_interior(DressContext& context) {
    const DresserArea& area = context.area;
    // The grid with a ring of one cell around it: columns -1 .. columns, rows -1 .. rows.
    const std::int64_t ring_width = std::int64_t{area.columns} + 2;
    const std::int64_t ring_height = std::int64_t{area.rows} + 2;
    std::vector<std::uint8_t> reached(static_cast<std::size_t>(ring_width * ring_height), 0);
    const auto at = [&](std::int32_t x, std::int32_t y) -> std::uint8_t& {
        // Shifts both coordinates by one for the ring: with 3 columns the ring is 5 wide, (-1, -1)
        // is entry 0 and cell (0, 0) is entry 6.
        return reached[static_cast<std::size_t>((std::int64_t{y} + 1) * ring_width + x + 1)];
    };
    std::vector<std::pair<std::int32_t, std::int32_t>> stack;
    // Starting on the ring lets the flood enter from all sides of the grid. Cells are marked when
    // pushed, so none is pushed twice.
    at(-1, -1) = 1;
    stack.emplace_back(-1, -1);
    while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        for (std::size_t d = 0; d < 4; ++d) {
            const std::int32_t nx = x + kFloodDx[d], ny = y + kFloodDy[d];
            // The range tests must come before at(), which checks nothing itself.
            if (nx < -1 || nx > area.columns || ny < -1 || ny > area.rows || at(nx, ny)) continue;
            // This also asks for positions on the ring, so area.cell has to answer for cells
            // outside the grid.
            const char kind = area.cell(nx, ny).kind;
            // Entrances stop the flood like walls do; otherwise the outside would run through a
            // doorway and no room with a door would count as interior.
            if (kind == cell_kind::wall || kind == cell_kind::entrance) continue;
            at(nx, ny) = 1;
            stack.emplace_back(nx, ny);
        }
    }

    context.interior.assign(area.cells.size(), 0);
    for (std::int32_t r = 0; r < area.rows; ++r)
        for (std::int32_t c = 0; c < area.columns; ++c) {
            const char kind = area.cell(c, r).kind;
            if (!at(c, r) && !wall_like(kind) && !voidish(kind)) context.interior[context.index(c, r)] = 1;
        }
    // Needs the finished room marks of the loop above, so the two passes cannot be merged.
    for (std::int32_t r = 0; r < area.rows; ++r) {
        for (std::int32_t c = 0; c < area.columns; ++c) {
            if (!wall_like(area.cell(c, r).kind)) continue;
            std::int32_t inside = 0, outside = 0;
            for (std::size_t d = 0; d < 4; ++d) {
                const std::int32_t nx = c + kFloodDx[d], ny = r + kFloodDy[d];
                const bool in_grid = nx >= 0 && ny >= 0 && nx < area.columns && ny < area.rows;
                const char kind = area.cell(nx, ny).kind;
                if (!in_grid || voidish(kind))
                    ++outside;
                else if (wall_like(kind))
                    continue;
                else if (context.interior[context.index(nx, ny)] != 0)
                    ++inside;
                else
                    ++outside;
            }
            // A wall between two rooms has inside 2 and outside 0 and gets 2; one between a room
            // and open ground does not. A wall at the grid's edge always has an outside neighbour.
            // Writing 2 cannot affect later cells, since wall neighbours are skipped before their
            // mark is read.
            if (inside >= 1 && outside == 0) context.interior[context.index(c, r)] = 2;
        }
    }
}

}  // namespace vr::dresser
