#include "gamedata/shape.h"

#include "gamedata/bytes.h"

#include <algorithm>
#include <cstring>

namespace vr {

namespace {

constexpr std::size_t shape_header_size = 6;
constexpr std::size_t frame_row_size = 6;
constexpr std::size_t frame_header_size = 18;

constexpr const char* runs_off = "row data runs off the shape";

// The most pixels a byte of frame data can describe: a span of three bytes covers at most 255
// skipped and 127 packed pixels, and a row of any width costs two bytes of line table. A frame larger
// than this over the bytes from its header to the shape's end can only be one whose rows share their
// data, which the game's encoder never writes and which would let a few bytes cost megabytes.
constexpr std::uint64_t pixels_per_byte = 128;

bool fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

std::int32_t s16(const std::uint8_t* p) {
    return static_cast<std::int16_t>(le16(p));
}

// Decodes the spans of one row starting at `p` into `row`; null when the row is complete, else the fault.
const char* decode_row(std::span<const std::uint8_t> data, std::uint64_t p, bool packed, std::uint8_t* row,
                       std::int32_t width) {
    const std::uint64_t size = data.size();
    std::int32_t x = 0;
    // A span that covers nothing (no skip, no run) is allowed, but no more of them than the row has
    // pixels: rows that share such data must not cost more than their pixels.
    for (std::int32_t spans = 0;; ++spans) {
        if (spans > width) return "row has more spans than pixels";
        if (p >= size) return runs_off;
        const std::int32_t skip = data[p];
        if (x + skip > width) return "skip overshoots the row";
        if (x + skip == width) return nullptr;
        if (p + 1 >= size) return runs_off;
        const std::uint8_t length = data[p + 1];
        const std::int32_t n = packed ? length >> 1 : length;
        x += skip;
        if (x + n > width) return "run overshoots the row";
        if (packed && (length & 1)) {
            if (p + 2 >= size) return runs_off;
            std::memset(row + x, data[p + 2], static_cast<std::size_t>(n));
            p += 3;
        } else {
            if (!fits(p + 2, static_cast<std::uint64_t>(n), size)) return runs_off;
            std::memcpy(row + x, data.data() + p + 2, static_cast<std::size_t>(n));
            p += 2 + static_cast<std::uint64_t>(n);
        }
        x += n;
        if (x == width) return nullptr;
    }
}

}  // namespace

bool Shape::parse(std::span<const std::uint8_t> data, std::string* error) {
    m_data = data;
    m_header = {};
    m_reach = {};
    m_frame_offsets.clear();
    m_cache.clear();
    m_failed.clear();
    m_pixels_spent = 0;
    m_whole = false;
    if (data.size() < shape_header_size) return fail(error, "shape header too short");

    m_header = {le16(data.data()), le16(data.data() + 2)};
    const std::uint32_t count = le16(data.data() + 4);
    if (!fits(shape_header_size, std::uint64_t{frame_row_size} * count, data.size()))
        return fail(error, "frame table does not fit");

    m_frame_offsets.resize(count);
    for (std::uint32_t i = 0; i < count; ++i)
        m_frame_offsets[i] = le24(data.data() + shape_header_size + frame_row_size * i);
    m_cache.resize(count);
    m_failed.assign(count, 0);
    // A frame whose header lies outside the shape or gives a size out of bounds never decodes, so
    // never draws.
    m_reach = {};
    for (const std::uint32_t at : m_frame_offsets) {
        if (!fits(at, frame_header_size, data.size())) continue;
        const std::uint8_t* h = data.data() + at;
        const std::int32_t width = s16(h + 10);
        const std::int32_t height = s16(h + 12);
        if (width < 0 || height < 0 || width > max_frame_side || height > max_frame_side) continue;
        const std::int32_t x = s16(h + 14);
        const std::int32_t y = s16(h + 16);
        m_reach = m_reach | SpriteReach{std::max(x, width - x), y, height - y};
    }
    return true;
}

SpriteReach SpriteReach::operator|(const SpriteReach& other) const {
    return {std::max(side, other.side), std::max(up, other.up), std::max(down, other.down)};
}

bool Shape::decode_frame(std::uint32_t i, ShapeFrame& out, std::string* error) const {
    if (i >= m_frame_offsets.size()) return fail(error, "frame index out of range");
    const std::uint64_t size = m_data.size();
    const std::uint64_t at = m_frame_offsets[i];
    if (!fits(at, frame_header_size, size)) return fail(error, "frame header outside the shape");

    const std::uint8_t* h = m_data.data() + at;
    const std::uint16_t compression = le16(h + 8);
    const std::int32_t width = s16(h + 10);
    const std::int32_t height = s16(h + 12);
    if (width < 0 || height < 0 || width > max_frame_side || height > max_frame_side)
        return fail(error, "bad frame size");
    if (compression > 1) return fail(error, "unknown encoding");
    const std::uint64_t line_table = at + frame_header_size;
    if (!fits(line_table, 2 * static_cast<std::uint64_t>(height), size))
        return fail(error, "line table outside the shape");
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) >
        pixels_per_byte * (size - at))
        return fail(error, "frame larger than its data");

    out.width = width;
    out.height = height;
    out.x_offset = s16(h + 14);
    out.y_offset = s16(h + 16);
    out.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                      ShapeFrame::transparent);
    out.run_starts.clear();
    out.runs.clear();
    if (width < 1 || height < 1) return true;

    for (std::int32_t r = 0; r < height; ++r) {
        // Each line-table entry counts from its own position.
        const std::uint64_t entry = line_table + 2 * static_cast<std::uint64_t>(r);
        const std::uint64_t start = entry + le16(m_data.data() + entry);
        std::uint8_t* row = out.pixels.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(width);
        if (const char* fault = decode_row(m_data, start, compression == 1, row, width))
            return fail(error, fault);
    }
    // The rows' spans as decoded, joined where they touch and cut where a literal run holds 255.
    find_opaque_runs(out);
    return true;
}

void find_opaque_runs(ShapeFrame& frame) {
    frame.run_starts.clear();
    frame.runs.clear();
    const std::int64_t width = frame.width, height = frame.height;
    if (width < 0 || height < 0 || width > 0xFFFF || height > 0xFFFF ||
        frame.pixels.size() < static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height))
        return;
    frame.run_starts.reserve(static_cast<std::size_t>(height) + 1);
    for (std::int64_t r = 0; r < height; ++r) {
        frame.run_starts.push_back(static_cast<std::uint32_t>(frame.runs.size()));
        const std::uint8_t* row = frame.pixels.data() + r * width;
        for (std::int64_t x = 0; x < width;) {
            if (row[x] == ShapeFrame::transparent) {
                ++x;
                continue;
            }
            const std::int64_t begin = x;
            while (x < width && row[x] != ShapeFrame::transparent) ++x;
            frame.runs.push_back({static_cast<std::uint16_t>(r), static_cast<std::uint16_t>(begin),
                                  static_cast<std::uint16_t>(x)});
        }
    }
    frame.run_starts.push_back(static_cast<std::uint32_t>(frame.runs.size()));
}

const ShapeFrame* Shape::first_use(std::uint32_t i) const {
    if (i >= m_frame_offsets.size() || m_failed[i]) return nullptr;
    const ShapeFrame* asked = decode_once(i);
    // The first frame asked of a shape brings the others: a character's walk, a fight's blows or a
    // sprite's animation show them soon after, and decoding them now keeps those frames from
    // asking the heap one by one while the game plays.
    if (!m_whole) {
        m_whole = true;
        for (std::uint32_t j = 0; j < m_frame_offsets.size(); ++j)
            if (!m_cache[j] && !m_failed[j]) decode_once(j);
    }
    return asked;
}

const ShapeFrame* Shape::decode_once(std::uint32_t i) const {
    if (!m_cache[i]) {
        // Frames that share one header would each pass their own check; together, decoded or not,
        // they are held to what the whole shape's bytes can describe.
        const std::uint64_t at = m_frame_offsets[i];
        const std::uint64_t pixels =
            fits(at, frame_header_size, m_data.size())
                ? static_cast<std::uint64_t>(std::max(0, s16(m_data.data() + at + 10))) *
                      static_cast<std::uint64_t>(std::max(0, s16(m_data.data() + at + 12)))
                : 0;
        m_pixels_spent += pixels;
        auto decoded = std::make_unique<ShapeFrame>();
        if (m_pixels_spent > pixels_per_byte * m_data.size() || !decode_frame(i, *decoded)) {
            m_failed[i] = 1;
            return nullptr;
        }
        m_cache[i] = std::move(decoded);
    }
    return m_cache[i].get();
}

}  // namespace vr
