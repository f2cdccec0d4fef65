#pragma once
#include "gamedata/colour_table.h"
#include "gamedata/palette.h"
#include "gamedata/palette_transform.h"
#include "gamedata/pixel_count.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vr {

struct ShapeFrame;

// A 256-entry colour substitution applied to a frame's pixels before they are drawn.
using RemapTable = std::array<std::uint8_t, 256>;
// Entry s × 256 + d: the palette index showing colour s laid half over colour d (see blend_table.h).
using BlendTable = std::array<std::uint8_t, 65536>;

// The rectangle of a surface that drawing may write: x0 ≤ x < x1 and y0 ≤ y < y1.
struct ClipRect {
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    bool operator==(const ClipRect&) const = default;
};

// An 8-bit paletted drawing surface with a clip rectangle. All of the game's own graphics are drawn
// into one of these and turned into colour once per frame. Index 255 is transparent only in frames;
// the surface itself stores any index.
class Surface8 {
public:
    // An empty 0 × 0 surface with an empty clip rectangle.
    Surface8() = default;
    // A zero-filled surface of the given size; an unusable size (see `resize`) leaves it empty.
    Surface8(std::int32_t width, std::int32_t height);

    // Makes the surface width × height pixels, all 0 (also when the storage is reused), and sets the
    // clip rectangle to the whole surface. A negative size, or one above `kMaxPixels` (pixel_count.h),
    // changes nothing and gives false with the reason in `error` when one is given.
    bool resize(std::int32_t width, std::int32_t height, std::string* error = nullptr);

    std::int32_t width() const { return m_width; }
    std::int32_t height() const { return m_height; }
    const ClipRect& clip() const { return m_clip; }

    // Sets the clip rectangle to (x, y, w, h), each edge held inside the surface.
    void set_clip(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);

    // Every pixel becomes `index`, whatever the clip rectangle; the mask plane is left alone.
    void fill(std::uint8_t index);
    // Fills (x, y, w, h) cut to the clip rectangle; a negative w or h fills nothing. Marks the mask.
    void fill_rect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint8_t index);
    // One pixel, as `fill_rect` with a 1 × 1 rectangle, for the line art drawn a pixel at a time.
    void put_pixel(std::int32_t x, std::int32_t y, std::uint8_t index) {
        if (x < m_clip.x0 || x >= m_clip.x1 || y < m_clip.y0 || y >= m_clip.y1) return;
        row(y)[x] = index;
        if (std::uint8_t* m = mask_row(y)) m[x] = 1;
    }

    // Attaches a byte plane, not owned, that receives a 1 for every pixel that `fill_rect` or
    // `draw_frame` writes. It must stay alive while attached; a plane smaller than the surface is
    // never written. An empty span detaches it.
    void attach_mask(std::span<std::uint8_t> plane) { m_mask = plane; }
    // Whether drawing marks an attached plane.
    bool marks_mask() const { return !m_pixels.empty() && m_mask.size() >= m_pixels.size(); }

    // Draws `frame` with its hot spot at (x, y): frame pixel (j, i) lands on (x − x offset + j,
    // y − y offset + i), or on (x + x offset − j, ...) when mirrored. Pixels outside the clip rectangle
    // and frame pixels of 255 (tested before any remap) are skipped. Each pixel s is remapped first
    // (`remap`); with `translucency` (the nine transform tables), when table 1 gives k ≤ 7 for s, s
    // becomes table k + 1 at the surface pixel d; with `blend`, s becomes blend[s × 256 + d]. Marks
    // the mask. A frame whose pixels are fewer than its width × height draws nothing. A frame with
    // opaque runs (shape.h) is drawn run by run, one without pixel by pixel, to the same picture.
    void draw_frame(const ShapeFrame& frame, std::int32_t x, std::int32_t y, bool mirrored,
                    const XformTables* translucency = nullptr, const BlendTable* blend = nullptr,
                    const RemapTable* remap = nullptr);

    // Fills `out` with one opaque 0xAARRGGBB value per pixel: each palette colour of `palette8` is
    // passed through `transform` once, then the pixels are looked up.
    void to_argb(const PaletteColours& palette8, const PaletteTransform& transform,
                 std::vector<std::uint32_t>& out) const;
    // The same with the colours already made (`argb_colours`).
    void to_argb(const ArgbColours& colours, std::vector<std::uint32_t>& out) const;

    // The pixels, row by row from the top, each row left to right.
    std::span<std::uint8_t> pixels() { return m_pixels; }
    std::span<const std::uint8_t> pixels() const { return m_pixels; }
    // The pixel at (x, y); the caller keeps x and y inside the surface.
    std::uint8_t at(std::int32_t x, std::int32_t y) const {
        return m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
                        static_cast<std::size_t>(x)];
    }

private:
    template <bool kRemap, bool kTranslucent, bool kBlend>
    void draw_frame_rows(const ShapeFrame& frame, std::int32_t x, std::int32_t y, bool mirrored,
                         const XformTables* translucency, const BlendTable* blend, const RemapTable* remap);

    std::uint8_t* row(std::int32_t y) {
        return m_pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width);
    }
    std::uint8_t* mask_row(std::int32_t y) {
        if (m_mask.size() < m_pixels.size() || m_pixels.empty()) return nullptr;
        return m_mask.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width);
    }

    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    ClipRect m_clip;
    std::vector<std::uint8_t> m_pixels;
    std::span<std::uint8_t> m_mask;
};

}  // namespace vr
