#pragma once
#include "gamedata/palette.h"
#include "gamedata/palette_transform.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vr {

// The 256 colours of a palette as opaque 0xAARRGGBB values after a palette transform.
using ArgbColours = std::array<std::uint32_t, 256>;

// Each colour of `palette8` passed through `transform` once.
ArgbColours argb_colours(const PaletteColours& palette8, const PaletteTransform& transform);

// `out[i] = colours[indices[i]]` for `count` pixels, eight indices read at a time.
void look_up_colours(const ArgbColours& colours, const std::uint8_t* indices, std::uint32_t* out, std::size_t count);

// `argb_colours` kept from call to call: made again only when the palette or the transform differs
// from the last call's, so a frame under a steady fade costs no colour work.
class ColourTable {
public:
    const ArgbColours& colours(const PaletteColours& palette8, const PaletteTransform& transform);
    // Counts the times the colours were made again; a caller keeping tables derived from them
    // remakes those when it changes.
    std::uint64_t version() const { return m_version; }

private:
    std::uint64_t m_version = 0;  // 0: never made
    PaletteColours m_palette{};
    PaletteTransform m_transform;
    ArgbColours m_colours{};
};

// The colours of a picture of palette indices made into the caller's pixels, and on later pictures
// made again only where an index or the colours changed: a steady scene's frame costs a comparison
// of its indices with the kept ones. The pixels must still hold what the last picture made in them;
// whoever writes them otherwise calls `forget` before the next picture.
class KeptColours {
public:
    // Starts a picture of `width` × `height` indices in `colours`, made into the pixels at `out`; then
    // each of its rows is made (`make_row`) or noted (`note_row`) once. A size, colours or pixels
    // other than the last picture's make every pixel again.
    void begin(const ArgbColours& colours, std::int32_t width, std::int32_t height, const std::uint32_t* out);
    // Makes `out[x] = colours[indices[x]]` across row `y` wherever its index differs from the kept
    // one, and keeps the row's indices; true when any pixel was made.
    bool make_row(std::int32_t y, const std::uint8_t* indices, std::uint32_t* out);
    // Keeps row `y`'s indices and tells whether the caller must make its colours again (an index
    // differs, or the whole picture is made).
    bool note_row(std::int32_t y, const std::uint8_t* indices);
    // The whole picture at once: `out` sized to width × height and made from `indices` (as many).
    void make(const ArgbColours& colours, std::span<const std::uint8_t> indices, std::int32_t width,
              std::int32_t height, std::vector<std::uint32_t>& out);
    // The pixels no longer hold what was made: the next picture makes all of them.
    void forget() { m_kept = false; }

private:
    std::uint8_t* kept_row(std::int32_t y) {
        return m_indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width);
    }

    std::vector<std::uint8_t> m_indices;
    ArgbColours m_colours{};
    const std::uint32_t* m_out = nullptr;
    std::int32_t m_width = 0, m_height = 0;
    bool m_kept = false;  // the pixels show m_indices in m_colours
    bool m_all = true;    // the picture begun makes every pixel
};

}  // namespace vr
