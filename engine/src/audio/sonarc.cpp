#include "audio/sonarc.h"

#include <algorithm>

#include "gamedata/bytes.h"

namespace vr {

namespace {

constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kBlockHeaderSize = 8;
constexpr std::uint16_t kBlockCheck = 0xACED;
// Large sounds may carry a 256-byte table after the header, announced by the word 32 there.
constexpr std::uint32_t kLargeSoundCount = 0x8000;
constexpr std::size_t kLargeSoundFirstBlock = 288;
// A sound this much shorter than its header says is taken as a short tail and filled with silence.
constexpr std::size_t kMaxSilentFill = 4096;

// The block's residual stream, least significant bit first; bits past the block's end read as 0.
class BitStream {
public:
    BitStream(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    std::uint32_t bit() {
        const std::size_t byte = m_pos >> 3;
        const std::uint32_t b = byte < m_size ? (m_data[byte] >> (m_pos & 7)) & 1u : 0u;
        ++m_pos;
        return b;
    }
    std::uint32_t bits(int n) {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i) v |= bit() << i;
        return v;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

bool block_valid(const std::uint8_t* block, std::size_t length) {
    std::uint16_t check = 0;
    for (std::size_t at = 0; at + 1 < length; at += 2) check ^= le16(block + at);
    const std::uint8_t mode = block[6];
    const std::size_t order = block[7];
    return check == kBlockCheck && mode >= 8 && mode <= 21 && kBlockHeaderSize + 2 * order <= length;
}

// One residual of width k, as a signed value (its low 8 bits are what counts).
std::int32_t read_residual(BitStream& in, int k, bool zero_flag) {
    if (zero_flag && in.bit() == 0) return 0;
    const int escape = 7 - k;
    int ones = 0;
    while (ones < escape && in.bit() == 1) ++ones;
    if (ones == escape) {
        const std::int32_t j = static_cast<std::int32_t>(in.bits(7));
        return (j & 0x40) ? j : j - 128;
    }
    if (ones == 0) {
        const std::int32_t j = static_cast<std::int32_t>(in.bits(k + 1));
        return (j & (1 << k)) ? j - (1 << (k + 1)) : j;
    }
    const int width = ones + k;
    const std::int32_t j = static_cast<std::int32_t>(in.bits(width));
    return (j & (1 << (width - 1))) ? j : j - (1 << width);
}

// Decodes a valid block, appending at most `room` values to `out`.
void decode_block(const std::uint8_t* block, std::size_t length, std::size_t room,
                  std::vector<std::uint8_t>& out) {
    const std::uint32_t count = le16(block + 2);
    const int mode = block[6];
    const std::size_t order = block[7];
    const int k = mode <= 14 ? mode - 8 : mode - 15;
    const bool zero_flag = mode >= 15;
    const std::uint8_t* coefficients = block + kBlockHeaderSize;
    const std::size_t stream_at = kBlockHeaderSize + 2 * order;
    BitStream in(block + stream_at, length - stream_at);

    const std::size_t start = out.size();
    // Values past the room change nothing that is kept, so decoding stops there.
    const std::size_t keep = count < room ? count : room;
    for (std::size_t j = 0; j < keep; ++j) {
        const std::int32_t residual = read_residual(in, k, zero_flag);
        std::int32_t acc = 2048;
        for (std::size_t l = 0; l < order; ++l) {
            const std::int32_t c = static_cast<std::int16_t>(le16(coefficients + 2 * l));
            // Positions before the block's first value count as -128: every block starts afresh.
            const std::int32_t x =
                j >= l + 1 ? static_cast<std::int8_t>(out[start + j - 1 - l] ^ 0x80) : -128;
            acc += c * x;
        }
        const std::int32_t s = (residual - (acc >> 12)) & 0xFF;
        out.push_back(static_cast<std::uint8_t>((s + 128) & 0xFF));
    }
    // Values that wrapped from the top of the range to 0 are clipped peaks: set them to the top.
    for (std::size_t at = start + 1; at < out.size(); ++at)
        if (out[at] == 0 && out[at - 1] > 192) out[at] = 255;
}

}  // namespace

bool decode_sonarc(const std::uint8_t* data, std::size_t size, Sample& out) {
    out.samples.clear();
    out.samples.shrink_to_fit();
    out.rate = 11111;
    out.header_word1 = 0;
    out.header_word2 = 0;
    if (!data || size < kHeaderSize) return false;

    const std::uint32_t total = le32(data);
    out.rate = le16(data + 4);
    out.header_word1 = le32(data + 8);
    out.header_word2 = le32(data + 12);
    if (total > kSonarcMaxSamples || out.rate == 0) return false;

    std::size_t at = kHeaderSize;
    if (size >= kHeaderSize + 2 && total >= kLargeSoundCount && le16(data + kHeaderSize) == 32)
        at = kLargeSoundFirstBlock;
    // The header's count is only believed as far as the bytes present can reach: a block of a few
    // bytes may stand for many values, but a damaged header must not reserve megabytes alone.
    out.samples.reserve(std::min<std::size_t>(total, 16 * size));

    while (out.samples.size() < total && fits(at, kBlockHeaderSize, size)) {
        const std::size_t length = le16(data + at);
        if (length < kBlockHeaderSize || !fits(at, length, size)) break;
        const std::uint8_t* block = data + at;
        const std::size_t room = total - out.samples.size();
        if (block_valid(block, length)) {
            decode_block(block, length, room, out.samples);
        } else {
            const std::size_t count = le16(block + 2);
            out.samples.insert(out.samples.end(), count < room ? count : room, std::uint8_t{128});
        }
        at += length;
    }
    const std::size_t shortfall = total - out.samples.size();
    if (shortfall > 0 && shortfall <= kMaxSilentFill) out.samples.resize(total, 128);
    return true;
}

}  // namespace vr
