/*
 * Makes small icons from world shape frames by averaging colours over the area each icon pixel
 * covers. A request is first looked up in a cache shared by all callers; on a miss the frame is
 * fetched, shrunk and stored. The cache owns the icons, so callers borrow the pointer and must not
 * free it.
 */
#include "gumps/scaled_icon.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>

#include "gamedata/game_data.h"
#include "gamedata/shape.h"
#include "gumps/ui_colours.h"
#include "world/world_objects.h"

namespace vr {
namespace {

constexpr IndexRange icon_range{16, 254};

std::unique_ptr<ShapeFrame> shrink(const WorldObjects& world, const ShapeFrame& f, std::int32_t max_w,
                                   std::int32_t max_h) {
    // The tighter limit sets one scale for both sides, which keeps the proportions: 40 by 20 into
    // 16 by 16 gives min(1, 0.8, 0.4) = 0.4, so 16 by 8.
    const double s = std::min({1.0, static_cast<double>(max_h) / f.height, static_cast<double>(max_w) / f.width});
    auto icon = std::make_unique<ShapeFrame>();
    // A long thin frame can round to nothing on its short side, so each side is held to at least
    // 1: 100 by 2 at scale 0.1 becomes 10 by 1.
    icon->width = std::max(1, static_cast<std::int32_t>(std::floor(f.width * s + 0.5)));
    icon->height = std::max(1, static_cast<std::int32_t>(std::floor(f.height * s + 0.5)));
    if (s >= 1.0) {
        icon->pixels = f.pixels;
        return icon;
    }
    const PaletteColours& pal = world.game_data.palette8;
    icon->pixels.assign(static_cast<std::size_t>(icon->width * icon->height), ShapeFrame::transparent);
    for (std::int32_t iy = 0; iy < icon->height; ++iy)
        for (std::int32_t ix = 0; ix < icon->width; ++ix) {
            // These are the edges of the icon pixel in frame coordinates. At scale 0.4, column 1
            // covers 2.5 to 5, so frame column 2 counts half and columns 3 and 4 count fully.
            const double x0 = ix / s, x1 = (ix + 1) / s, y0 = iy / s, y1 = (iy + 1) / s;
            double total = 0, weight = 0, r = 0, g = 0, b = 0;
            for (auto py = static_cast<std::int32_t>(y0); py < std::min<double>(y1, f.height); ++py)
                for (auto px = static_cast<std::int32_t>(x0); px < std::min<double>(x1, f.width); ++px) {
                    const double area = (std::min<double>(px + 1, x1) - std::max<double>(px, x0)) *
                                        (std::min<double>(py + 1, y1) - std::max<double>(py, y0));
                    if (area <= 0) continue;
                    total += area;
                    const std::uint8_t p = f.pixels[static_cast<std::size_t>(py * f.width + px)];
                    if (p == ShapeFrame::transparent) continue;
                    weight += area;
                    r += pal[p].r * area;
                    g += pal[p].g * area;
                    b += pal[p].b * area;
                }
            // The weight is the opaque part of the covered area: of 6.25 covered, at least 2.5
            // must be opaque. This test also skips a weight of zero, which the divisions below
            // rely on.
            if (total == 0 || 0.4 * total > weight) continue;
            const Rgb mean{static_cast<std::uint8_t>(r / weight + 0.5), static_cast<std::uint8_t>(g / weight + 0.5),
                           static_cast<std::uint8_t>(b / weight + 0.5)};
            // The mean is an RGB colour that the palette may not hold, so it is mapped back to an
            // index within icon_range.
            icon->pixels[static_cast<std::size_t>(iy * icon->width + ix)] = ui_colour(world, mean, icon_range, true);
        }
    return icon;
}

}  // namespace

const ShapeFrame* scaled_icon(const WorldObjects& world, std::uint32_t shape, std::uint32_t frame,
                              std::int32_t max_w, std::int32_t max_h) {
    using Key = std::tuple<const void*, std::uint32_t, std::uint32_t, std::int32_t, std::int32_t>;
    static std::map<Key, std::unique_ptr<ShapeFrame>> cache;
    const Key key{&world.game_data, shape, frame, max_w, max_h};
    if (const auto it = cache.find(key); it != cache.end()) return it->second.get();
    const Shape* s = world.game_data.shapes.shape(shape);
    const ShapeFrame* f = s ? s->frame(frame) : nullptr;
    std::unique_ptr<ShapeFrame> icon;
    if (f && f->width > 0 && f->height > 0 && max_w > 0 && max_h > 0) icon = shrink(world, *f, max_w, max_h);
    // A null result is stored too, so a missing frame is looked up once for each key.
    return (cache[key] = std::move(icon)).get();
}

}  // namespace vr
