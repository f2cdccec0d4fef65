/*
 * Runs the phases of a dressing in order over one shared context, and gives them a placement that
 * refuses overlapping solids.
 */
#include "editor/dresser/generator.h"

namespace vr::dresser {

void generate(DressContext& context) {
    const DresserArea& area = context.area;
    DressResult& result = context.result;
    result.seed = context.seed;
    result.width = static_cast<std::int32_t>(std::int64_t{area.cell_size} * area.columns);
    result.height = static_cast<std::int32_t>(std::int64_t{area.cell_size} * area.rows);

    // Themes and interior marks come first because lay_floors picks each cell's floor by them.
    assign_cell_themes(context);
    mark_interior(context);
    lay_floors(context);
    place_walls(context);
    place_ledges(context);
    place_pois(context);
    if (option_on(context.options.decorate)) scatter_decor(context);
    if (option_on(context.options.roofs)) place_roofs(context);
}

bool try_place(DressContext& context, DressItem item) {
    // A piece that is not solid skips the overlap test and is always appended.
    if (kit_solid(context.kit, item.shape) && context.pieces.overlaps_solid(piece_box(context.kit, item)))
        return false;
    context.append(std::move(item));
    return true;
}

}  // namespace vr::dresser
