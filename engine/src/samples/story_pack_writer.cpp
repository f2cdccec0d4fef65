/*
 * Serializes checkpoint images into one pack. story_pack_bytes writes each entry's fields in a
 * fixed order and then its payload, which is either the full image or the delta_of result against
 * another entry's image. The payload is wrapped by zlib_stored, which adds framing and a checksum
 * but does not compress, so any saving in size comes from the deltas. Multi-byte numbers are
 * little-endian except for the closing Adler-32.
 */
#include "samples/story_pack_writer.h"

#include <algorithm>

namespace vr::kit {

namespace {

using Bytes = std::vector<std::uint8_t>;

void put_u16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8 & 0xFF));
}

void put_u32(Bytes& out, std::uint32_t v) {
    put_u16(out, v & 0xFFFF);
    put_u16(out, v >> 16);
}

void put_block(Bytes& out, const Bytes& bytes) {
    put_u32(out, static_cast<std::uint32_t>(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// A delta that copies the base's longest common start and end and spells out the middle. Empty
// pieces are left out: the reader stops as soon as the image is complete.
Bytes delta_of(const Bytes& base, const Bytes& image) {
    std::size_t head = 0;
    while (head < base.size() && head < image.size() && base[head] == image[head]) ++head;
    // The tail may use only what the head left over in both images. From "aa" to "aaa" the head
    // takes 2 and the tail 0, leaving a middle of 1; overlapping pieces would make the middle's
    // size wrap below zero.
    std::size_t tail = 0;
    while (tail < base.size() - head && tail < image.size() - head &&
           base[base.size() - 1 - tail] == image[image.size() - 1 - tail])
        ++tail;
    Bytes out;
    if (head > 0) {
        // Piece 1 copies from the base, by offset and length; piece 0 carries its own bytes. From
        // "abcd" to "abXcd": copy 2 from 0, spell out "X", copy 2 from 2.
        out.push_back(1);
        put_u32(out, 0);
        put_u32(out, static_cast<std::uint32_t>(head));
    }
    if (const std::size_t middle = image.size() - head - tail; middle > 0) {
        out.push_back(0);
        put_u32(out, static_cast<std::uint32_t>(middle));
        out.insert(out.end(), image.begin() + static_cast<std::ptrdiff_t>(head),
                   image.begin() + static_cast<std::ptrdiff_t>(head + middle));
    }
    if (tail > 0) {
        out.push_back(1);
        put_u32(out, static_cast<std::uint32_t>(base.size() - tail));
        put_u32(out, static_cast<std::uint32_t>(tail));
    }
    return out;
}

}  // namespace

std::uint32_t crc32_of(const Bytes& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const std::uint8_t b : bytes) {
        crc ^= b;
        // Bits leave at the low end, as the reflected polynomial requires. Empty input gives 0,
        // since the starting value is just inverted back.
        for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

Bytes zlib_stored(const Bytes& raw) {
    constexpr std::size_t most = 65535;
    Bytes out = {0x78, 0x01};
    std::size_t at = 0;
    // The body runs at least once, so empty input still gets the final block that a deflate stream
    // must end with. 65536 bytes give blocks of 65535 and 1.
    do {
        const std::size_t n = std::min(most, raw.size() - at);
        const bool last = at + n == raw.size();
        // Bit 0 marks the final block and the zero type bits mean stored. The rest of the byte is
        // padding, since a stored block's length starts on a byte boundary, followed by its
        // complement.
        out.push_back(last ? 1 : 0);
        put_u16(out, static_cast<std::uint32_t>(n));
        put_u16(out, static_cast<std::uint32_t>(~n & 0xFFFF));
        out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                   raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < raw.size());
    // Reducing at every step keeps both sums below 65521, so they cannot overflow.
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    const std::uint32_t adler = b << 16 | a;
    // zlib wants this checksum with its high byte first, unlike the lengths above.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(adler >> shift & 0xFF));
    return out;
}

Bytes story_pack_bytes(const std::vector<StoryPackEntryDesc>& entries) {
    Bytes out = {'V', 'R', 'S', 'T', 'O', 'R', 'Y', '1'};
    put_u32(out, static_cast<std::uint32_t>(entries.size()));
    for (const StoryPackEntryDesc& e : entries) {
        put_block(out, Bytes(e.name.begin(), e.name.end()));
        put_u32(out, static_cast<std::uint32_t>(e.image.size()));
        put_u32(out, static_cast<std::uint32_t>(e.base));
        // Size and checksum describe the full image even when a delta is stored, so they apply to
        // the rebuilt result.
        put_u32(out, crc32_of(e.image));
        // Only the range is tested here; keeping the base earlier than its entry is up to the
        // caller. A base outside the list means the image is stored whole. The delta is taken
        // against the base's full image, even if that entry is itself stored as a delta.
        const bool delta = e.base >= 0 && static_cast<std::size_t>(e.base) < entries.size();
        put_block(out, zlib_stored(delta ? delta_of(entries[static_cast<std::size_t>(e.base)].image, e.image) : e.image));
    }
    return out;
}

}  // namespace vr::kit
