// The world's probes of where things stand and land.
#include <algorithm>

#include "world/world.h"

namespace vr {

namespace {

// Type-flag bits of a shape that can carry something: solid, water, land, damaging (byte 0) and
// roof (byte 1).
constexpr std::uint8_t surface_bits_0 = 0x02 | 0x04 | 0x08 | 0x40;
constexpr std::uint8_t surface_bits_1 = 0x04;
constexpr std::uint16_t ground_bit = 0x0008;
constexpr std::uint16_t damaging_bit = 0x0040;
constexpr std::uint16_t water_mask = 0x000C;
constexpr std::uint16_t water_bits = 0x0004;
// A support may stand this far above the probe point and still carry it.
constexpr std::int32_t step_up = 8;
// The highest drop anything survives unhurt.
constexpr std::int32_t safe_drop = 72;

bool is_surface(const TypeFlagRecord& flags) {
    return (flags.bytes[0] & surface_bits_0) || (flags.bytes[1] & surface_bits_1);
}

}  // namespace

SupportInfo World::support_below(std::int32_t x, std::int32_t y, std::int32_t z, std::uint16_t ignore) const {
    SupportInfo best;
    const std::int32_t last = CurrentMap::chunks_per_side - 1;
    // Clamping the centre chunk one in from the border keeps the three by three window on the map,
    // and a point in an edge chunk is still covered by it.
    const std::int32_t ccx = std::clamp(x / CurrentMap::chunk_size, 1, last - 1);
    const std::int32_t ccy = std::clamp(y / CurrentMap::chunk_size, 1, last - 1);
    for (std::int32_t cy = ccy - 1; cy <= ccy + 1; ++cy) {
        for (std::int32_t cx = ccx - 1; cx <= ccx + 1; ++cx) {
            for (std::uint16_t id : map.chunk(cx, cy)) {
                if (id == ignore) continue;
                const Item* item = objects.find(id);
                if (!item || (item->ext_flags & item_ext_flag::sprite)) continue;
                const TypeFlagRecord& flags = type_flags_of(id);
                if (!is_surface(flags)) continue;
                const Footprint fp = item_footprint(id);
                // An item's position is the high corner of its footprint, which runs back from
                // there: an item at x 100 with a footprint of 32 carries points 69 to 100.
                if (!(item->x - fp.x < x && x <= item->x && item->y - fp.y < y && y <= item->y)) continue;
                const std::int32_t top = item->z + flags.footprint_z() * 8;
                if (top > z + step_up) continue;
                const std::uint16_t surface = flags.shape_flags();
                // The highest top wins. Between equal tops, land replaces a surface that is not
                // land, whichever of the two comes first in the chunks.
                const bool better = top > best.top || (top == best.top && (surface & ground_bit) &&
                                                       !(best.surface_flags & ground_bit));
                if (!better) continue;
                best = {true, top, surface, id};
            }
        }
    }
    return best;
}

bool World::is_unsafe_drop(std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t z) const {
    if (!objects.find(id)) return false;
    const Footprint fp = item_footprint(id);
    // Half the footprint is taken off the corner to probe under the item's middle, and the item is
    // ignored so that it cannot count as its own support.
    const SupportInfo support = support_below(x - fp.x / 2, y - fp.y / 2, z, id);
    // With nothing below, the height itself counts as the drop, as if the ground lay at 0.
    if (!support.found) return z > safe_drop;
    if ((support.surface_flags & damaging_bit) || (support.surface_flags & water_mask) == water_bits)
        return true;
    // From 200 onto a top at 128 the drop is 72 and passes; a top at 127 makes it unsafe.
    return z - support.top > safe_drop;
}

}  // namespace vr
