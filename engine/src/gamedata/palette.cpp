/*
 * Loads the palette and the colour transform tables from file bytes, and searches a palette for
 * the entry closest to a colour. Both loaders check sizes before writing to their members. The
 * search can use a loaded transform table to leave out indices.
 */
#include "gamedata/palette.h"

#include "gamedata/flex.h"

#include <algorithm>
#include <limits>

namespace vr {

bool Palette::parse(std::span<const std::uint8_t> file) {
    if (file.size() < min_file_size) return false;
    const std::uint8_t* p = file.data() + header_size;
    for (std::size_t i = 0; i < 256; ++i, p += 3) {
        const Rgb six{static_cast<std::uint8_t>(p[0] & 0x3F), static_cast<std::uint8_t>(p[1] & 0x3F),
                      static_cast<std::uint8_t>(p[2] & 0x3F)};
        colours6[i] = six;
        colours8[i] = {scale_6_to_8(six.r), scale_6_to_8(six.g), scale_6_to_8(six.b)};
    }
    return true;
}

bool XformTables::parse(std::vector<std::uint8_t>&& file) {
    Flex flex;
    if (!flex.parse(std::move(file))) return false;
    const auto first = flex.entry(0);
    if (first.size() < table_count * table_size || flex.entry(1).size() < min_second_entry) return false;
    // The tables lie back to back: table 8 covers bytes 2048 to 2303 of the entry.
    for (std::size_t k = 0; k < table_count; ++k)
        std::copy_n(first.data() + k * table_size, table_size, tables[k].begin());
    return true;
}

std::uint8_t nearest_palette_index(const PaletteColours& palette8, Rgb colour, const XformTables* tables,
                                   ColourWeights w, IndexRange range) {
    std::int64_t best_distance = std::numeric_limits<std::int64_t>::max();
    std::uint8_t best = range.first;
    // The counter is an int because a range may end at 255, where a byte counter would wrap to 0
    // and never finish.
    for (int i = range.first; i <= range.last; ++i) {
        if (tables && tables->tables[1][i] != 0xFF) continue;
        const std::int64_t dr = int{palette8[i].r} - int{colour.r};
        const std::int64_t dg = int{palette8[i].g} - int{colour.g};
        const std::int64_t db = int{palette8[i].b} - int{colour.b};
        const std::int64_t d = w.r * dr * dr + w.g * dg * dg + w.b * db * db;
        // The strict comparison keeps the lower index on a tie. With weights of 1, channel
        // differences of 3, 4 and 0 give 25, and a later 25 does not replace it.
        if (d < best_distance) {
            best_distance = d;
            best = static_cast<std::uint8_t>(i);
            if (d == 0) break;  // nothing comes closer, and a later index would lose the tie
        }
    }
    return best;
}

}  // namespace vr
