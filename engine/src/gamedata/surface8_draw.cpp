#include "gamedata/shape.h"
#include "gamedata/surface8.h"

#include <algorithm>
#include <cstring>

namespace vr {

namespace {

// Copies `n` bytes with a few unaligned moves rather than a call: the runs of a sprite's rows are short.
inline void copy_short(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
    if (n >= 16) {
        if (n > 48) {
            for (std::size_t k = 0; k + 16 < n; k += 16) std::memcpy(dst + k, src + k, 16);
            std::memcpy(dst + n - 16, src + n - 16, 16);
            return;
        }
        // Up to 48 bytes in three moves that overlap as far as they must, without a branch on n.
        const std::size_t middle = n - 16 < 16 ? n - 16 : 16;
        std::memcpy(dst, src, 16);
        std::memcpy(dst + middle, src + middle, 16);
        std::memcpy(dst + n - 16, src + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(dst, src, 8);
        std::memcpy(dst + n - 8, src + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(dst, src, 4);
        std::memcpy(dst + n - 4, src + n - 4, 4);
    } else {
        for (std::size_t k = 0; k < n; ++k) dst[k] = src[k];
    }
}

// Copies `n` bytes reversed, the last source byte first, eight at a time where it can.
inline void copy_reversed(std::uint8_t* dst_end, const std::uint8_t* src, std::size_t n) {
    // dst_end is one past the last byte written; src[0] lands on dst_end[-1].
    std::size_t k = 0;
    for (; k + 8 <= n; k += 8) {
        std::uint64_t v;
        std::memcpy(&v, src + k, 8);
        v = __builtin_bswap64(v);
        std::memcpy(dst_end - k - 8, &v, 8);
    }
    for (; k < n; ++k) dst_end[-1 - static_cast<std::ptrdiff_t>(k)] = src[k];
}

// Sets `n` bytes to 1, as `copy_short` copies.
inline void mark_short(std::uint8_t* dst, std::size_t n) {
    if (n >= 16) {
        std::memset(dst, 1, n);
    } else {
        for (std::size_t k = 0; k < n; ++k) dst[k] = 1;
    }
}

// Rows i0 to i1 - 1 of a frame with runs and no tables, cut to columns j0 to j1 - 1: each run copied
// whole, column j landing on base + j (base - j mirrored) of the rows from `dst` on, `pitch` apart. One
// loop over the runs, as most rows hold one.
template <bool kMirrored>
void copy_runs(const ShapeFrame& frame, std::int64_t i0, std::int64_t i1, std::int64_t j0, std::int64_t j1,
               std::int64_t base, std::uint8_t* dst, std::uint8_t* mask, std::int64_t pitch) {
    const std::int64_t width = frame.width;
    const std::uint8_t* const pixels = frame.pixels.data();
    const OpaqueRun* const end = frame.runs.data() + frame.run_starts[static_cast<std::size_t>(i1)];
    // Row i0 lands on `dst`: surface offsets count from there.
    const std::int64_t origin = -i0 * pitch + base;
    for (const OpaqueRun* run = frame.runs.data() + frame.run_starts[static_cast<std::size_t>(i0)];
         run != end; ++run) {
        const std::int64_t from = std::max<std::int64_t>(run->begin, j0);
        const std::int64_t to = std::min<std::int64_t>(run->end, j1);
        if (from >= to) continue;
        const auto n = static_cast<std::size_t>(to - from);
        const std::int64_t at = origin + run->row * pitch + (kMirrored ? -(to - 1) : from);
        const std::uint8_t* const src = pixels + run->row * width + from;
        if constexpr (kMirrored) {
            copy_reversed(dst + at + static_cast<std::int64_t>(n), src, n);
        } else {
            copy_short(dst + at, src, n);
        }
        if (mask) mark_short(mask + at, n);
    }
}

}  // namespace

// One loop per combination of tables, so that a plain sprite pays for no table it does not use.
template <bool kRemap, bool kTranslucent, bool kBlend>
void Surface8::draw_frame_rows(const ShapeFrame& frame, std::int32_t x, std::int32_t y, bool mirrored,
                               const XformTables* translucency, const BlendTable* blend,
                               const RemapTable* remap) {
    const std::int64_t w = frame.width, h = frame.height;
    // The frame's left edge (unmirrored) or right edge (mirrored) on the surface, in 64 bits because
    // offsets come from the game's files.
    const std::int64_t top = std::int64_t{y} - frame.y_offset;
    const std::int64_t i0 = std::max<std::int64_t>(0, m_clip.y0 - top);
    const std::int64_t i1 = std::min<std::int64_t>(h, m_clip.y1 - top);
    // Column j of the frame lands on base + step × j.
    const std::int64_t base = mirrored ? std::int64_t{x} + frame.x_offset : std::int64_t{x} - frame.x_offset;
    const std::int64_t step = mirrored ? -1 : 1;
    std::int64_t j0, j1;
    if (mirrored) {
        j0 = std::max<std::int64_t>(0, base - (m_clip.x1 - 1));
        j1 = std::min<std::int64_t>(w, base - m_clip.x0 + 1);
    } else {
        j0 = std::max<std::int64_t>(0, m_clip.x0 - base);
        j1 = std::min<std::int64_t>(w, m_clip.x1 - base);
    }
    if (i0 >= i1 || j0 >= j1) return;

    // Frame pixel s (not 255) of column j onto the surface row, through the tables.
    const auto put = [&](std::uint8_t* dst, std::int64_t j, std::uint8_t s) {
        if constexpr (kRemap) s = (*remap)[s];
        const std::int64_t tx = base + step * j;
        const std::uint8_t d = dst[tx];
        if constexpr (kTranslucent) {
            const std::uint8_t k = translucency->tables[1][s];
            if (k <= 7) s = translucency->tables[k + 1][d];
        }
        if constexpr (kBlend) s = (*blend)[std::size_t{s} * 256 + d];
        dst[tx] = s;
    };
    const bool has_runs = frame.run_starts.size() == static_cast<std::size_t>(h) + 1 &&
                          frame.run_starts.back() <= frame.runs.size();
    const auto first_row = static_cast<std::int32_t>(top + i0);
    std::uint8_t* dst = row(first_row);
    std::uint8_t* mask = mask_row(first_row);
    if constexpr (!kRemap && !kTranslucent && !kBlend) {
        if (has_runs) {
            if (mirrored) {
                copy_runs<true>(frame, i0, i1, j0, j1, base, dst, mask, m_width);
            } else {
                copy_runs<false>(frame, i0, i1, j0, j1, base, dst, mask, m_width);
            }
            return;
        }
    }

    for (std::int64_t i = i0; i < i1; ++i, dst += m_width, mask = mask ? mask + m_width : nullptr) {
        const std::uint8_t* src = frame.pixels.data() + i * w;
        if (has_runs) {
            // Through the tables: only the test for transparency is saved.
            const std::uint32_t last = frame.run_starts[static_cast<std::size_t>(i) + 1];
            for (std::uint32_t k = frame.run_starts[static_cast<std::size_t>(i)]; k < last; ++k) {
                const std::int64_t from = std::max<std::int64_t>(frame.runs[k].begin, j0);
                const std::int64_t to = std::min<std::int64_t>(frame.runs[k].end, j1);
                for (std::int64_t j = from; j < to; ++j) put(dst, j, src[j]);
                if (mask && from < to)
                    mark_short(mask + (mirrored ? base - (to - 1) : base + from),
                               static_cast<std::size_t>(to - from));
            }
            continue;
        }
        for (std::int64_t j = j0; j < j1; ++j) {
            if (src[j] == ShapeFrame::transparent) continue;
            put(dst, j, src[j]);
            if (mask) mask[base + step * j] = 1;
        }
    }
}

void Surface8::draw_frame(const ShapeFrame& frame, std::int32_t x, std::int32_t y, bool mirrored,
                          const XformTables* translucency, const BlendTable* blend, const RemapTable* remap) {
    if (frame.width <= 0 || frame.height <= 0 || m_pixels.empty()) return;
    if (frame.pixels.size() / static_cast<std::size_t>(frame.width) < static_cast<std::size_t>(frame.height))
        return;
    const int tables = (remap ? 1 : 0) | (translucency ? 2 : 0) | (blend ? 4 : 0);
    switch (tables) {
        case 0:
            return draw_frame_rows<false, false, false>(frame, x, y, mirrored, translucency, blend, remap);
        case 1:
            return draw_frame_rows<true, false, false>(frame, x, y, mirrored, translucency, blend, remap);
        case 2:
            return draw_frame_rows<false, true, false>(frame, x, y, mirrored, translucency, blend, remap);
        case 3:
            return draw_frame_rows<true, true, false>(frame, x, y, mirrored, translucency, blend, remap);
        case 4:
            return draw_frame_rows<false, false, true>(frame, x, y, mirrored, translucency, blend, remap);
        case 5:
            return draw_frame_rows<true, false, true>(frame, x, y, mirrored, translucency, blend, remap);
        case 6:
            return draw_frame_rows<false, true, true>(frame, x, y, mirrored, translucency, blend, remap);
        default:
            return draw_frame_rows<true, true, true>(frame, x, y, mirrored, translucency, blend, remap);
    }
}

}  // namespace vr
