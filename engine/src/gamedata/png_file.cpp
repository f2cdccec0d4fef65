/*
 * Turns packed colours into PNG files and PNG files into palette indices. Writing checks the size
 * and pixel count first, builds the enlarged RGB picture in memory, encodes it into a second
 * buffer and only then touches the file, so a failed encoding writes nothing. Reading runs in a
 * strict order: capped file read, header, side limits, chunk lengths, decoding, colour mapping.
 * Both directions report failure through one helper and turn running out of memory into an
 * ordinary failure.
 */
#include "gamedata/png_file.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <unordered_map>

#include "gamedata/file_read.h"
#include "gamedata/file_write.h"
#include "gamedata/pixel_count.h"
#include "stb_image.h"
#include "stb_image_write.h"

namespace vr {

namespace {

bool fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

// The encoder hands over its output through this callback; `context` is the vector passed to it
// beside the callback, and appending keeps the pieces in order however many there are.
void append_to_vector(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// A PNG chunk: a 4-byte big-endian data length, a 4-byte type, the data, a 4-byte checksum.
constexpr std::uint64_t kPngSignatureSize = 8;
constexpr std::uint64_t kChunkHeaderSize = 8;
constexpr std::uint64_t kChunkFrameSize = 12;

// Whether every chunk up to the end marker lies inside the file. The decoder reserves a picture
// data chunk's claimed length before it reads the chunk, so a damaged length would make it ask for
// about 2 GiB for a file of a few bytes. A file that ends inside a chunk header is left to the decoder.
bool chunks_inside(std::span<const std::uint8_t> bytes) {
    const std::uint64_t size = bytes.size();
    std::uint64_t at = kPngSignatureSize;
    while (at + kChunkHeaderSize <= size) {
        const std::uint8_t* p = bytes.data() + at;
        const std::uint64_t length = (std::uint64_t{p[0]} << 24) | (std::uint64_t{p[1]} << 16) |
                                     (std::uint64_t{p[2]} << 8) | std::uint64_t{p[3]};
        // The length counts only the data, hence the 12 extra bytes. A 13-byte chunk right after
        // the signature needs 8 + 12 + 13 = 33 bytes of file. The sums are 64-bit, so a length
        // near 2^32 cannot wrap past this test.
        if (at + kChunkFrameSize + length > size) return false;
        if (p[4] == 'I' && p[5] == 'E' && p[6] == 'N' && p[7] == 'D') break;
        at += kChunkFrameSize + length;
    }
    return true;
}

}  // namespace

bool write_png(const std::string& path, std::span<const std::uint32_t> pixels, std::int32_t width,
               std::int32_t height, int scale, std::string* error, std::int64_t max_pixels) {
    // Must come before the size check, which takes a scale of 0 as a picture of 0 pixels and lets
    // it through.
    if (scale < 2) scale = 1;
    if (width <= 0 || height <= 0) return fail(error, "cannot write " + path + ": empty picture");
    // The cap also keeps the encoder's `int` buffer sizes ((3 × width + 1) × height bytes) below 2^31.
    std::string why;
    if (!checked_pixel_count(width, height, scale, &why, std::min(max_pixels, kMaxPngPixels)))
        return fail(error, "cannot write " + path + ": " + why);
    const std::int64_t out_w = std::int64_t{width} * scale;
    const std::int64_t out_h = std::int64_t{height} * scale;
    if (static_cast<std::uint64_t>(pixels.size()) < static_cast<std::uint64_t>(width) * height) {
        return fail(error, "cannot write " + path + ": fewer pixels than width x height");
    }
    try {
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(out_w * out_h * 3));
        const std::size_t row_bytes = static_cast<std::size_t>(out_w * 3);
        // Each picture row is made once; its enlarged copies below it are copies of it.
        for (std::int64_t r = 0; r < height; ++r) {
            const std::uint32_t* row = pixels.data() + r * width;
            // With scale 3, picture row 2 starts at output row 6; rows 7 and 8 are then copied
            // from it.
            std::uint8_t* out = rgb.data() + static_cast<std::size_t>(r * scale) * row_bytes;
            for (std::int64_t c = 0; c < width; ++c) {
                const std::uint32_t p = row[c];
                for (int k = 0; k < scale; ++k, out += 3) {
                    out[0] = static_cast<std::uint8_t>(p >> 16);
                    out[1] = static_cast<std::uint8_t>(p >> 8);
                    out[2] = static_cast<std::uint8_t>(p);
                }
            }
            const std::uint8_t* first = rgb.data() + static_cast<std::size_t>(r * scale) * row_bytes;
            for (int k = 1; k < scale; ++k)
                std::memcpy(rgb.data() + static_cast<std::size_t>(r * scale + k) * row_bytes, first, row_bytes);
        }
        std::vector<std::uint8_t> encoded;
        // The pixel cap holds the row size, width x 3, to at most 2,100,000,000, so the casts to
        // `int` lose nothing.
        if (!stbi_write_png_to_func(append_to_vector, &encoded, static_cast<int>(out_w),
                                    static_cast<int>(out_h), 3, rgb.data(), static_cast<int>(out_w * 3))) {
            return fail(error, "cannot write " + path + ": PNG encoding failed");
        }
        return write_file_replacing(path, encoded, error);
    } catch (const std::bad_alloc&) {
        return fail(error, "cannot write " + path + ": out of memory");
    }
}

bool load_png_indexed(const std::string& path, const PaletteColours& palette8,
                      const XformTables* translucency, IndexedPicture& picture, std::string* error) {
    try {
        std::vector<std::uint8_t> bytes;
        const FileRead read = read_file_capped(path, kMaxPngFileBytes, bytes);
        if (read != FileRead::ok) return fail(error, file_read_error(read, path, "a picture"));
        if (bytes.size() > INT_MAX) return fail(error, path + ": not a PNG");
        const auto* data = bytes.data();
        const int size = static_cast<int>(bytes.size());

        // The header is checked before decoding, so a damaged size never reaches the allocator.
        int w = 0, h = 0, channels = 0;
        if (!stbi_info_from_memory(data, size, &w, &h, &channels)) return fail(error, path + ": not a PNG");
        if (w <= 0 || h <= 0) return fail(error, path + ": not a PNG");
        if (w > kMaxIndexedSide || h > kMaxIndexedSide) {
            return fail(error,
                        path + ": picture too large (" + std::to_string(w) + " x " + std::to_string(h) + ")");
        }
        if (!chunks_inside(bytes))
            return fail(error, path + ": damaged PNG (a chunk runs past the end of the file)");
        // The 4 asks for RGBA whatever the file holds, which is why the loop below can step 4
        // bytes a pixel. The buffer belongs to this function from here on and must be released on
        // every way out.
        stbi_uc* rgba = stbi_load_from_memory(data, size, &w, &h, &channels, 4);
        if (!rgba) return fail(error, path + ": not a PNG");

        IndexedPicture out;
        out.width = w;
        out.height = h;
        const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
        try {
            // Starting at 255 makes transparent the default, so the loop only has to write the
            // opaque pixels.
            out.pixels.assign(count, 255);
            // Remembers the index found for each colour, so the palette is searched once per
            // distinct colour, not once per pixel.
            std::unordered_map<std::uint32_t, std::uint8_t> nearest;
            for (std::size_t i = 0; i < count; ++i) {
                const stbi_uc* p = rgba + 4 * i;
                // Alpha 127 stays transparent, while 128 counts as fully opaque and its colour is
                // matched unblended.
                if (p[3] < 128) continue;
                std::uint32_t colour = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
                auto found = nearest.find(colour);
                if (found == nearest.end()) {
                    const std::uint8_t index = nearest_palette_index(palette8, Rgb{p[0], p[1], p[2]},
                                                                     translucency, {}, kOpaquePictureIndices);
                    found = nearest.emplace(colour, index).first;
                }
                out.pixels[i] = found->second;
            }
        } catch (...) {
            // Frees the decoder's buffer, then rethrows so that the outer handler can report a
            // lack of memory.
            stbi_image_free(rgba);
            throw;
        }
        stbi_image_free(rgba);
        // The caller's picture is replaced only here, after the last step that can fail.
        picture = std::move(out);
        return true;
    } catch (const std::bad_alloc&) {
        return fail(error, path + ": out of memory");
    }
}

}  // namespace vr
