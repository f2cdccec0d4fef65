/*
 * Builds the 256 by 256 table giving, for two palette indices, the palette entry nearest their
 * average colour; each pair is computed once and stored both ways round.
 */
#include "gamedata/blend_table.h"

namespace vr {

std::unique_ptr<BlendTable> build_blend_table(const PaletteColours& palette8) {
    auto table = std::make_unique<BlendTable>();
    auto& t = *table;
    for (int i = 0; i < 256; ++i) {
        for (int j = i; j < 256; ++j) {
            const int r = (palette8[i].r + palette8[j].r) / 2;
            const int g = (palette8[i].g + palette8[j].g) / 2;
            const int b = (palette8[i].b + palette8[j].b) / 2;
            int best = 0;
            int best_distance = -1;
            for (int k = 0; k < 256; ++k) {
                // Entries 8 to 14 are still blended as inputs but are never given as a result.
                if (k >= 8 && k <= 14) continue;
                const int dr = palette8[k].r - r, dg = palette8[k].g - g, db = palette8[k].b - b;
                const int d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
                // The comparison is strict, so among equally near colours the lowest index wins.
                if (best_distance < 0 || d < best_distance) {
                    best = k;
                    best_distance = d;
                }
            }
            t[i * 256 + j] = static_cast<std::uint8_t>(best);
            t[j * 256 + i] = static_cast<std::uint8_t>(best);
        }
    }
    return table;
}

}  // namespace vr
