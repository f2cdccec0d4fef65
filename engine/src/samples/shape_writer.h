#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "samples/flex_writer.h"
#include "samples/temp_dir.h"

namespace vr::kit {

// Pixel value that a frame leaves unpainted.
inline constexpr std::uint8_t kTransparent = 255;

// How a frame's opaque spans are stored.
enum class ShapeCompression : std::uint16_t {
    literal = 0,  // length byte = pixel count, then that many colour bytes
    runs = 1,     // length byte = count << 1, low bit set: one colour fills the span; clear: count colours
};

// One frame to encode: pixels row by row, width × height of them, 255 for transparent.
struct FrameDesc {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t x_offset = 0;  // the hot spot, written as i16
    std::int32_t y_offset = 0;
    std::vector<std::uint8_t> pixels;
    ShapeCompression compression = ShapeCompression::literal;
};

// One shape: two header words that the engine only stores, and its frames.
struct ShapeDesc {
    std::uint16_t header0 = 0;
    std::uint16_t header1 = 0;
    std::vector<FrameDesc> frames;
};

// A shape archive: shape n is entry n of a Flex; an absent shape is an empty entry.
struct ShapeArchiveDesc {
    std::string title = "voren fixture shapes";
    std::vector<std::optional<ShapeDesc>> shapes;

    // Puts a shape at number n, adding absent shapes up to n when the archive is shorter.
    ShapeArchiveDesc& set(std::size_t n, ShapeDesc shape);
};

// The spans of one row of `width` pixels: skip byte, length byte and data, repeated. A row ends with a
// skip that reaches the width (no length byte after it) or with a span that ends at the width (no skip
// after it). Runs longer than one byte can count are split: a long gap as skip 255 with length 0, a long
// span as further spans with skip 0. A row with no pixels gives no bytes.
Bytes encode_row(const std::uint8_t* row, std::int32_t width, ShapeCompression compression);

// One frame: 8 zero bytes, u16 compression, i16 width, height, x offset, y offset, the line table
// (per row a u16 from the entry's own position to the row's data), then the rows in order.
// Throws std::invalid_argument when the pixel count is not width × height or a value does not fit.
Bytes frame_bytes(const FrameDesc& frame);

// One shape: the two header words, u16 frame count, per frame a u24 offset from the shape's start and
// three zero bytes, then the frames back to back. Also the layout of a single-shape file.
Bytes shape_bytes(const ShapeDesc& shape);

Bytes shape_archive_bytes(const ShapeArchiveDesc& desc);

std::filesystem::path write_shape(const TempDir& dir, const std::string& relative, const ShapeDesc& shape);
std::filesystem::path write_shape_archive(const TempDir& dir, const std::string& relative,
                                          const ShapeArchiveDesc& desc);

}  // namespace vr::kit
