#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "gamedata/palette.h"
#include "gamedata/pixel_count.h"

namespace vr {

// A picture turned into palette indices of the game's palette; 255 means transparent.
struct IndexedPicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;  // width × height, row by row from the top
};

// Largest picture `load_png_indexed` decodes. The pictures it reads are portraits a few hundred
// pixels wide; a header that claims more is damaged or hostile, and is refused before any decoding.
inline constexpr std::int64_t kMaxIndexedSide = 4096;
// Largest PNG file `load_png_indexed` reads into memory (a 4096 × 4096 RGBA picture stored without
// compression stays below this).
inline constexpr std::int64_t kMaxPngFileBytes = std::int64_t{80} << 20;

// The most pixels `write_png` accepts when its caller asks for more than `kMaxPixels`: the encoder
// keeps its buffer sizes ((3 × width + 1) × height bytes) in an `int`, so no cap may pass 2^31 / 3.
inline constexpr std::int64_t kMaxPngPixels = 700'000'000;

// Writes `width` × `height` pixels (0x00RRGGBB, top byte ignored, row by row) as an 8-bit RGB PNG,
// each pixel enlarged to a `scale` × `scale` block (a scale below 2 counts as 1). The file is written
// through a temporary file and a rename. Returns false, with `error` set when given, for a size that is
// not positive or above `max_pixels` once enlarged (`kMaxPixels` of pixel_count.h unless given; never
// above `kMaxPngPixels`), fewer `pixels` than width × height, a failed encoding, and a file that cannot
// be fully written, closed or renamed. Never throws.
bool write_png(const std::string& path, std::span<const std::uint32_t> pixels, std::int32_t width,
               std::int32_t height, int scale, std::string* error = nullptr,
               std::int64_t max_pixels = kMaxPixels);

// Reads a PNG file and maps every pixel to the nearest colour of the 8-bit palette. Pixels with
// alpha below 128 become 255; the others take the nearest index of `kOpaquePictureIndices` (16 to 254:
// 255 would read as transparent) by `nearest_palette_index`, so with `translucency` (the transform
// tables, once loaded) only indices whose byte in table 1 is 255, and 16 when no index qualifies. On
// failure returns false, sets `error` when given ("missing <path>", "<path>: not a PNG",
// "<path>: picture too large (W x H)", "<path>: damaged PNG (...)" for a chunk that claims more bytes
// than the file holds, or a read error) and leaves `picture` unchanged.
bool load_png_indexed(const std::string& path, const PaletteColours& palette8,
                      const XformTables* translucency, IndexedPicture& picture, std::string* error = nullptr);

}  // namespace vr
