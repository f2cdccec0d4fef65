/*
 * Encodes shapes from the bottom up: encode_row turns a row of colour numbers into spans,
 * frame_bytes sets the rows behind a header and line table, shape_bytes the frames behind theirs,
 * and shape_archive_bytes hands whole shapes to the Flex writer. Frames and shapes write their
 * tables as zeros first and patch each entry just before its data is appended, when the writer's
 * size is the offset's end point.
 */
#include "samples/shape_writer.h"

#include <algorithm>
#include <stdexcept>

#include "samples/byte_writer.h"

namespace vr::kit {
namespace {

// Largest pixel count one span can carry: a whole length byte, or its upper seven bits.
std::int32_t max_span(ShapeCompression compression) {
    return compression == ShapeCompression::literal ? 255 : 127;
}

// Appends the length byte and data of `n` opaque pixels (n within max_span).
void put_span_data(ByteWriter& w, const std::uint8_t* px, std::int32_t n, ShapeCompression compression) {
    // A single pixel takes two bytes either way, so only two or more count as one colour.
    bool one_colour = n > 1 && std::all_of(px, px + n, [&](std::uint8_t p) { return p == px[0]; });
    if (compression == ShapeCompression::runs && one_colour) {
        // Five pixels of colour 40 become 11, 40; the largest count, 127, gives 255 and still fits
        // the byte.
        w.u8((n << 1) | 1).u8(px[0]);
        return;
    }
    w.u8(compression == ShapeCompression::literal ? n : n << 1);
    for (std::int32_t i = 0; i < n; ++i) w.u8(px[i]);
}

// With runs, where the next span of an opaque stretch should end: a stretch of one colour is cut where
// the colour changes, a mixed stretch just before the next repeated pair, so fills get their own spans.
std::int32_t span_length(const std::uint8_t* px, std::int32_t left, ShapeCompression compression) {
    // The stretch 7 7 7 5 6 6 is cut into 3, 1 and 2. The look-ahead for a pair is bounded by
    // left, not cap, as a pixel past the cap may still belong to the stretch.
    std::int32_t cap = std::min(left, max_span(compression));
    if (compression == ShapeCompression::literal) return cap;
    std::int32_t n = 1;
    if (cap > 1 && px[1] == px[0]) {
        while (n < cap && px[n] == px[0]) ++n;
        return n;
    }
    while (n < cap && !(n + 1 < left && px[n + 1] == px[n])) ++n;
    return n;
}

void check_i16(std::int32_t v, const char* what) {
    if (v < -32768 || v > 32767)
        throw std::invalid_argument(std::string("frame ") + what + " does not fit 16 bits");
}

}  // namespace

// With runs, the row 255 255 40 40 40 9 gives 2, 7, 40, then 0, 2, 9: skip two, three of colour
// 40, skip none, one plain pixel.
Bytes encode_row(const std::uint8_t* row, std::int32_t width, ShapeCompression compression) {
    ByteWriter w;
    std::int32_t x = 0;
    while (x < width) {
        std::int32_t skip = 0;
        while (x + skip < width && row[x + skip] == kTransparent) ++skip;
        // A gap too long for one skip byte becomes skip 255 spans that carry no pixels.
        while (skip > 255) {
            w.u8(255).u8(0);
            x += 255;
            skip -= 255;
        }
        // Between 0 and 255 by now. It is written even when 0, since each span starts with a skip
        // byte.
        w.u8(skip);
        x += skip;
        if (x == width) break;
        std::int32_t opaque = 0;
        while (x + opaque < width && row[x + opaque] != kTransparent) ++opaque;
        for (bool first = true; opaque > 0; first = false) {
            if (!first) w.u8(0);
            std::int32_t n = span_length(row + x, opaque, compression);
            put_span_data(w, row + x, n, compression);
            x += n;
            opaque -= n;
        }
    }
    return w.take();
}

Bytes frame_bytes(const FrameDesc& frame) {
    // The signs are checked first, as a negative size would turn into a huge one in the cast.
    if (frame.width < 0 || frame.height < 0 ||
        frame.pixels.size() != static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height))
        throw std::invalid_argument("frame pixels do not match its size");
    check_i16(frame.width, "width");
    check_i16(frame.height, "height");
    check_i16(frame.x_offset, "x offset");
    check_i16(frame.y_offset, "y offset");

    constexpr std::size_t kLineTable = 18;
    ByteWriter w;
    w.fill(8).u16(static_cast<std::uint16_t>(frame.compression));
    // The mask turns a negative offset into its 16-bit two's complement: -4 is written as 65532.
    w.u16(frame.width & 0xFFFF)
        .u16(frame.height & 0xFFFF)
        .u16(frame.x_offset & 0xFFFF)
        .u16(frame.y_offset & 0xFFFF);
    w.fill(2 * static_cast<std::size_t>(frame.height));
    for (std::int32_t r = 0; r < frame.height; ++r) {
        // With two rows the table ends at byte 22, so row 0's entry, at 18, holds 4.
        std::size_t entry = kLineTable + 2 * static_cast<std::size_t>(r);
        std::size_t relative = w.size() - entry;
        if (relative > 0xFFFF) throw std::invalid_argument("frame rows too far from the line table");
        w.put_u16(entry, static_cast<std::uint32_t>(relative));
        w.bytes(encode_row(frame.pixels.data() + static_cast<std::size_t>(r) * frame.width, frame.width,
                           frame.compression));
    }
    return w.take();
}

Bytes shape_bytes(const ShapeDesc& shape) {
    if (shape.frames.size() > 0xFFFF) throw std::invalid_argument("too many frames for one shape");
    ByteWriter w;
    w.u16(shape.header0).u16(shape.header1).u16(static_cast<std::uint32_t>(shape.frames.size()));
    std::size_t table = w.size();
    w.fill(6 * shape.frames.size());
    for (std::size_t i = 0; i < shape.frames.size(); ++i) {
        // Only the start of each frame has to fit 24 bits; the last one may run past that.
        if (w.size() > 0xFFFFFF) throw std::invalid_argument("shape larger than a 24-bit offset");
        std::size_t at = table + 6 * i;
        w.put_u16(at, static_cast<std::uint32_t>(w.size()));
        // The offset's top byte goes to byte 2; byte 3 gets 0, as the offset is below 2^24.
        w.put_u16(at + 2, static_cast<std::uint32_t>(w.size() >> 16));
        w.bytes(frame_bytes(shape.frames[i]));
    }
    return w.take();
}

// A shape already at n is replaced; the returned reference lets calls be chained.
ShapeArchiveDesc& ShapeArchiveDesc::set(std::size_t n, ShapeDesc shape) {
    if (shapes.size() <= n) shapes.resize(n + 1);
    shapes[n] = std::move(shape);
    return *this;
}

Bytes shape_archive_bytes(const ShapeArchiveDesc& desc) {
    FlexDesc flex{desc.title, {}};
    flex.entries.resize(desc.shapes.size());
    for (std::size_t n = 0; n < desc.shapes.size(); ++n)
        if (desc.shapes[n]) flex.entries[n] = shape_bytes(*desc.shapes[n]);
    return flex_bytes(flex);
}

std::filesystem::path write_shape(const TempDir& dir, const std::string& relative, const ShapeDesc& shape) {
    return dir.write(relative, shape_bytes(shape));
}

std::filesystem::path write_shape_archive(const TempDir& dir, const std::string& relative,
                                          const ShapeArchiveDesc& desc) {
    return dir.write(relative, shape_archive_bytes(desc));
}

}  // namespace vr::kit
