#pragma once
#include "gamedata/surface8.h"

#include <cstdint>
#include <vector>

namespace vr {

struct ShapeFrame;

// One sprite a render draws, as `Surface8::draw_frame` takes it.
struct SpriteDraw {
    const ShapeFrame* sprite = nullptr;  // outlives the draw
    std::int32_t x = 0, y = 0;
    bool flipped = false;
    const XformTables* translucency = nullptr;
    const BlendTable* blend = nullptr;
    const RemapTable* remap = nullptr;
    bool operator==(const SpriteDraw&) const = default;
};

// Paints a render's sprites over a cleared surface and keeps the picture, so that the next render over
// a cleared surface of the same size draws only what it must. Drawn with the same sprites, the picture
// is copied; after a camera move, the last picture is moved with it and only the strips that came into
// view and the places where sprites entered, left, moved or changed are drawn again. Each of those
// places is cleared and every sprite that meets it drawn there in order, so every pixel is the one a
// render drawing everything makes: a pixel shows the same sprites in the same order as last time, or
// is drawn again.
class KeptPicture {
public:
    // Starts listing this render's sprites, in paint order.
    void begin() {
        m_calls.clear();
        m_areas.clear();
        m_remaps.clear();
    }
    // `area` holds every surface pixel the sprite can write (x1, y1 exclusive).
    void add(const SpriteDraw& call, const ClipRect& area) {
        m_calls.push_back(call);
        m_areas.push_back(area);
        if (call.remap) m_remaps.push_back(*call.remap);
    }

    // Paints the listed sprites over `surface`, which holds only index 0 when the render starts (it is
    // cleared here first with `clear`). `origin_x` and `origin_y` are the screen point, before the
    // camera is taken off, of the surface's top left pixel: sprites that did not change lie where they
    // lay last time, moved by the change of the origin. `shapes` is the shape archive's generation.
    void paint(Surface8& surface, bool clear, std::int32_t origin_x, std::int32_t origin_y, std::uint64_t shapes);

    // Forgets the kept picture: the next paint draws everything.
    void forget() { m_valid = false; }

private:
    // Draws again only where it must, from the kept picture moved by (dx, dy); false, with the
    // surface untouched, when that would not pay or cannot be done.
    bool paint_changes(Surface8& surface, std::int32_t dx, std::int32_t dy);
    // Adds a place to draw again, cut to the surface; false past the share that pays.
    bool add_dirty(ClipRect rect);
    // Keeps the surface's picture and this render's lists.
    void keep(const Surface8& surface, std::int32_t origin_x, std::int32_t origin_y, std::uint64_t shapes);
    void swap_lists();
    // The kept picture onto the whole surface; a rectangle of the surface into the kept picture.
    void copy_out(Surface8& surface) const;
    void copy_in(const Surface8& surface, const ClipRect& r);

    // The kept render: what it drew, the contents of the remap tables it drew through (in draw order),
    // the surface's size and clip, where its origin lay, the shapes' generation, and its pixels.
    bool m_valid = false;
    std::vector<SpriteDraw> m_kept_calls;
    std::vector<ClipRect> m_kept_areas;
    std::vector<RemapTable> m_kept_remaps;
    std::int32_t m_width = 0, m_height = 0;
    ClipRect m_clip;
    std::int32_t m_origin_x = 0, m_origin_y = 0;
    std::uint64_t m_shapes = 0;
    // The kept picture's rows and columns wrap around: surface pixel (x, y) is kept at
    // ((x + m_wrap_x) mod width, (y + m_wrap_y) mod height), so a move shifts no pixel of it.
    std::vector<std::uint8_t> m_pixels;
    std::int32_t m_wrap_x = 0, m_wrap_y = 0;

    // This render's sprites, their areas and remap contents, swapped with the kept ones once drawn.
    std::vector<SpriteDraw> m_calls;
    std::vector<ClipRect> m_areas;
    std::vector<RemapTable> m_remaps;
    // The places to draw again this render, and their summed area.
    std::vector<ClipRect> m_dirty;
    std::int64_t m_dirty_area = 0;
};

}  // namespace vr
