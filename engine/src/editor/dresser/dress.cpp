/*
 * Carries out one dressing from start to end. dress_area builds a context, lets the generator fill
 * its result, has that checked if asked and hands the result out. Items added through append are
 * also registered with `pieces` by their position.
 */
#include "editor/dresser/dress.h"

#include <algorithm>
#include <limits>

#include "editor/dresser/generator.h"
#include "editor/dresser/validator.h"

namespace vr {

DressItem DressItem::make(std::uint16_t shape, std::uint16_t frame, std::int32_t x, std::int32_t y,
                          std::int32_t z, std::string role, std::int32_t column, std::int32_t row) {
    DressItem item;
    item.shape = shape;
    item.frame = frame;
    item.x = x;
    item.y = y;
    item.z = z;
    item.role = std::move(role);
    item.cell = {column, row};
    return item;
}

// `pieces` is built on result.items, and members are initialised in the order of their
// declaration, so `result` must be declared before `pieces`.
DressContext::DressContext(const DresserArea& dressed_area, const TileKit& tile_kit, std::uint32_t dress_seed,
                           DressOptions dress_options)
    : area(dressed_area),
      kit(tile_kit),
      seed(dress_seed),
      options(dress_options),
      pieces(tile_kit, result.items, dressed_area.columns, dressed_area.rows) {}

// Cells are numbered row by row: with 10 columns, column 3 of row 2 is 23. The range is not
// checked here.
std::size_t DressContext::index(std::int32_t column, std::int32_t row) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(area.columns) +
           static_cast<std::size_t>(column);
}

std::int32_t DressContext::floor_height(const DresserCell& cell) const {
    // Both factors come from the area file; their product can leave 32 bits.
    const std::int64_t z = std::int64_t{area.base_z} + std::int64_t{area.level_z} * cell.height;
    // Held at the ends instead of wrapping, so a height of 3000000000 becomes 2147483647 and not a
    // negative number.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(z, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// The item goes into the list first, because `pieces` is given only its position. That position
// stays valid as the list grows, while a reference to the item might not.
std::size_t DressContext::append(DressItem item) {
    result.items.push_back(std::move(item));
    const std::size_t position = result.items.size() - 1;
    pieces.add(position);
    return position;
}

DressResult dress_area(const DresserArea& area, const TileKit& kit, std::uint32_t seed,
                       DressOptions options) {
    DressContext context(area, kit, seed != 0 ? seed : area.seed, options);
    dresser::generate(context);
    // The checks read the finished result, so they run after the generator.
    if (option_on(options.validate)) context.result.validation = dresser::validate(context.result, area, kit);
    // A member of a local object is not moved on return by itself; without the move the whole item
    // list would be copied.
    return std::move(context.result);
}

}  // namespace vr
