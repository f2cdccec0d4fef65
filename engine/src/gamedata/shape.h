#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vr {

// Columns `begin` to `end` - 1 of row `row` of a frame, all opaque.
struct OpaqueRun {
    std::uint16_t row = 0;
    std::uint16_t begin = 0;
    std::uint16_t end = 0;
};

// One decoded frame of a shape: an 8-bit picture with its hot spot. Pixel value 255 is transparent.
struct ShapeFrame {
    static constexpr std::uint8_t transparent = 255;

    std::int32_t width = 0;   // 0 to 4096
    std::int32_t height = 0;  // 0 to 4096
    // The hot spot: drawn at (x, y) the frame covers x - x_offset to x - x_offset + width - 1,
    // and likewise in y.
    std::int32_t x_offset = 0;
    std::int32_t y_offset = 0;
    std::vector<std::uint8_t> pixels;  // width * height, row by row
    // The opaque pixels as runs, which drawing copies whole instead of testing each pixel: row i's
    // runs, left to right, are runs[run_starts[i]] up to runs[run_starts[i + 1]]. Decoding fills
    // them; a frame without them (run_starts empty) is drawn pixel by pixel. Whoever changes the
    // pixels of a frame that has them finds them again (`find_opaque_runs`).
    std::vector<std::uint32_t> run_starts;
    std::vector<OpaqueRun> runs;
};

// Fills `frame`'s runs from its pixels: every longest stretch of pixels other than 255 in a row.
// Leaves them empty for a frame whose pixels are fewer than width × height or larger than a run holds.
void find_opaque_runs(ShapeFrame& frame);

// How far the frames of a shape reach from their hot spot, in pixels, mirrored or not: a frame drawn
// with its hot spot at (x, y) covers at most x - side to x + side - 1 and y - up to y + down - 1.
struct SpriteReach {
    std::int32_t side = 0;
    std::int32_t up = 0;
    std::int32_t down = 0;

    // The reach of both.
    SpriteReach operator|(const SpriteReach& other) const;
};

// A numbered set of run-length coded frames over bytes that someone else owns (an archive's file or
// a buffer the archive keeps). The first frame asked for is decoded, then every other frame of the
// shape, and all are cached for the shape's lifetime; a frame that fails to decode is remembered and
// never tried again. The cache makes `frame` change
// the shape, so it must be used from one thread only.
class Shape {
public:
    // The largest width or height of a frame; it bounds a frame's picture to 16 MiB however few
    // bytes describe it.
    static constexpr std::int32_t max_frame_side = 4096;

    // Reads the shape header and the frame offsets over `data`, which must outlive the shape.
    // Failures: "shape header too short", "frame table does not fit" (written to `error` when given).
    bool parse(std::span<const std::uint8_t> data, std::string* error = nullptr);

    // Decodes frame `i` into `out` without touching the cache. Failures (written to `error` when
    // given): "frame index out of range", "frame header outside the shape", "bad frame size",
    // "unknown encoding", "line table outside the shape", "frame larger than its data" (more than 128
    // pixels a byte from the frame's header to the shape's end), "row data runs off the shape", "skip
    // overshoots the row", "run overshoots the row", "row has more spans than pixels". On failure
    // `out` is partly filled.
    bool decode_frame(std::uint32_t i, ShapeFrame& out, std::string* error = nullptr) const;

    // Frame `i`, decoded by the shape's first call and owned by the shape; null for a number past the
    // end, a frame that does not decode, or one that would take the frames tried before it past 128
    // pixels for each byte of the shape (frames that share their data): the frame first asked for is
    // tried first, then the rest in order.
    const ShapeFrame* frame(std::uint32_t i) const {
        // A render asks for every drawn item's frame: one decoded before is answered here.
        if (i < m_cache.size() && m_cache[i]) return m_cache[i].get();
        return first_use(i);
    }

    std::uint32_t frame_count() const { return static_cast<std::uint32_t>(m_frame_offsets.size()); }

    // The two u16 values at the start of the shape header, kept as stored.
    const std::array<std::uint16_t, 2>& header_values() const { return m_header; }

    std::span<const std::uint8_t> data() const { return m_data; }

    // How far the frames that can decode reach, from their headers (known once parsed).
    const SpriteReach& reach() const { return m_reach; }

private:
    // `frame` for one not decoded yet: decodes and caches it, or remembers that it fails; on the
    // shape's first call the other frames too.
    const ShapeFrame* first_use(std::uint32_t i) const;
    // Decodes and caches frame `i` unless it is cached, or remembers that it fails.
    const ShapeFrame* decode_once(std::uint32_t i) const;

    std::span<const std::uint8_t> m_data;
    std::array<std::uint16_t, 2> m_header{};
    std::vector<std::uint32_t> m_frame_offsets;  // from the start of the shape
    SpriteReach m_reach;
    mutable std::vector<std::unique_ptr<ShapeFrame>> m_cache;
    mutable std::vector<std::uint8_t> m_failed;
    mutable std::uint64_t m_pixels_spent = 0;  // by the frames decoded, or tried, so far
    mutable bool m_whole = false;              // every frame has been tried
};

}  // namespace vr
