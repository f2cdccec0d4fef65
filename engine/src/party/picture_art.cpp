/*
 * Works on pictures made of palette indices: it matches a colour to the palette, doubles a frame's
 * size, chooses a speckled background pixel and vets a picture's file name. The functions share no
 * state and do not call each other, so they can be used in any order. Their results depend only on
 * what is passed in.
 */
#include "party/picture_art.h"

#include <algorithm>

#include "gamedata/game_data.h"
#include "gamedata/palette.h"

namespace vr {

// The transform tables take part only when they were loaded; otherwise the search gets a null
// pointer.
std::uint8_t nearest_palette_index(const GameData& data, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return nearest_palette_index(data.palette8, Rgb{r, g, b}, data.xform_loaded ? &data.xform_tables : nullptr,
                                 ColourWeights{3, 4, 2}, kOpaquePictureIndices);
}

ShapeFrame scale2x(const ShapeFrame& source) {
    ShapeFrame out;
    out.width = source.width * 2;
    out.height = source.height * 2;
    out.x_offset = source.x_offset * 2;
    out.y_offset = source.y_offset * 2;
    const std::int32_t w = source.width, h = source.height;
    // A frame with no area or too few pixels comes back fully transparent at twice its size, with
    // negative sizes taken as 0.
    if (w <= 0 || h <= 0 || source.pixels.size() < static_cast<std::size_t>(w) * h) {
        out.pixels.assign(static_cast<std::size_t>(std::max(out.width, 0)) * std::max(out.height, 0),
                          ShapeFrame::transparent);
        return out;
    }
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
    const auto at = [&](std::int32_t x, std::int32_t y) {
        // Beyond the edge the nearest border pixel answers, so border pixels need no special case.
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        return source.pixels[static_cast<std::size_t>(y) * w + x];
    };
    const auto put = [&](std::int32_t x, std::int32_t y, std::uint8_t v) {
        out.pixels[static_cast<std::size_t>(y) * out.width + x] = v;
    };
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            const std::uint8_t p = at(x, y), up = at(x, y - 1), down = at(x, y + 1);
            const std::uint8_t left = at(x - 1, y), right = at(x + 1, y);
            // A corner takes a neighbour's index when the two sides meeting there agree and the
            // others differ. With up and left 5 and the rest 2, only the top left becomes 5.
            // Indices are copied, never blended.
            put(2 * x, 2 * y, left == up && left != down && up != right ? up : p);
            put(2 * x + 1, 2 * y, up == right && up != left && right != down ? right : p);
            put(2 * x, 2 * y + 1, down == left && down != right && left != up ? left : p);
            put(2 * x + 1, 2 * y + 1, right == down && right != up && down != left ? down : p);
        }
    return out;
}

// A hash of the position, so a pixel looks the same on every redraw. Unsigned arithmetic lets the
// products wrap, and about 18 in 100 come out dark.
std::uint8_t background_noise(std::int32_t x, std::int32_t y) {
    std::uint32_t h = (static_cast<std::uint32_t>(x) * 73856093u) ^ (static_cast<std::uint32_t>(y) * 19349663u);
    h ^= h >> 13;
    h *= 1540483477u;
    h ^= h >> 15;
    return h % 100 < 18 ? background_dark : background_light;
}

// Judges the text alone and sets reason only on refusal.
bool picture_name_allowed(std::string_view name, std::string& reason) {
    if (name.find('\0') != std::string_view::npos) {
        reason = "holds a NUL";
        return false;
    }
    if (name.find('\\') != std::string_view::npos) {
        reason = "holds a backslash";
        return false;
    }
    if (name.starts_with('/')) {
        reason = "an absolute path";
        return false;
    }
    // Compares whole parts between slashes: "art/../x" is refused, "a..b" passes. The <= lets the
    // last part be tested too.
    for (std::size_t start = 0; start <= name.size();) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        if (name.substr(start, end - start) == "..") {
            reason = "leaves the data folder";
            return false;
        }
        start = end + 1;
    }
    return true;
}

}  // namespace vr
