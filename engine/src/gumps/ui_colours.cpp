/*
 * Matches RGB interface colours to the loaded palette and provides the blend table for it. One
 * table is shared by all callers together with a copy of its palette; a call with another palette
 * replaces it, so the returned reference must not be kept.
 */
#include "gumps/ui_colours.h"

#include <memory>

#include "gamedata/blend_table.h"
#include "gamedata/game_data.h"
#include "world/world_objects.h"

namespace vr {

std::uint8_t ui_colour(const WorldObjects& world, Rgb colour, IndexRange range, bool opaque_only) {
    const GameData& data = world.game_data;
    const XformTables* tables = opaque_only && data.xform_loaded ? &data.xform_tables : nullptr;
    return nearest_palette_index(data.palette8, colour, tables, ColourWeights{3, 4, 2}, range);
}

const BlendTable& ui_blend_table(const WorldObjects& world) {
    static PaletteColours built_for{};
    static std::unique_ptr<BlendTable> table;
    if (!table || built_for != world.game_data.palette8) {
        built_for = world.game_data.palette8;
        table = build_blend_table(built_for);
    }
    return *table;
}

Rgb lightened(Rgb c, std::int32_t percent) {
    // At 50 percent a channel of 100 becomes 100 + 155 * 50 / 100 = 177; `percent` must lie within
    // 0 to 100 to stay in a byte.
    auto up = [&](std::uint8_t v) { return static_cast<std::uint8_t>(v + (255 - v) * percent / 100); };
    return Rgb{up(c.r), up(c.g), up(c.b)};
}

}  // namespace vr
